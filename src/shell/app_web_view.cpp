// The web view of the window `main` (see app_web_view.hpp).
#include "shell/app_web_view.hpp"

#include <cstdio>
#include <memory>

#include "context/app_origin.hpp"
#include "context/content_security_policy.hpp"
#include "context/frontend_server.hpp"
#include "platform/environment.hpp"
#include "shell/bridge_script.hpp"
#include "shell/main_thread.hpp"

namespace velno::shell {

namespace {

std::string reply_text(const bridge::Answer& answer) {
  return answer.resolved ? "{\"ok\":true,\"value\":" + answer.text + "}"
                         : "{\"ok\":false,\"error\":" + answer.rejection_json() + "}";
}

std::string string_property(JSCValue* object, const char* name) {
  std::string text;
  JSCValue* value = jsc_value_object_get_property(object, name);
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  if (value != nullptr) g_object_unref(value);
  return text;
}

// Answers the page's promise; the answer may come from any thread, the reply goes out on the
// main thread.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const bridge::Answer& answer) {
  run_on_main([reply, context, text = reply_text(answer)] {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
  });
}

}  // namespace

AppWebView::AppWebView(app::CoreApplication& core, std::string bridge_key, bool trace)
    : core_(core),
      bridge_key_(std::move(bridge_key)),
      trace_(trace),
      test_page_(context::test_page_key(platform::process_environment("VELNO_QA_PAGE"))) {
  const auto& context = core_.context();
  page_policy_ = context::complete_policy(context.config.policy, context.files.script_hashes(), {}, {});

  WebKitWebContext* web_context = webkit_web_context_get_default();
  const std::string scheme(context::kAppScheme);
  // Secure, so the page gets a secure context (random UUIDs); CORS-enabled, so its module
  // scripts load under their crossorigin attribute.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &AppWebView::serve_file, this, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = bridge_script(bridge_key_);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  const std::string handler(kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(&AppWebView::on_call),
                   this);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, nullptr));
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif

  g_signal_connect(view_, "decide-policy", G_CALLBACK(&AppWebView::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&AppWebView::on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&AppWebView::on_load_changed), this);
}

void AppWebView::load_page() {
  const std::string address = test_page_ ? std::string(context::kAppOrigin) + *test_page_ : std::string(context::kAppPage);
  webkit_web_view_load_uri(view_, address.c_str());
}

void AppWebView::serve_file(WebKitURISchemeRequest* request, gpointer self_pointer) {
  auto* self = static_cast<AppWebView*>(self_pointer);
  if (webkit_uri_scheme_request_get_web_view(request) != self->view_) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not the application's window");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto served = std::make_unique<context::ServedFile>(context::serve_frontend_request(
      self->core_.context().files, webkit_uri_scheme_request_get_uri(request), context::kAppOrigin,
      self->page_policy_, self->test_page_));
  const auto size = static_cast<gint64>(served->body.size());
  const void* data = served->body.data();
  GBytes* bytes = g_bytes_new_with_free_func(
      data, served->body.size(), [](gpointer file) { delete static_cast<context::ServedFile*>(file); },
      served.get());
  context::ServedFile* file = served.release();
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (file->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", file->content_security_policy->c_str());
  }
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(context::kAppOrigin).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean AppWebView::on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self_pointer) {
  auto* self = static_cast<AppWebView*>(self_pointer);
  webkit_script_message_reply_ref(reply);
  JSCContext* js_context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  const bool object = jsc_value_is_object(message);
  const std::string key = object ? string_property(message, "key") : std::string();
  const std::string name = object ? string_property(message, "name") : std::string();
  std::string arguments = object ? string_property(message, "args") : std::string();

  // Only the primitive this process installed holds the key, and only the application's own
  // page is local; the bridge refuses every call that is not.
  const char* page = webkit_web_view_get_uri(self->view_);
  const bool local = key == self->bridge_key_ && page != nullptr && context::is_app_address(page);
  if (self->trace_) std::fprintf(stderr, "velno-trace: command %s\n", name.c_str());
  self->core_.dispatch(local, name, std::move(arguments), [reply, js_context](bridge::Answer answer) {
    send_reply(reply, js_context, answer);
  });
  return TRUE;
}

gboolean AppWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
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

GtkWidget* AppWebView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void AppWebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_pointer) {
  auto* self = static_cast<AppWebView*>(self_pointer);
  if (self->trace_ && event == WEBKIT_LOAD_FINISHED) {
    std::fprintf(stderr, "velno-trace: page loaded %s\n", webkit_web_view_get_uri(view));
  }
}

}  // namespace velno::shell
