// Single-instance hand-over: record kinds, delivery to the running copy, foreign users refused.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/single_instance.hpp"
#include "support/scratch_folder.hpp"

namespace velno::platform {
namespace {

constexpr auto kIdentifier = "com.velnodigital.vezivud.qa.test";

TEST(HandOverRecord, KindsAndForms) {
  const HandOver sent{"/home/ana", {"/usr/bin/velno-vezivud", "--x", "", "ção"}};
  const std::string bytes = encode_hand_over(sent);
  // The working folder and each argument are joined by single zero bytes, with no zero at the end.
  // The lengths add up to 9+1+22+1+3+1+0+1+5 = 43, where "ção" is five bytes in UTF-8. The empty
  // argument shows up as two adjacent zero bytes.
  EXPECT_EQ(bytes, std::string("/home/ana\0/usr/bin/velno-vezivud\0--x\0\0ção", 43));
  auto received = decode_hand_over(kHandOverKind, bytes);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->working_folder, sent.working_folder);
  EXPECT_EQ(received->arguments, sent.arguments);

  // The earlier form ends at its first zero byte and separates by "|".
  received = decode_hand_over(kLegacyHandOverKind, std::string("/home/ana|/usr/bin/velno|a\0ignored", 35));
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->working_folder, "/home/ana");
  EXPECT_EQ(received->arguments, (std::vector<std::string>{"/usr/bin/velno", "a"}));

  // An unknown kind decodes to nothing.
  EXPECT_FALSE(decode_hand_over(7, bytes).has_value());
  // An empty payload decodes to an empty working folder with no arguments.
  received = decode_hand_over(kHandOverKind, "");
  ASSERT_TRUE(received.has_value());
  EXPECT_TRUE(received->arguments.empty());
}

// Each test gets its own scratch folder, so locks and sockets from one test never meet another.
class SingleInstanceTest : public ::testing::Test {
 protected:
  test::ScratchFolder scratch;
};

TEST_F(SingleInstanceTest, TheSecondCopyHandsOverAndTheFirstIsCalledOnce) {
  auto first = SingleInstance::acquire(scratch.path(), kIdentifier);
  ASSERT_TRUE(first.has_value()) << first.error();
  // A non-null result means this copy took the lock and must serve; a null one means another copy
  // holds it.
  ASSERT_TRUE(*first);
  std::mutex mutex;
  std::vector<HandOver> received;
  (*first)->serve([&](HandOver hand_over) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(hand_over));
  });

  auto second = SingleInstance::acquire(scratch.path(), kIdentifier);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(*second);  // the lock is held: this copy must hand over
  // The list is read right after sending without waiting, so the test relies on send_hand_over
  // returning only once the handler has run and the record was acknowledged.
  const auto sent = send_hand_over(scratch.path(), kIdentifier, {"/tmp", {"velno-vezivud", "extra"}});
  ASSERT_TRUE(sent.has_value()) << sent.error();
  std::lock_guard lock(mutex);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].arguments, (std::vector<std::string>{"velno-vezivud", "extra"}));

  // Another identifier runs beside it.
  auto other = SingleInstance::acquire(scratch.path(), "com.velnodigital.vezivud.qa.other");
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(*other);
}

TEST_F(SingleInstanceTest, ARecordOfAnotherKindIsAcknowledgedAndIgnored) {
  auto first = SingleInstance::acquire(scratch.path(), kIdentifier);
  ASSERT_TRUE(first.has_value() && *first);
  std::atomic<int> calls = 0;
  (*first)->serve([&](HandOver) { ++calls; });
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The socket sits in the given folder, named after the identifier with "-siw.sock" appended.
  const auto path = (scratch.path() / (std::string(kIdentifier) + "-siw.sock")).string();
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A record of a kind the server does not decode.
  const char record[] = {9, 0, 0, 0, 2, 0, 0, 0, 'h', 'i'};
  ASSERT_EQ(::send(fd, record, sizeof record, 0), static_cast<ssize_t>(sizeof record));
  char ack = 0;
  // The server still answers with one byte, although it does not call the handler.
  EXPECT_EQ(::recv(fd, &ack, 1, 0), 1);
  ::close(fd);
  EXPECT_EQ(calls, 0);
}

