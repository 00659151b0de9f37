// A deliberately small HTTP/1.1 server side for the test host: one request per connection,
// Content-Length bodies only, answers with Connection: close.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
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
  // The body's share of kMaxBodiesInFlight, given back when the last copy of the request goes.
  std::shared_ptr<void> body_room;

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
// Bytes of bodies held at once across connections: a request whose body does not fit waits,
// its body unread, until earlier requests have been answered.
inline constexpr std::size_t kMaxBodiesInFlight = kMaxBodyBytes;

// Reads one request from `fd`; nothing when the peer sent something this server does not
// accept (it then gets 400 from the caller: among others a Host or Origin header given twice,
// which names no one sender) or went away. The body is read only when `wants_body` accepts the
// request line and headers, and once it fits in kMaxBodiesInFlight; otherwise it is left
// unread and empty. Keep the request until its answer is written: it holds the body's room.
std::optional<HttpRequest> read_request(int fd, const std::function<bool(const HttpRequest&)>& wants_body);

// Writes `response` to `fd` in full (errors ignored: the peer may have gone).
void write_response(int fd, const HttpResponse& response);

}  // namespace velno::testhost
