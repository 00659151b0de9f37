// Completes the page's content security policy from the configured directives.
#include "context/content_security_policy.hpp"

#include <algorithm>

namespace velno::context {

std::string complete_policy(std::span<const PolicyDirective> configured,
                            std::span<const std::string_view> script_hashes,
                            std::span<const std::string_view> page_hashes,
                            std::span<const std::string> bridge_sources) {
  std::string header;
  for (const auto& directive : configured) {
    // Works on a copy, so the configured directives stay unchanged across calls.
    std::vector<std::string> sources = directive.sources;
    if (directive.name == "script-src") {
      // 'self' is added only when absent. Hashes follow the configured sources and are not
      // deduplicated.
      if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
      sources.insert(sources.end(), script_hashes.begin(), script_hashes.end());
      sources.insert(sources.end(), page_hashes.begin(), page_hashes.end());
    } else if (directive.name == "connect-src") {
      sources.insert(sources.end(), bridge_sources.begin(), bridge_sources.end());
      // 'none' appears only when neither the configuration nor the bridge gives a source. Example:
      // {} with no bridge sources gives "connect-src 'none'".
      if (sources.empty()) sources.emplace_back("'none'");
    }
    if (!header.empty()) header += "; ";
    header += directive.name;
    // A directive without sources is written as its name alone.
    for (const auto& source : sources) header += " " + source;
  }
  return header;
}

}  // namespace velno::context
