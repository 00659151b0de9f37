// The identifier guard of start-up: which builds may open the workshop's data in which
// environment.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace velno::app {

// Refuses the commercial identifier inside a packaged sandbox, and, while
// VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER is set (even empty), every identifier other than exactly
// its value when that value is a QA identifier. Answers the refusal sentence.
std::expected<void, std::string> check_application_identifier(std::string_view identifier, bool packaged,
                                                              const platform::EnvironmentLookup& environment);

}  // namespace velno::app
