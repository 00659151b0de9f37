// Answers one request for a front-end file under the application's own origin.
#pragma once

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

// Serves `address`: the exact key, else key + ".html", key + "/index.html", and finally
// "/index.html", so every request is answered. `page_policy` goes with HTML pages.
ServedFile serve_frontend_request(const FrontendFiles& files, std::string_view address, std::string_view origin,
                                  std::string_view page_policy);

// "image/png", "application/font-woff" or "text/html" when the leading bytes say so, else by
// the key's extension.
std::string content_type_for(std::string_view key, std::string_view bytes);

}  // namespace velno::context
