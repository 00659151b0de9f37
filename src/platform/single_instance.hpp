// At most one running copy per user and application identifier. The first copy holds an
// exclusive lock on "<identifier>-sim.lock" and listens on the Unix socket
// "<identifier>-siw.sock", both in a folder only the user can enter; a later copy finds the
// lock held, sends its hand-over record over the socket and ends.
//
// Record on the socket: data kind (uint32, little-endian), byte count (uint32, little-endian),
// then the bytes. Kind 1543: working folder, then for each argument one zero byte and the
// argument (UTF-8, no terminating zero). Kind 1542 (earlier form): text up to its first zero
// byte, working folder and arguments separated by "|". Any other kind is acknowledged and
// ignored. The receiver answers one byte once the record has been handled.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/environment.hpp"

namespace velno::platform {

inline constexpr std::uint32_t kHandOverKind = 1543;
inline constexpr std::uint32_t kLegacyHandOverKind = 1542;
inline constexpr std::chrono::milliseconds kHandOverTimeout{10000};

struct HandOver {
  std::string working_folder;
  std::vector<std::string> arguments;  // the program's own path first
};

// The bytes of a kind-1543 record.
std::string encode_hand_over(const HandOver& hand_over);

// Splits a record's bytes; nothing for a kind that is not a hand-over.
std::optional<HandOver> decode_hand_over(std::uint32_t kind, std::string_view bytes);

// $XDG_RUNTIME_DIR when it is an absolute folder owned by this user with no access for
// others; otherwise /tmp/velno-<uid>, created with owner-only access and checked the same way
// (not a link, owned by this user). Answers a sentence when neither is safe.
std::expected<std::filesystem::path, std::string> runtime_folder(const EnvironmentLookup& environment);

class SingleInstance {
 public:
  // Takes the lock in `folder`. Answers the running instance for the first copy, nothing
  // when another copy holds the lock, or the system's error text when the lock file or the
  // socket cannot be set up.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> acquire(const std::filesystem::path& folder,
                                                                             std::string_view identifier);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Starts serving hand-overs on a thread of its own. Each record from a process of the same
  // user becomes one call of `on_hand_over`, which returns once it has been handled (the
  // sender waits for that; one that throws leaves its record unacknowledged); connections from
  // other users are closed unread.
  void serve(std::function<void(HandOver)> on_hand_over);

 private:
  SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path);
  void accept_loop();
  void handle_connection(int fd);

  int lock_fd_;
  int listen_fd_;
  int wake_pipe_[2] = {-1, -1};
  std::filesystem::path socket_path_;
  std::function<void(HandOver)> on_hand_over_;
  std::thread thread_;
};

// A later copy: sends `hand_over` to the running copy and waits for it to be handled, retrying
// the connection while the running copy is still setting its socket up. Gives up after
// `timeout` with a text naming the time-out and the system error.
std::expected<void, std::string> send_hand_over(const std::filesystem::path& folder, std::string_view identifier,
                                                const HandOver& hand_over,
                                                std::chrono::milliseconds timeout = kHandOverTimeout);

}  // namespace velno::platform
