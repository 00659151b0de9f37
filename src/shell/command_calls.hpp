// The page's command calls over the application's scheme (the primitive of bridge_script.hpp):
// each call is admitted, dispatched, and answered with the answer's JSON bytes, which reach
// the page without ever becoming a string on the window's thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "app/core_application.hpp"
#include "app/page_calls.hpp"

namespace velno::shell {

class CommandCalls {
 public:
  // `core` must outlive this. `trace` writes one line per call and per answer (a refusal marked
  // "(refused)") to standard error.
  CommandCalls(app::CoreApplication& core, std::string bridge_key, bool trace);

  // True for a request addressed to the calls' path.
  static bool is_call(std::string_view path);

  // Answers one call of `view`'s page. The call counts as the application's own (and the bridge
  // admits it) only when it carries the bridge key and both the page shown and the request are
  // under the application's origin; any other call is answered with the bridge's refusal. A call
  // that is not a POST gets 405 and a body that cannot be read 500, without running anything.
  // The call runs as app::PageCalls says (off the main thread, in the page's order); its
  // answer is given on the main thread, later.
  void answer(WebKitURISchemeRequest* request, WebKitWebView* view);

  // Reads the page's first call (load_workspace) ahead, while the window waits for its web
  // process to start, then the dashboard's kept sums; both off the main thread (see
  // app::PageCalls::start). Main thread, after the core's start-up.
  void start();

  // The page's process ended: see app::PageCalls::page_lost. A call of it answered later is
  // finished like any other; WebKit drops the answer of a page that is gone. Main thread.
  void page_lost();

 private:
  std::string bridge_key_;
  bool trace_;
  app::PageCalls calls_;  // last: its thread stops first
};

}  // namespace velno::shell
