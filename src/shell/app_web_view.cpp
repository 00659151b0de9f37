// The web view of the window `main` (see app_web_view.hpp).
#include "shell/app_web_view.hpp"

#include <cstdio>
#include <span>
#include <utility>

#include "context/app_origin.hpp"
#include "context/content_security_policy.hpp"
#include "context/frontend_server.hpp"
#include "platform/environment.hpp"
#include "shell/bridge_script.hpp"
#include "shell/command_calls.hpp"
#include "shell/main_thread.hpp"
#include "shell/scheme_response.hpp"
#include "shell/stall_probe.hpp"

namespace velno::shell {

// The constructor's order matters. The page policy, the languages and the app scheme are set on
// the default context, and the scripts are added to the content manager, all before the web view
// is created with them.
AppWebView::AppWebView(app::CoreApplication& core, std::string bridge_key, bool trace,
                       const platform::EnvironmentLookup& test_overrides, platform::NativeDialogs& dialogs)
    : core_(core),
      dialogs_(dialogs),
      calls_(core, bridge_key, trace),
      trace_(trace),
      test_page_(context::test_page_key(test_overrides("VELNO_QA_PAGE"))),
      notice_(trace) {
  const auto& context = core_.context();
  std::string call_source(context::kAppOrigin);
  call_source += kCallPath;
  // The policy is completed with the frontend files' script hashes, plus the command-call address
  // (origin followed by kCallPath) as a single extra source.
  page_policy_ =
      context::complete_policy(context.config.policy, context.files.script_hashes(), {}, std::span(&call_source, 1));

  // The default context is shared, so the scheme handler and preferred languages set below apply
  // to every view built on it.
  WebKitWebContext* web_context = webkit_web_context_get_default();
  // The page speaks Brazilian Portuguese whatever the system's language: navigator.language
  // and the default locale of Intl.
  const gchar* const languages[] = {"pt-BR", nullptr};
  webkit_web_context_set_preferred_languages(web_context, languages);
  const std::string scheme(context::kAppScheme);
  // Secure, so the page gets a secure context (random UUIDs); CORS-enabled, so its module
  // scripts load under their crossorigin attribute.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // `this` is the handler's user data with no destroy notify, so this object must outlive any
  // request the context dispatches.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &AppWebView::serve_request, this, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge script is injected into the top frame only, at document start, so it exists before
  // any of the page's scripts run.
  const std::string script = bridge_script(bridge_key, trace);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  // The content manager holds its own reference to the script, so ours is dropped here. The same
  // happens for the probe below.
  webkit_user_script_unref(user_script);
  // The stall probe and the window stall watch are set up only when the VELNO_QA_STALLS override
  // is set.
  if (test_overrides("VELNO_QA_STALLS")) {
    WebKitUserScript* probe =
        webkit_user_script_new(page_stall_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
    watch_window_stalls();
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, nullptr));
  // The view keeps the content manager, so this reference is released.
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, TRUE);
  // The page cannot open windows on its own or read file URLs; navigation and new windows are also
  // refused in on_decide_policy and on_create.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // The page's console goes to the program's output in a traced run, so that a test sees a
  // script error or a screen that failed to render.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, trace ? TRUE : FALSE);
#ifdef NDEBUG
  // Developer extras are off in NDEBUG builds and on otherwise.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif

  // Every handler receives `this` as user data and casts it back.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&AppWebView::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&AppWebView::on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&AppWebView::on_load_changed), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&AppWebView::on_script_dialog), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&AppWebView::on_web_process_terminated), this);

  // The notice sits above the view; only the view expands to fill the box.
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box_), notice_.widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
}

void AppWebView::load_page() {
  // A QA page key, when set, replaces the normal page with that path under the app origin.
  const std::string address = test_page_ ? std::string(context::kAppOrigin) + *test_page_ : std::string(context::kAppPage);
  webkit_web_view_load_uri(view_, address.c_str());
}

