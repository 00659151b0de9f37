// The page's command calls over the application's scheme (the primitive of bridge_script.hpp):
// each call is admitted, dispatched, and answered with the answer's JSON bytes, which reach
// the page without ever becoming a string on the window's thread.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/core_application.hpp"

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
  // The answer is given on the main thread, maybe later (asynchronous commands).
  void answer(WebKitURISchemeRequest* request, WebKitWebView* view);

  // Runs the page's first call (load_workspace, a read) now, while the window waits for its web
  // process to start, and keeps its answer for that call. The first load_workspace call takes
  // it, and is answered with it only when the database is unchanged since it was read (any
  // other calls before it may have written); otherwise the call runs. Main thread, after the
  // core's start-up.
  void answer_first_call_ahead();

 private:
  app::CoreApplication& core_;
  std::string bridge_key_;
  bool trace_;
  std::optional<app::WorkspaceAhead> first_answer_;  // until the first load_workspace call
};

}  // namespace velno::shell
