// The built page carries each of its six font faces twice: WOFF2, and WOFF beside it for an
// engine that does not read WOFF2; both are served as fonts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "context/frontend_files.hpp"
#include "context/frontend_server.hpp"

namespace velno::context {
namespace {

TEST(EmbeddedFonts, EveryFaceIsInBothFormats) {
  const auto files = FrontendFiles::embedded();
  std::map<std::string, std::string> formats;  // face ("/assets/inter-latin-400-normal") → extensions
  for (const auto& entry : files.entries()) {
    const std::string key(entry.key);
    const auto dot = key.rfind('.');
    const std::string extension = key.substr(dot);
    if (extension != ".woff" && extension != ".woff2") continue;
    formats[key.substr(0, dot - 9)] += extension;  // the build adds "-" and an 8-character hash before it
    EXPECT_EQ(content_type_for(key, files.read(key).value_or("")), "application/font-woff") << key;
  }
  EXPECT_EQ(formats.size(), 6u);
  for (const auto& [face, extensions] : formats) {
    EXPECT_TRUE(extensions == ".woff.woff2" || extensions == ".woff2.woff") << face << ": " << extensions;
  }
}

}  // namespace
}  // namespace velno::context
