// The real dispatcher over a workshop's database, as start-up wires it (the same managed
// states and command table), for callers that want an answer back: the validity test and the
// benchmarks call commands exactly as the page does.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/dispatcher.hpp"

namespace velno::workshop {

struct CommandAnswer {
  bool resolved = false;
  std::string text;  // the JSON value, or the refusal sentence
};

class CommandCaller {
 public:
  // Opens `database` with the application's own open (migrations checked, pragmas set); throws
  // std::runtime_error with the open's sentence when it cannot.
  explicit CommandCaller(const std::filesystem::path& database);

  // Dispatches `command` with the arguments object `arguments` (empty for none) and waits for
  // its one answer, also from an asynchronous command.
  CommandAnswer call(std::string_view command, std::string arguments = "");

  // Runs `work` on the application's own connection, under the database lock as a command
  // would; answers false (with `error` set) when the lock is refused or `work` fails.
  bool with_connection(const std::function<bool(sqlite3*, std::string&)>& work, std::string& error);

 private:
  std::shared_ptr<bridge::StateRegistry> states_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
};

}  // namespace velno::workshop
