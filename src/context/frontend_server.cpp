// Answers one request for a front-end file under the application's own origin.
#include "context/frontend_server.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>

#include "common/text.hpp"

namespace velno::context {

namespace {

// Returns -1 for any character that is not a hexadecimal digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowercased, so `prefix` must be given in lowercase.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // `i + 2 < size` ensures both digits exist. "%2F" becomes '/', while "%2" at the end or "%zz"
    // stays literal.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return bytes;
}

std::string request_key(std::string_view address, std::string_view origin) {
  // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
  address = address.substr(0, address.find_first_of("?#"));
  std::string_view path;
  if (address.starts_with(origin) && address.size() > origin.size()) path = address.substr(origin.size());
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = replace_invalid_utf8(percent_decode(path));
  if (decoded.empty()) return "/index.html";
  // Removing one leading slash and adding one back makes every key start with "/", whether or not
  // the path did.
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return "/" + decoded;
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
  static constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n";
  // Leading bytes are checked before the extension, so the content decides over the name.
  if (bytes.starts_with(kPng)) return "image/png";
  if (bytes.starts_with("wOFF") || bytes.starts_with("wOF2")) return "application/font-woff";
  std::string_view text = bytes;
  // A UTF-8 byte order mark and leading white space are skipped before looking for an HTML start.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  if (starts_with_ignoring_case(text, "<!doctype html") || starts_with_ignoring_case(text, "<html")) {
    return "text/html";
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kByExtension{{
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".html", "text/html"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff", "application/font-woff"},
      {".woff2", "application/font-woff"},
      {".json", "application/json"},
      {".txt", "text/plain"},
  }};
  // The first matching suffix wins. ".woff" never matches "x.woff2", so the order of these two
  // does not matter.
  for (const auto& [extension, type] : kByExtension) {
    if (key.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<std::string> test_page_key(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  const std::string key = "/" + *name;
  // The name must match exactly: "pdf-sample" without ".html" gives nothing.
  if (std::ranges::find(kTestPages, key) == kTestPages.end()) return std::nullopt;
  return key;
}

ServedFile serve_frontend_request(const FrontendFiles& files, std::string_view address, std::string_view origin,
                                  std::string_view page_policy, const std::optional<std::string>& test_page) {
  const std::string key = request_key(address, origin);
  const auto servable = [&](const std::string& candidate) {
    if (!files.contains(candidate)) return false;
    // `candidate == test_page` holds only when test_page is set and equal, so every other test
    // page is treated as absent.
    return candidate == test_page || std::ranges::find(kTestPages, candidate) == kTestPages.end();
  };
  ServedFile served;
  // Candidates are tried in order. Example: "/orders" tries "/orders", "/orders.html" and
  // "/orders/index.html", then falls back to "/index.html".
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (servable(candidate)) {
      served.key = candidate;
      break;
    }
  }
  assert(!served.key.empty() && "the built front end always holds /index.html");
  // A file that fails to read is served with an empty body.
  served.body = files.read(served.key).value_or(std::string());
  served.content_type = content_type_for(served.key, served.body);
  // The policy is attached by the key's ".html" suffix, not by the sniffed content type.
  if (served.key.ends_with(".html")) served.content_security_policy = std::string(page_policy);
  return served;
}

}  // namespace velno::context
