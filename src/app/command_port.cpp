// Answers shared by the serving shells.
#include "app/command_port.hpp"

#include <nlohmann/json.hpp>

namespace velno::app {

CommandAnswer rejection(std::string_view sentence) {
  return {false, nlohmann::json(std::string(sentence)).dump()};
}

CommandAnswer command_not_found(std::string_view name) {
  return rejection("Command " + std::string(name) + " not found");
}

}  // namespace velno::app