void AppWebView::serve_request(WebKitURISchemeRequest* request, gpointer self_pointer) {
  auto* self = static_cast<AppWebView*>(self_pointer);
  // The scheme is registered on the shared context, so a request from any other view is refused
  // with a permission error.
  if (webkit_uri_scheme_request_get_web_view(request) != self->view_) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not the application's window");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Command calls are answered by calls_. Every other path is served from the frontend files with
  // the page policy.
  if (CommandCalls::is_call(webkit_uri_scheme_request_get_path(request))) {
    self->calls_.answer(request, self->view_);
    return;
  }
  auto served = context::serve_frontend_request(self->core_.context().files, webkit_uri_scheme_request_get_uri(request),
                                                context::kAppOrigin, self->page_policy_, self->test_page_);
  // Every file response is sent with status 200. A Content-Security-Policy header is added only
  // when the served file comes with one.
  SchemeResponse response{200, std::move(served.content_type), {}, std::move(served.body)};
  if (served.content_security_policy) {
    response.headers.emplace_back("Content-Security-Policy", std::move(*served.content_security_policy));
  }
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(context::kAppOrigin));
  if (self->trace_) std::fprintf(stderr, "velno-trace: served %s\n", webkit_uri_scheme_request_get_path(request));
  finish_scheme_request(request, std::move(response));
}

gboolean AppWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  // Navigation is allowed only to app addresses, and new windows are always refused. Other
  // decision types return FALSE, which leaves them to WebKit's default handling.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A file dropped on the window, a link to the web or any other address never replaces the page.
      if (uri != nullptr && context::is_app_address(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// Returning nullptr means no new view is created for the page's window requests.
GtkWidget* AppWebView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void AppWebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_pointer) {
  // Only a finished load counts; recovery_ uses it when the page's process ends later.
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* self = static_cast<AppWebView*>(self_pointer);
  self->recovery_.page_loaded();
  if (self->trace_) std::fprintf(stderr, "velno-trace: page loaded %s\n", webkit_web_view_get_uri(view));
}

gboolean AppWebView::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self_pointer) {
  // Only confirmation boxes are the page's own questions; anything else keeps WebKit's box.
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  // This is reached only for confirmation dialogs, because other types returned FALSE above.
  auto* self = static_cast<AppWebView*>(self_pointer);
  const char* message = webkit_script_dialog_get_message(dialog);
  if (self->trace_) std::fprintf(stderr, "velno-trace: page question: %s\n", message);
  // WebKit's own box is titled with the page's address: this one carries the application's
  // name, like every other box of the window, and WebKit's two answers.
  platform::MessageDialog question;
  question.title = self->core_.context().config.product_name;
  question.message = message;
  question.affirmative_label = "OK";
  question.cancel_label = "Cancelar";
  question.over_main_window = true;
  // The page waits until the box is closed, which may be long after this handler returns.
  webkit_script_dialog_ref(dialog);
  // The answer is applied through run_on_main, and only the dialog pointer and the trace flag are
  // captured, not `self`.
  self->dialogs_.show_message(std::move(question), [dialog, trace = self->trace_](bool confirmed) {
    run_on_main([dialog, trace, confirmed] {
      if (trace) std::fprintf(stderr, "velno-trace: page question answered: %s\n", confirmed ? "OK" : "Cancelar");
      webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
      webkit_script_dialog_close(dialog);
      webkit_script_dialog_unref(dialog);
    });
  });
  // TRUE tells WebKit the dialog is handled here, so it shows no box of its own.
  return TRUE;
}

namespace {

// Why the page's process ended, as the program's log names it.
const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  // A reason not covered by these cases falls through to "motivo desconhecido".
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "falha do processo";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "limite de memória excedido";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "encerrado pelo programa";
  }
  return "motivo desconhecido";
}

}  // namespace

void AppWebView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self_pointer) {
  auto* self = static_cast<AppWebView*>(self_pointer);
  // Calls in flight are dropped before deciding whether to reload, so no answer goes to the page
  // that ended.
  self->calls_.page_lost();
  const char* why = termination_reason(reason);
  // recovery_ decides from the time of this loss. A reload shows a warning and loads the page
  // again; otherwise the page is given up below.
  if (self->recovery_.page_lost(app::PageRecovery::Clock::now()) == app::PageLossAction::reload) {
    std::fprintf(stderr, "VELNO Vezivud: aviso: o processo da página terminou (%s); a página foi recarregada.\n", why);
    self->notice_.show(app::kPageReloadedNotice, NoticeKind::warning);
    self->load_page();
    return;
  }
  std::fprintf(stderr,
               "VELNO Vezivud: aviso: o processo da página terminou (%s) logo após a página ser recarregada; "
               "ela não é recarregada de novo.\n",
               why);
  // Keys and clicks would go to a page that is no longer there.
  gtk_widget_set_sensitive(GTK_WIDGET(self->view_), FALSE);
  // The error notice stays above the disabled view, and no further reload is attempted.
  self->notice_.show(app::kPageGivenUpNotice, NoticeKind::error);
}

}  // namespace velno::shell
