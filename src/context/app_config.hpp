// The fixed application configuration: identity, the window `main` and the page's policy.
// Compiled in, built once per process on the context thread, read-only afterwards.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velno::context {

inline constexpr std::string_view kCommercialIdentifier = "com.velnodigital.vezivud";
inline constexpr std::string_view kQaIdentifierPrefix = "com.velnodigital.vezivud.qa.";

// A test installation's identifier: the QA prefix, alone or followed by anything.
inline bool is_qa_identifier(std::string_view identifier) { return identifier.starts_with(kQaIdentifierPrefix); }

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The only window the configuration declares. The window system places it (not centred).
struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// One directive of the content security policy with its sources, in configuration order.
struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  PackageInfo package;
  WindowConfig main_window;
  // The built front end's policy. "connect-src" lists no sources here: the shell that serves
  // the page adds the address of its own command bridge (or 'none' when it has none).
  std::vector<PolicyDirective> policy;
};

// Parses "MAJOR.MINOR.PATCH" (decimal, no leading zeros beyond a lone 0, no suffix).
// Answers a sentence naming the text when it is not such a version.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

// The identifier this build was compiled with (the configuration's `identifier`).
std::string_view build_identifier();

// Builds the configuration of this build. Fails only if its fixed version text does not parse.
std::expected<AppConfig, std::string> build_app_config();

}  // namespace velno::context
