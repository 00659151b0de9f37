// The desktop start-up baseline: a bare GTK window with a WebKitGTK view whose page, served
// under a custom scheme, posts one message and gets its answer. It prints "bare: answered"
// on standard error when the page holds the answer (the page's second message arrives), so
// the start-up runner measures it exactly as it measures the application.
//
//   velno-bench-bare-page [ANSWER_FILE]
//
// The answer is ANSWER_FILE's bytes (a JSON text: the application's workspace, to receive the
// same bytes as its page), or a small object.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bare_window.hpp"

namespace {

std::string answer_text = "{\"ok\":true}";

constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>bare</title></head>
<body><p>bare</p><script>
const channel = window.webkit.messageHandlers.bare;
channel.postMessage("first").then((answer) => channel.postMessage("held " + typeof JSON.parse(answer)));
</script></body></html>)";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  gchar* text = jsc_value_to_string(message);
  const bool first = std::strcmp(text, "first") == 0;
  g_free(text);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), first ? answer_text.c_str() : "{}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  if (!first) {
    std::fputs("bare: answered\n", stderr);
    gtk_main_quit();
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    answer_text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message), nullptr);
  velno::bench::run_bare_window(context, content, "bare://page/index.html");
  return 0;
}
