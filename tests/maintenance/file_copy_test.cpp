// The byte copy where the in-kernel copy cannot serve: each refusal that means "another file
// system" and a copy that stops short fall back to reads and writes; a real failure does not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "maintenance/file_copy.hpp"
#include "maintenance/installation_fixture.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using maintenance::copy_file_bytes;
using maintenance::Durability;
using maintenance::ScopedCopyRangeCall;

int injected_errno = 0;
// Refuses every call with `injected_errno`.
ssize_t refuse(int, off64_t*, int, off64_t*, std::size_t, unsigned) {
  errno = injected_errno;
  return -1;
}
// Copies nothing, as if the source were empty.
ssize_t copy_nothing(int, off64_t*, int, off64_t*, std::size_t, unsigned) { return 0; }
// Copies one small block, then refuses like another file system.
ssize_t copy_a_little_then_refuse(int in, off64_t*, int out, off64_t*, std::size_t, unsigned) {
  if (::lseek(out, 0, SEEK_CUR) > 0) {
    errno = EXDEV;
    return -1;
  }
  return ::copy_file_range(in, nullptr, out, nullptr, 4097, 0);
}

class FileCopy : public ::testing::Test {
 protected:
  FileCopy() {
    // Over two of the copy's 1 MiB blocks, and not a whole number of them.
    for (std::size_t i = 0; content.size() < (5u << 19) + 13; ++i) content += std::to_string(i * 7919) + ",";
    write_bytes(source_path(), content);
  }
  fs::path source_path() const { return scratch.path() / "source.jpg"; }
  std::expected<void, std::string> copy_to(const fs::path& target) {
    const int source = ::open(source_path().c_str(), O_RDONLY | O_CLOEXEC);
    // Positions left anywhere by an earlier reader: the copy starts from the start.
    ::lseek(source, 100, SEEK_SET);
    auto copied = copy_file_bytes(source, target, Durability::flushed);
    ::close(source);
    return copied;
  }
  ScratchFolder scratch;
  std::string content;
};

TEST_F(FileCopy, FallsBackToReadsAndWritesWhereTheKernelCopyCannotServe) {
  for (const int error : {EXDEV, EOPNOTSUPP, ENOSYS, EINVAL, EBADF}) {
    injected_errno = error;
    ScopedCopyRangeCall injected(refuse);
    const fs::path target = scratch.path() / ("errno-" + std::to_string(error) + ".jpg");
    const auto copied = copy_to(target);
    ASSERT_TRUE(copied) << error << ": " << copied.error();
    EXPECT_EQ(read_bytes(target), content) << error;
  }
  {
    ScopedCopyRangeCall injected(copy_nothing);
    ASSERT_TRUE(copy_to(scratch.path() / "nothing.jpg"));
    EXPECT_EQ(read_bytes(scratch.path() / "nothing.jpg"), content);
  }
  {
    ScopedCopyRangeCall injected(copy_a_little_then_refuse);
    ASSERT_TRUE(copy_to(scratch.path() / "partly.jpg"));
    EXPECT_EQ(read_bytes(scratch.path() / "partly.jpg"), content);
  }
  ASSERT_TRUE(copy_to(scratch.path() / "kernel.jpg"));
  EXPECT_EQ(read_bytes(scratch.path() / "kernel.jpg"), content);
  struct stat status {};
  ASSERT_EQ(::stat((scratch.path() / "kernel.jpg").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(FileCopy, AFullDiskIsAFailureNotAFallback) {
  injected_errno = ENOSPC;
  ScopedCopyRangeCall injected(refuse);
  const auto copied = copy_to(scratch.path() / "full.jpg");
  ASSERT_FALSE(copied);
  EXPECT_TRUE(copied.error().starts_with("Falha de armazenamento: ")) << copied.error();
  EXPECT_EQ(read_bytes(scratch.path() / "full.jpg"), "");
}

}  // namespace
}  // namespace velno::test
