// The real dispatcher over a workshop's database, as start-up wires it (the same managed
// states and command table), for callers that want an answer back: the validity test and the
// benchmarks call commands exactly as the page does.
#pragma once

#include <filesystem>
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

 private:
  std::shared_ptr<bridge::StateRegistry> states_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
};

}  // namespace velno::workshop
