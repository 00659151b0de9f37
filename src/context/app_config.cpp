// The fixed application configuration of this build.
#include "context/app_config.hpp"

#include <charconv>

#include "common/expected.hpp"

#ifndef VELNO_APP_IDENTIFIER
// Used when the build defines no identifier; this is the same text as kCommercialIdentifier.
#define VELNO_APP_IDENTIFIER "com.velnodigital.vezivud"
#endif

namespace velno::context {

namespace {

bool parse_component(std::string_view text, unsigned& out) {
  // Rejects an empty component and a leading zero such as "01"; a lone "0" passes.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  // from_chars fails on values too large for unsigned and on signs. The end check rejects trailing
  // text, so "2-beta" or "2.3" as the patch component fails.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  const auto first = text.find('.');
  // `second` is npos whenever there is no first dot, so a single check covers a version with no
  // dots and one with a single dot.
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  SemanticVersion version;
  if (second == std::string_view::npos || !parse_component(text.substr(0, first), version.major) ||
      !parse_component(text.substr(first + 1, second - first - 1), version.minor) ||
      !parse_component(text.substr(second + 1), version.patch)) {
    return std::unexpected("invalid semantic version: " + std::string(text));
  }
  return version;
}

std::string_view build_identifier() { return VELNO_APP_IDENTIFIER; }

std::expected<AppConfig, std::string> build_app_config() {
  constexpr std::string_view kVersion = "1.0.2";
  const auto version = TRY(parse_semantic_version(kVersion));

  AppConfig config;
  config.product_name = "VELNO Vezivud";
  // The version text is kept exactly as written, while `package` carries the parsed numbers.
  config.version = std::string(kVersion);
  config.identifier = std::string(build_identifier());
  config.package = {"VELNO Vezivud", version, "VELNO Digital", "Sistema de Gestão Automotiva — VELNO Digital",
                    "velno-oficina-desktop"};
  // Fields in order: label, title, 1360×900 initial size, 900×650 minimum.
  config.main_window = {"main", "VELNO Vezivud", 1360, 900, 900, 650};
  // connect-src is left empty; complete_policy appends the bridge sources or 'none'.
  config.policy = {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:"}},
      {"font-src", {"'self'"}},
      {"connect-src", {}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"frame-src", {"'none'"}},
      {"form-action", {"'none'"}},
  };
  return config;
}

}  // namespace velno::context
