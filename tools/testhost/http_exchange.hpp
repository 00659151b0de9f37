// A deliberately small HTTP/1.1 server side for the test host: one request per connection,
// Content-Length bodies only, answers with Connection: close.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velno::testhost {

struct HttpRequest {
  std::string method;
  std::string target;  // as sent, e.g. "/ipc/load_workspace" or "/assets/x.js?v=1"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 512u * 1024u * 1024u;

// Reads one request from `fd`; nothing when the peer sent something this server does not
// accept (it then gets 400 from the caller) or went away. The body is read only when
// `wants_body` accepts the request line and headers; otherwise it is left unread and empty.
std::optional<HttpRequest> read_request(int fd, const std::function<bool(const HttpRequest&)>& wants_body);

// Writes `response` to `fd` in full (errors ignored: the peer may have gone).
void write_response(int fd, const HttpResponse& response);

}  // namespace velno::testhost
