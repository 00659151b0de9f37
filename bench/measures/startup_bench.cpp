// Start-up: from starting the process to the first answered command of the page, on the
// ten-year workshop. The browser test host runs the desktop's start-up (context, guards, data
// folder, database open and migration check, states) without a display, so it stands in for
// the window. Baseline: a process that opens the same file with SQLite alone and writes the
// same first answer (the workspace) as JSON.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "harness/harness.hpp"

extern char** environ;

namespace velno::bench {
namespace {

namespace fs = std::filesystem;

fs::path own_folder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Starts the host on `folder`, reads its whole first answer to load_workspace, stops it.
bool start_and_first_answer(const fs::path& folder, std::string& error) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string host = (own_folder().parent_path() / "tools/testhost/velno-testhost").string();
  const std::string data = folder.string();
  char* argv[] = {const_cast<char*>(host.c_str()), const_cast<char*>("--data"), const_cast<char*>(data.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    error = "cannot start " + host;
    return false;
  }
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  bool answered = false;
  const auto colon = line.rfind(':');
  if (line.starts_with("listening on ") && colon != std::string::npos) {
    const int port = std::atoi(line.c_str() + colon + 1);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string origin = "127.0.0.1:" + std::to_string(port);
      const std::string request = "POST /ipc/load_workspace HTTP/1.1\r\nHost: " + origin + "\r\nOrigin: http://" +
                                  origin + "\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}";
      answered = send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size());
      char reply[65536];
      std::size_t received = 0;
      for (ssize_t n; answered && (n = recv(fd, reply, sizeof reply, 0)) > 0;) received += static_cast<std::size_t>(n);
      answered = answered && received > 0;
    }
    close(fd);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  if (!answered) error = "the test host did not answer: " + line;
  return answered;
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_startup) {
  bench.add({.name = "startup/start_to_first_answer",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&bench](std::string& error) {
               return start_and_first_answer(bench.workshop().folder(), error);
             }),
             .baseline = program_time({child_command("plain-first-answer", {bench.workshop().database().string()})}),
             .runs = 5});
}

}  // namespace velno::bench
