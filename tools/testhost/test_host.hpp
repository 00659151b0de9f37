// The browser test host: serves the embedded page as the desktop does and answers the page's
// command calls with the real dispatcher, over HTTP on the loopback address only.
//
//   GET  /…              the embedded files (same serving rules and policy as the desktop; the
//                        policy's connect-src names this host). HTML pages get one extra script,
//                        /__velno/testhost-bridge.js, that marks the page with an empty
//                        window.__VELNO__ (no invoke), so the page knows it runs inside a host
//                        and sends its calls here. A test page (pdf-sample.html) is served
//                        only when VELNO_QA_PAGE names it, as on the desktop.
//   POST /ipc/<command>  body: the call's arguments object as JSON (empty = no arguments);
//                        200 with the JSON value, or 400 with the refusal as a JSON string.
// Requests whose Origin (or Host) is not this host's own are refused with 403.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/core_application.hpp"
#include "http_exchange.hpp"

namespace velno::testhost {

// The host's "main thread": command calls run here one at a time, in arrival order, as they
// run on the desktop's main loop.
class MainQueue {
 public:
  void post(std::function<void()> work);
  [[noreturn]] void run_forever();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> work_;
};

class TestHost {
 public:
  TestHost(app::CoreApplication& core, MainQueue& main, int port);

  // Answers one request (called on a connection's own thread).
  HttpResponse answer(const HttpRequest& request);

  // Whether a request with these headers comes from this host's own page; the body of any
  // other request is never read.
  bool from_own_page(const HttpRequest& head) const;

 private:
  HttpResponse serve_file(const HttpRequest& request);
  HttpResponse call_command(const HttpRequest& request);

  app::CoreApplication& core_;
  MainQueue& main_;
  std::string origin_;  // "http://127.0.0.1:PORT"
  std::string host_;    // "127.0.0.1:PORT"
  std::string page_policy_;
  std::optional<std::string> test_page_;  // the key of the test page VELNO_QA_PAGE names, if any
};

}  // namespace velno::testhost
