// At most one running copy per user and application identifier (see single_instance.hpp).
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velno::platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Largest record body accepted, 1 MiB; a header announcing more is dropped before anything is
// allocated for it.
constexpr std::uint32_t kMaxRecordBytes = 1 << 20;
// Connections are served one at a time, and a sender writes its record as soon as it is
// connected: a peer that sends nothing for this long is dropped, so that idle connections
// ahead of a real hand-over cannot make it wait out its time-out.
constexpr std::chrono::milliseconds kFirstByteTimeout{500};

// Formats as the strerror text then the number, e.g. "No such file or directory (2)" for ENOENT on
// Linux.
std::string system_error(int error) { return std::string(std::strerror(error)) + " (" + std::to_string(error) + ")"; }

fs::path lock_path(const fs::path& folder, std::string_view identifier) {
  return folder / (std::string(identifier) + "-sim.lock");
}

fs::path socket_path(const fs::path& folder, std::string_view identifier) {
  return folder / (std::string(identifier) + "-siw.sock");
}

// sun_path must hold the path and its terminating zero, so a path of sizeof sun_path bytes or more
// is refused rather than cut; callers turn that into ENAMETOOLONG.
bool fill_address(const fs::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Clamped to zero once the deadline has passed, so poll returns at once instead of receiving a
// negative time-out, which would make it wait with no limit.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Reads or writes exactly `size` bytes before `deadline`; false on time-out, error or end.
bool transfer(int fd, char* data, std::size_t size, Clock::time_point deadline, bool writing) {
  // Each pass waits for readiness with the time left, then moves as many bytes as the socket
  // takes; interruptions and EAGAIN are retried, and the one deadline bounds the whole transfer,
  // not each pass.
  while (size > 0) {
    pollfd waiting{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&waiting, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // errno is set so the caller's system_error text names the cause: ETIMEDOUT for a time-out,
      // ECONNRESET below for a peer that closed early.
      if (ready == 0) errno = ETIMEDOUT;
      return false;
    }
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send fails with EPIPE instead.
    const ssize_t done = writing ? ::send(fd, data, size, MSG_NOSIGNAL) : ::recv(fd, data, size, 0);
    if (done < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (done <= 0) {
      if (done == 0) errno = ECONNRESET;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// Little-endian whatever the host order: 1543 is written as bytes 0x07 0x06 0x00 0x00.
void put_u32(char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint32_t get_u32(const char* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return value;
}

// Always answers at least one part: "" gives one empty part, "a|" gives "a" and "", so n
// separators give n + 1 parts.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// lstat, not stat, so a link is refused even when it points at a suitable folder; the mode must
// grant no group or other permission at all.
bool safe_private_folder(const fs::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

// The working folder comes first with no leading zero byte; a hand-over with no arguments encodes
// as the folder alone.
std::string encode_hand_over(const HandOver& hand_over) {
  std::string bytes = hand_over.working_folder;
  for (const auto& argument : hand_over.arguments) {
    bytes += '\0';
    bytes += argument;
  }
  return bytes;
}

std::optional<HandOver> decode_hand_over(std::uint32_t kind, std::string_view bytes) {
  char separator = '\0';
  if (kind == kLegacyHandOverKind) {
    // The earlier form stops at its first zero byte and splits on "|"; e.g. "/home|velno|a.pdf"
    // gives folder "/home" and arguments "velno" and "a.pdf".
    bytes = bytes.substr(0, bytes.find('\0'));
    separator = '|';
  } else if (kind != kHandOverKind) {
    return std::nullopt;
  }
  // split never answers an empty vector, so front() is always valid, even for an empty record
  // (folder "" and no arguments).
  auto parts = split(bytes, separator);
  HandOver hand_over;
  hand_over.working_folder = std::move(parts.front());
  hand_over.arguments.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  return hand_over;
}

std::expected<fs::path, std::string> runtime_folder(const EnvironmentLookup& environment) {
  // Unset, relative, or not owner-only: any of these falls back to the folder under /tmp.
  if (auto value = environment("XDG_RUNTIME_DIR"); value && fs::path(*value).is_absolute() && safe_private_folder(*value)) {
    return fs::path(*value);
  }
  const fs::path fallback = fs::path("/tmp") / ("velno-" + std::to_string(::geteuid()));
  // EEXIST is accepted because the folder may remain from an earlier run; the ownership and mode
  // check that follows decides whether it can be used, so a folder made by another user is
  // refused.
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("Pasta de execução indisponível: " + system_error(errno));
  }
  if (!safe_private_folder(fallback)) return std::unexpected("Pasta de execução insegura: " + fallback.string());
  return fallback;
}

SingleInstance::SingleInstance(int lock_fd, int listen_fd, fs::path path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(path)) {}

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::acquire(const fs::path& folder,
                                                                                    std::string_view identifier) {
  // O_NOFOLLOW refuses a link planted at the lock's name; only the lock on this file matters, its
  // contents are never used.
  const int lock_fd = ::open(lock_path(folder, identifier).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return std::unexpected("Trava de instância única indisponível: " + system_error(errno));
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(lock_fd);
    // A null pointer, not an error, tells the caller that another copy runs and it should hand
    // over instead.
    if (error == EWOULDBLOCK) return std::unique_ptr<SingleInstance>();
    return std::unexpected("Trava de instância única indisponível: " + system_error(error));
  }
  // Holding the lock, any socket file left here is a dead copy's: replace it.
  const fs::path path = socket_path(folder, identifier);
  ::unlink(path.c_str());
  sockaddr_un address;
  const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int error = 0;
  if (listen_fd < 0) {
    error = errno;
  } else if (!fill_address(path, address)) {
    error = ENAMETOOLONG;
  } else if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
             ::chmod(path.c_str(), 0600) != 0 || ::listen(listen_fd, 8) != 0) {
    error = errno;
  }
  // On any failure both descriptors are closed, which also releases the lock, so a later start can
  // try again.
  if (error != 0) {
    if (listen_fd >= 0) ::close(listen_fd);
    ::close(lock_fd);
    return std::unexpected("Canal de instância única indisponível: " + system_error(error));
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(lock_fd, listen_fd, path));
}

// The wake byte makes accept_loop's poll return so the thread can be joined; the socket file is
// removed while the lock is still held, and the lock goes last.
SingleInstance::~SingleInstance() {
  if (thread_.joinable()) {
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(wake_pipe_[1], &stop, 1);
    thread_.join();
  }
  for (int fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
  }
  ::close(listen_fd_);
  ::unlink(socket_path_.c_str());
  ::close(lock_fd_);  // releases the lock
}

void SingleInstance::serve(std::function<void(HandOver)> on_hand_over) {
  on_hand_over_ = std::move(on_hand_over);
  // When pipe2 fails no thread is started and no hand-over is ever handled.
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) return;  // without a wake pipe the thread could never be stopped
  thread_ = std::thread([this] { accept_loop(); });
}

void SingleInstance::accept_loop() {
  while (true) {
    pollfd waiting[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    // Waits with no time-out until a connection arrives or the destructor writes to the wake pipe.
    if (::poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is checked first, so a stop wins over a pending connection.
    if (waiting[1].revents != 0) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is left for the next poll instead of ending the loop.
    if (fd < 0) continue;
    // An exception leaving this thread would end the running copy; a hand-over that fails
    // goes unacknowledged (its sender reports it) and the next one is served.
    try {
      handle_connection(fd);
    } catch (...) {
    }
    ::close(fd);
  }
}

void SingleInstance::handle_connection(int fd) {
  // Only this user's own processes may hand over; the folder's permissions already keep
  // others out, the peer check holds even if they were loosened.
  ucred peer{};
  socklen_t length = sizeof peer;
  // SO_PEERCRED gives the connecting process's credentials; another user's connection returns
  // unread and accept_loop closes it.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) return;

  // Waits up to kFirstByteTimeout for anything readable before the longer kHandOverTimeout
  // deadline starts.
  pollfd first_byte{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&first_byte, 1, static_cast<int>(kFirstByteTimeout.count()));
  } while (ready < 0 && errno == EINTR);
  // An idle peer (0) or a poll error drops the connection unread.
  if (ready <= 0) return;
  const auto deadline = Clock::now() + kHandOverTimeout;
  char header[8];
  if (!transfer(fd, header, sizeof header, deadline, false)) return;
  const std::uint32_t kind = get_u32(header);
  const std::uint32_t size = get_u32(header + 4);
  // Checked before the body string is allocated.
  if (size > kMaxRecordBytes) return;
  std::string bytes(size, '\0');
  if (!transfer(fd, bytes.data(), bytes.size(), deadline, false)) return;
  // An unknown kind decodes to nothing but still gets the acknowledgement below; the callback runs
  // on this thread, and the sender waits until it returns.
  if (auto hand_over = decode_hand_over(kind, bytes)) on_hand_over_(std::move(*hand_over));
  char done = 1;
  // The sender reads one byte and does not check its value; a failure to send it is ignored here.
  transfer(fd, &done, 1, deadline, true);
}

std::expected<void, std::string> send_hand_over(const fs::path& folder, std::string_view identifier,
                                                const HandOver& hand_over, std::chrono::milliseconds timeout) {
  // One deadline covers the connection retries and the whole exchange.
  const auto deadline = Clock::now() + timeout;
  const auto failure = [&](int error) {
    return std::unexpected("a cópia em execução não recebeu a passagem em " + std::to_string(timeout.count()) +
                           " ms: " + system_error(error));
  };
  sockaddr_un address;
  if (!fill_address(socket_path(folder, identifier), address)) return failure(ENAMETOOLONG);
  int error = 0;
  while (true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failure(errno);
    // The 8-byte header is filled in place and the body appended, so the record goes out in one
    // transfer.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string bytes = encode_hand_over(hand_over);
      std::string record(8, '\0');
      put_u32(record.data(), kHandOverKind);
      put_u32(record.data() + 4, static_cast<std::uint32_t>(bytes.size()));
      record += bytes;
      char done = 0;
      const bool delivered = transfer(fd, record.data(), record.size(), deadline, true) &&
                             transfer(fd, &done, 1, deadline, false);
      // errno is saved before close can overwrite it; after a success it is unused.
      error = errno;
      ::close(fd);
      if (delivered) return {};
      return failure(error);
    }
    error = errno;
    ::close(fd);
    // The running copy holds the lock but may not have its socket yet: try again shortly.
    if ((error != ENOENT && error != ECONNREFUSED) || remaining_ms(deadline) == 0) return failure(error);
    // Only ENOENT and ECONNREFUSED are retried, 50 ms apart; with the default 10000 ms time-out
    // that is at most about 200 attempts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace velno::platform
