// Answers one request for a front-end file under the application's own origin.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "context/frontend_files.hpp"

namespace velno::context {

struct ServedFile {
  std::string key;           // the key finally served, e.g. "/index.html"
  std::string body;          // uncompressed bytes
  std::string content_type;
  // The completed policy, only for HTML pages; every other response carries none.
  std::optional<std::string> content_security_policy;
};

// `text` with every "%XY" of two hexadecimal digits replaced by that byte; a "%" not followed
// by two of them stays as it is.
std::string percent_decode(std::string_view text);

// The key a request address resolves to before the fallbacks: the part after `origin`, cut at
// "?" or "#", without one trailing "/", percent-decoded (invalid UTF-8 replaced by U+FFFD),
// "/index.html" when empty.
std::string request_key(std::string_view address, std::string_view origin);

// The built front end's test pages (ui/vite.config.ts): no screen links to them, and they are
// served only to a window or host started with VELNO_QA_PAGE naming one.
inline constexpr std::array<std::string_view, 2> kTestPages{"/pdf-sample.html", "/scroll-probe.html"};

// The key of the test page `name` (the value of VELNO_QA_PAGE, a plain file name such as
// "pdf-sample.html"); nothing when the variable is unset or names no test page.
std::optional<std::string> test_page_key(const std::optional<std::string>& name);

// Serves `address`: the exact key, else key + ".html", key + "/index.html", and finally
// "/index.html", so every request is answered. A test page is a candidate only when it is
// `test_page` (a key from test_page_key); otherwise it is answered as absent. `page_policy`
// goes with HTML pages.
ServedFile serve_frontend_request(const FrontendFiles& files, std::string_view address, std::string_view origin,
                                  std::string_view page_policy, const std::optional<std::string>& test_page);

// "image/png", "application/font-woff" or "text/html" when the leading bytes say so, else by
// the key's extension.
std::string content_type_for(std::string_view key, std::string_view bytes);

}  // namespace velno::context
