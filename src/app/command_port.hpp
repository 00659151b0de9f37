// How a serving shell (the desktop window, the browser test host) hands an admitted command
// call to the core, and how the answer comes back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velno::app {

struct CommandAnswer {
  bool resolved = false;  // true: the call resolves with `json`; false: it rejects with `json`
  std::string json;       // the answer as JSON text (a rejection is a JSON string with the sentence)
};

// Answers one call exactly once; may be called from any thread.
using AnswerCall = std::function<void(CommandAnswer)>;

// Runs one admitted call on the serving shell's main thread: the command name as the page
// sent it and the call's arguments object as JSON text ("{}" when the page sent none).
using CommandHandler = std::function<void(std::string_view name, std::string arguments, AnswerCall answer)>;

// The rejection of a name that has no command: "Command " + name + " not found".
CommandAnswer command_not_found(std::string_view name);

// A rejection carrying `sentence` as a JSON string.
CommandAnswer rejection(std::string_view sentence);

}  // namespace velno::app
