// Answers a request of the application's scheme with bytes the response owns (a page file or a
// command's answer), without copying them.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace velno::shell {

// The most bytes WebKit gets per read of an answer; it sends each read to the page's process as
// one message, whose cost grows with the body received so far. A page received and parsed 75 MB
// in 10–17 s with 3,584-byte slices, 1.8–4.8 s with 32 KiB, 1.75–2.1 s with 128 KiB and 1.8 s
// with 256 KiB; 1 MB alike with 3,584 and 128 KiB (bench/desktop_start/slice_page.cpp). WebKitGTK
// 2.50 asks for 8 KiB per read whatever this allows, so there 35 MB take 4,300 reads, each a turn
// of the window's loop, and 128 KiB, 512 KiB and 2 MB measure alike.
inline constexpr gsize kSliceBytes = 128 * 1024;

struct SchemeResponse {
  guint status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  gsize slice_bytes = kSliceBytes;  // a benchmark compares others
};

// Finishes `request` with `response`; the body is moved into the stream WebKit reads, and freed
// when WebKit is done with it. Call on the main thread.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

}  // namespace velno::shell
