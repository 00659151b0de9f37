// Completes the page's content security policy from the configured directives.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_config.hpp"

namespace velno::context {

// The header text for an HTML page: "script-src" gains 'self' (if missing), then every
// script hash, then the page's own inline-script hashes; "connect-src" receives
// `bridge_sources` (the serving shell's command bridge), or 'none' when there are none.
// Directives keep their configured order, joined by "; ", sources by single spaces.
std::string complete_policy(std::span<const PolicyDirective> configured,
                            std::span<const std::string_view> script_hashes,
                            std::span<const std::string_view> page_hashes,
                            std::span<const std::string> bridge_sources);

}  // namespace velno::context
