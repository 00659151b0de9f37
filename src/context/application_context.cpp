// The application context: configuration and embedded front end.
#include "context/application_context.hpp"

#include "bridge/permissions.hpp"
#include "common/expected.hpp"

namespace velno::context {

std::expected<ApplicationContext, std::string> build_generated_context() {
  auto config = TRY(build_app_config());
  // Resolve the bridge's access table here, on the context thread, so that no call pays for it.
  bridge::application_access();
  return ApplicationContext{std::move(config), FrontendFiles::embedded()};
}

}  // namespace velno::context
