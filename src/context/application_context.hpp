// The application context: configuration, embedded front end and command access, built once
// before the shell exists and read without a lock afterwards.
#pragma once

#include <expected>
#include <string>

#include "context/app_config.hpp"
#include "context/command_access.hpp"
#include "context/frontend_files.hpp"

namespace velno::context {

struct ApplicationContext {
  AppConfig config;
  FrontendFiles files;
  CommandAccess access;
};

// Builds the whole context. Fails with a text only when a fixed text of the configuration
// does not parse.
std::expected<ApplicationContext, std::string> build_generated_context();

}  // namespace velno::context
