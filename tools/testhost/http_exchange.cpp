// A deliberately small HTTP/1.1 server side for the test host.
#include "http_exchange.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <mutex>

namespace velno::testhost {

namespace {

// Header names are stored lowercased, which makes lookups through header case-insensitive.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Strips spaces and tabs at both ends and a stray '\r' at the end.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Error";
  }
}

// Appends the bytes of one recv and retries when interrupted; returns false when the peer closes
// (0) or on an error.
bool receive_some(int fd, std::string& buffer) {
  char chunk[65536];
  while (true) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

// The room left for bodies across connections.
class BodiesInFlight {
 public:
  // Waits until `bytes` fit, then holds them until the answer's last copy is released.
  std::shared_ptr<void> reserve(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    // Waits while this body together with those already held would pass kMaxBodiesInFlight;
    // notify_all in release wakes every waiter, since each needs a different amount of room.
    room_.wait(lock, [&] { return used_ + bytes <= kMaxBodiesInFlight; });
    used_ += bytes;
    // The pointer holds no object; its deleter still runs once when the last copy goes, and that
    // gives the bytes back.
    return std::shared_ptr<void>(nullptr, [this, bytes](void*) { release(bytes); });
  }

 private:
  void release(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      used_ -= bytes;
    }
    room_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t used_ = 0;
};

// A single instance shared by every connection, so the limit holds across threads.
BodiesInFlight bodies_in_flight;

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  const auto found = headers.find(lower(name));
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

std::optional<HttpRequest> read_request(int fd, const std::function<bool(const HttpRequest&)>& wants_body) {
  std::string buffer;
  std::size_t header_end;
  // Reads until the blank line ending the headers. The size check runs before each recv, so the
  // buffer may pass kMaxHeaderBytes by up to one chunk before it is refused.
  while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeaderBytes || !receive_some(fd, buffer)) return std::nullopt;
  }
  HttpRequest request;
  const std::string_view head(buffer.data(), header_end);
  const auto line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.find(' ', first_space + 1);
  // For "GET /a HTTP/1.1" the spaces sit at 3 and 6, which gives method "GET" and target "/a"
  // (start 4, length 2).
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) return std::nullopt;
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  if (!request_line.substr(second_space + 1).starts_with("HTTP/1.")) return std::nullopt;
  // With no CRLF the head holds only the request line, so there are no headers to read.
  std::size_t position = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (position < head.size()) {
    auto next = head.find("\r\n", position);
    if (next == std::string_view::npos) next = head.size();
    const std::string_view line = head.substr(position, next - position);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string name = lower(trim(line.substr(0, colon)));
    // The host checks who sends by these two; given twice they name no one sender.
    if ((name == "host" || name == "origin") && request.headers.contains(name)) return std::nullopt;
    // A repeated header of any other name replaces the earlier value.
    request.headers[std::move(name)] = std::string(trim(line.substr(colon + 1)));
    position = next + 2;
  }
  if (request.header("transfer-encoding")) return std::nullopt;  // chunked bodies are not needed here
  std::size_t length = 0;
  if (auto text = request.header("content-length")) {
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
    // The number must fill the whole value: "12x", "-1" and an empty value are all refused, as is
    // any length above kMaxBodyBytes.
    if (error != std::errc{} || end != text->data() + text->size() || length > kMaxBodyBytes) return std::nullopt;
  }
  // When the caller wants no body, no room is reserved and the received body bytes are dropped.
  if (!wants_body(request)) return request;
  // Room is reserved before reading, so a large body waits for room rather than piling up memory;
  // it stays held while request.body_room has copies.
  request.body_room = bodies_in_flight.reserve(length);
  // Bytes received past the header's blank line already belong to the body.
  request.body = buffer.substr(header_end + 4);
  request.body.reserve(length);
  while (request.body.size() < length) {
    if (!receive_some(fd, request.body)) return std::nullopt;
  }
  // Bytes past Content-Length are dropped.
  if (request.body.size() > length) request.body.resize(length);
  return request;
}

void write_response(int fd, const HttpResponse& response) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  head += "Content-Type: " + response.content_type + "\r\n";
  head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  // Each connection serves a single response, so the length header and Connection: close frame it;
  // extra headers are appended after these without any check for repeats.
  head += "Cache-Control: no-store\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  for (const std::string* part : {static_cast<const std::string*>(&head), &response.body}) {
    std::size_t sent = 0;
    while (sent < part->size()) {
      // send may write only part of the data, so each piece loops until it is all sent;
      // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and any error just stops the write.
      const ssize_t done = ::send(fd, part->data() + sent, part->size() - sent, MSG_NOSIGNAL);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return;
      sent += static_cast<std::size_t>(done);
    }
  }
}

}  // namespace velno::testhost
