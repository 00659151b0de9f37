// The application context: configuration, embedded front end and command access.
#include "context/application_context.hpp"

#include "context/command_names.hpp"

namespace velno::context {

std::expected<ApplicationContext, std::string> build_generated_context() {
  auto config = build_app_config();
  if (!config) return std::unexpected(config.error());
  std::vector<std::string> allowed(kCommandNames.begin(), kCommandNames.end());
  return ApplicationContext{std::move(*config), FrontendFiles::embedded(), CommandAccess(std::move(allowed))};
}

}  // namespace velno::context
