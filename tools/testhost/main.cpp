// velno-testhost --data DIR [--port N]: opens (or creates) the data folder DIR as start-up
// does, prints "listening on http://127.0.0.1:PORT" and serves until killed or a command asks it to
// end (close_for_recovery: exit code 0 once that call is answered; see test_host.hpp).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>

#include "app/fatal_report.hpp"
#include "platform/dialog_overrides.hpp"
#include "test_host.hpp"

namespace {

// The exit code a command asked for (close_for_recovery); -1 while none was asked for.
std::atomic<int> exit_code{-1};

// Connections served at once (a page makes a handful in parallel; Playwright runs a few pages).
constexpr std::ptrdiff_t kMaxConnections = 32;

struct Options {
  std::string data;
  int port = 0;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (argument == "--data") {
      options.data = value;
    } else if (argument == "--port") {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.port);
      if (error != std::errc{} || end != value.data() + value.size() || options.port < 0 || options.port > 65535) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  if (options.data.empty()) return std::nullopt;
  return options;
}

// A listening socket on 127.0.0.1 only; answers its port, or -1.
int listen_on_loopback(int port, int& bound_port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  bound_port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) {
    std::fputs("uso: velno-testhost --data PASTA [--port N]\n", stderr);
    return 2;
  }
  auto context = velno::context::build_generated_context();
  if (!context) {
    std::fprintf(stderr, "velno-testhost: %s\n", context.error().c_str());
    return 101;
  }
  // No real dialogs: each is answered by its test override, or as cancelled.
  velno::platform::OverridableDialogs dialogs(nullptr, velno::platform::process_environment);
  velno::app::CoreApplication core(
      *context,
      [](int code) {
        // The host ends as the application would, once the asking call has been answered.
        std::fprintf(stderr, "velno-testhost: saída pedida com código %d\n", code);
        exit_code = code;
      },
      dialogs);
  if (auto started = core.setup(std::filesystem::path(options->data)); !started) {
    std::fprintf(stderr, "%s\n", velno::app::compose_fatal_report(started.error()).c_str());
    return 1;
  }
  int port = 0;
  const int listener = listen_on_loopback(options->port, port);
  if (listener < 0) {
    std::fprintf(stderr, "velno-testhost: não foi possível escutar na porta %d: %s\n", options->port,
                 std::strerror(errno));
    return 1;
  }
  velno::testhost::MainQueue main_queue;
  velno::testhost::TestHost host(core, main_queue, port);
  std::printf("listening on http://127.0.0.1:%d\n", port);
  std::fflush(stdout);

  // One thread per connection, at most kMaxConnections at once: further connections wait in the
  // listen queue. Nothing thrown on a connection's thread may end the host.
  static std::counting_semaphore<kMaxConnections> free_slots(kMaxConnections);
  std::thread([listener, &host] {
    while (true) {
      free_slots.acquire();
      const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        free_slots.release();
        continue;
      }
      std::thread([connection, &host] {
        const timeval timeout{60, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        try {
          const auto own_page = [&host](const velno::testhost::HttpRequest& head) { return host.from_own_page(head); };
          if (auto request = velno::testhost::read_request(connection, own_page)) {
            velno::testhost::write_response(connection, host.answer(*request));
            if (const int code = exit_code.load(); code >= 0) {
              ::close(connection);
              std::fflush(nullptr);
              std::_Exit(code);
            }
          } else {
            velno::testhost::write_response(connection, {400, "text/plain", {}, "Pedido inválido."});
          }
        } catch (...) {
          try {
            velno::testhost::write_response(connection, {500, "text/plain", {}, "Falha ao atender o pedido."});
          } catch (...) {
          }
        }
        ::close(connection);
        free_slots.release();
      }).detach();
    }
  }).detach();
  main_queue.run_forever();
}
