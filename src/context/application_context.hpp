// The application context: configuration and embedded front end, built once before the shell
// exists and read without a lock afterwards. (The command access table that admits the page's
// calls is the bridge's, resolved from its permission manifest.)
#pragma once

#include <expected>
#include <string>

#include "context/app_config.hpp"
#include "context/frontend_files.hpp"

namespace velno::context {

struct ApplicationContext {
  AppConfig config;
  FrontendFiles files;
};

// Builds the whole context. Fails with a text only when a fixed text of the configuration
// does not parse.
std::expected<ApplicationContext, std::string> build_generated_context();

}  // namespace velno::context
