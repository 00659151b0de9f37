// The web view of the window `main`: serves the embedded page under the application's own
// scheme with its policy, carries the page's command calls to the core over the same scheme,
// asks the page's confirmation questions in the application's own box, stays on the
// application's page (no navigation away, no new windows, no developer tools in release), and
// brings the page back when its process ends, saying so in a bar above it (app/page_recovery.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "app/core_application.hpp"
#include "app/page_recovery.hpp"
#include "platform/environment.hpp"
#include "platform/native_dialogs.hpp"
#include "shell/command_calls.hpp"
#include "shell/page_notice.hpp"

namespace velno::shell {

class AppWebView {
 public:
  // `core` must outlive the web view. `trace` writes one line per loaded page, served file,
  // call and answer to standard error, and the page's console to the program's output (test
  // runs only).
  // The page's confirmation boxes are shown through `dialogs`, which must outlive the web view.
  AppWebView(app::CoreApplication& core, std::string bridge_key, bool trace,
             const platform::EnvironmentLookup& test_overrides, platform::NativeDialogs& dialogs);
  AppWebView(const AppWebView&) = delete;
  AppWebView& operator=(const AppWebView&) = delete;

  // The page with the window's own bar above it.
  GtkWidget* widget() const { return box_; }

  // Starts loading the application's page, or the test page VELNO_QA_PAGE names in a QA build
  // (the only way a test page is ever served).
  void load_page();

  // See CommandCalls::start.
  void start_calls() { calls_.start(); }

 private:
  static void serve_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);

  app::CoreApplication& core_;
  platform::NativeDialogs& dialogs_;
  CommandCalls calls_;
  bool trace_;
  std::string page_policy_;
  std::optional<std::string> test_page_;  // the key of the test page this window opens, if any
  app::PageRecovery recovery_;
  PageNotice notice_;
  WebKitWebView* view_ = nullptr;
  GtkWidget* box_ = nullptr;  // the notice above the view
};

}  // namespace velno::shell
