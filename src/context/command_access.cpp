// Admission of a page's command call: the resolved access of the one capability "main".
#include "context/command_access.hpp"

namespace velno::context {

CommandAccess::CommandAccess(std::vector<std::string> allowed) : allowed_(allowed.begin(), allowed.end()) {}

std::expected<void, std::string> CommandAccess::admit(const CallSource& source, std::string_view name) const {
  if (source.window_label == "main" && source.local_origin && allowed_.contains(name)) return {};
  return std::unexpected("Command " + std::string(name) + " not allowed by ACL");
}

}  // namespace velno::context