TEST_F(SingleInstanceTest, AHandOverWhoseHandlerThrowsFailsAloneAndTheNextOneIsServed) {
  auto first = SingleInstance::acquire(scratch.path(), kIdentifier);
  ASSERT_TRUE(first.has_value() && *first);
  std::atomic<int> calls = 0;
  (*first)->serve([&](HandOver) {
    // Only the first call throws.
    if (++calls == 1) throw std::runtime_error("window unavailable");
  });
  const auto failed = send_hand_over(scratch.path(), kIdentifier, {"/", {}}, std::chrono::milliseconds(2000));
  // The hand-over whose handler threw gets no acknowledgement, so the sender reports failure.
  EXPECT_FALSE(failed.has_value());  // not acknowledged
  const auto sent = send_hand_over(scratch.path(), kIdentifier, {"/", {}}, std::chrono::milliseconds(2000));
  EXPECT_TRUE(sent.has_value()) << sent.error();
  // The server kept serving after the exception, and the handler ran once for each send.
  EXPECT_EQ(calls, 2);
}

TEST_F(SingleInstanceTest, IdleConnectionsDoNotHoldUpAHandOver) {
  auto first = SingleInstance::acquire(scratch.path(), kIdentifier);
  ASSERT_TRUE(first.has_value() && *first);
  std::atomic<int> calls = 0;
  (*first)->serve([&](HandOver) { ++calls; });
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto path = (scratch.path() / (std::string(kIdentifier) + "-siw.sock")).string();
  std::strcpy(address.sun_path, path.c_str());
  std::vector<int> idle;
  // Three peers connect and never send anything.
  for (int i = 0; i < 3; ++i) {
    idle.push_back(::socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_EQ(::connect(idle.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  // Served in turn, each idle peer held the listener for the whole hand-over time-out.
  const auto sent = send_hand_over(scratch.path(), kIdentifier, {"/", {}}, std::chrono::milliseconds(5000));
  EXPECT_TRUE(sent.has_value()) << sent.error();
  // Only the real hand-over reaches the handler; the idle connections produce no calls.
  EXPECT_EQ(calls, 1);
  for (const int fd : idle) ::close(fd);
}

TEST_F(SingleInstanceTest, ANoAnswerTimesOutWithAMessageNamingTheTimeOut) {
  // A lock holder that never listens: the sender gives up after its time-out.
  auto first = SingleInstance::acquire(scratch.path(), kIdentifier);
  ASSERT_TRUE(first.has_value() && *first);
  // With the socket file removed, the lock is still held but nothing can be reached, so the sender
  // can only wait out its time-out.
  std::filesystem::remove(scratch.path() / (std::string(kIdentifier) + "-siw.sock"));
  const auto sent = send_hand_over(scratch.path(), kIdentifier, {"/", {}}, std::chrono::milliseconds(300));
  ASSERT_FALSE(sent.has_value());
  // The message names the time-out in milliseconds.
  EXPECT_NE(sent.error().find("300 ms"), std::string::npos) << sent.error();
}

TEST_F(SingleInstanceTest, AProcessOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Open the folder to everyone so that only the peer check stands in the way.
  ::chmod(scratch.path().c_str(), 0777);
  auto first = SingleInstance::acquire(scratch.path(), kIdentifier);
  ASSERT_TRUE(first.has_value() && *first);
  ::chmod((scratch.path() / (std::string(kIdentifier) + "-siw.sock")).c_str(), 0777);
  std::atomic<int> calls = 0;
  (*first)->serve([&](HandOver) { ++calls; });

  // The child switches to a different group and user id; it exits with 2 if the switch fails, 0 if
  // the hand-over is delivered and 1 if it is not.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const auto sent = send_hand_over(scratch.path(), kIdentifier, {"/", {"intruder"}}, std::chrono::milliseconds(2000));
    ::_exit(sent.has_value() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 1 means the switch worked but the hand-over was refused.
  EXPECT_EQ(WEXITSTATUS(status), 1);  // not delivered
  EXPECT_EQ(calls, 0);
}

TEST(RuntimeFolder, UsesAPrivateXdgRuntimeDirAndFallsBackWhenItIsNotPrivate) {
  test::ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0700);
  // The lookup answers the scratch path for any variable name.
  const auto lookup = [&](std::string_view) -> std::optional<std::string> { return scratch.path().string(); };
  // A folder with mode 0700 is used as given.
  auto folder = runtime_folder(lookup);
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(*folder, scratch.path());
  ::chmod(scratch.path().c_str(), 0755);
  folder = runtime_folder(lookup);
  ASSERT_TRUE(folder.has_value()) << folder.error();
  // Once the folder is readable by others, the runtime folder becomes a /tmp folder named after
  // the effective user id.
  EXPECT_EQ(*folder, std::filesystem::path("/tmp") / ("velno-" + std::to_string(::geteuid())));
}

}  // namespace
}  // namespace velno::platform
