// Answers a request of the application's scheme with bytes the response owns (a page file or a
// command's answer), without copying them.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace velno::shell {

struct SchemeResponse {
  guint status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Finishes `request` with `response`; the body is moved into the stream WebKit reads, and freed
// when WebKit is done with it. Call on the main thread.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

}  // namespace velno::shell
