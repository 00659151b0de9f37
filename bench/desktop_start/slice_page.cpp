// How fast a page receives and parses a large answer through the application's scheme response
// for a given slice size (the bytes WebKit gets per read):
//
//   velno-bench-slices SLICE_BYTES MEGABYTES ROUNDS
//
// A bare window whose page fetches one answer of MEGABYTES (rows shaped like the lists' rows)
// ROUNDS times, each from the call to the answer parsed; prints "slices <S> bytes: <ms> ..." with
// each round's milliseconds and exits. Run it under X (xvfb-run) for each size to compare. With
// VELNO_QA_STALLS set, the window's thread runs the application's stall probe meanwhile
// (shell/stall_probe.hpp): the stalls WebKit itself causes while it hands an answer to the page.
#include <webkit2/webkit2.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "bare_window.hpp"
#include "shell/scheme_response.hpp"
#include "shell/stall_probe.hpp"

namespace {

gsize slice_bytes = velno::shell::kSliceBytes;
std::string answer;

constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>slices</title></head>
<body><p>slices</p><script>
(async () => {
  const times = [];
  for (let round = 0; round < Number(location.hash.slice(1)); round++) {
    const start = performance.now();
    const rows = JSON.parse(await (await fetch("slices://page/answer", { cache: "no-store" })).text());
    if (!rows.length) throw new Error("empty");
    times.push(Math.round(performance.now() - start));
  }
  window.webkit.messageHandlers.slices.postMessage(times.join(" "));
})();
</script></body></html>)";

// Rows of about 300 bytes, as the whole lists answer them, up to `bytes`.
std::string rows_of(std::size_t bytes) {
  std::string text = "[";
  for (int row = 0; text.size() < bytes; ++row) {
    if (row > 0) text += ',';
    text += R"({"id":")" + std::to_string(100000 + row) +
            R"(","number":"OS-2026-)" + std::to_string(row) +
            R"(","status":"completed","customer_name":"Cliente de número )" + std::to_string(row) +
            R"(","plate":"ABC1D23","total_cents":"123456","due_date":"2026-03-01","notes":"Troca de para-choque dianteiro e pintura","employee_id":null,"updated_at":"2026-03-01T12:00:00.000Z"})";
  }
  return text + "]";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const bool page = std::strcmp(webkit_uri_scheme_request_get_path(request), "/answer") != 0;
  velno::shell::SchemeResponse response{200, page ? "text/html" : "application/json", {}, page ? kPage : answer};
  response.slice_bytes = slice_bytes;
  velno::shell::finish_scheme_request(request, std::move(response));
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("slices %zu bytes, %zu MB: %s ms\n", static_cast<std::size_t>(slice_bytes), answer.size() >> 20, text);
  g_free(text);
  gtk_main_quit();
}

bool read_number(const char* text, std::size_t& value) {
  return std::from_chars(text, text + std::strlen(text), value).ec == std::errc{} && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t slice = 0, megabytes = 0, rounds = 0;
  if (argc != 4 || !read_number(argv[1], slice) || !read_number(argv[2], megabytes) || !read_number(argv[3], rounds)) {
    std::fprintf(stderr, "usage: %s SLICE_BYTES MEGABYTES ROUNDS\n", argv[0]);
    return 1;
  }
  slice_bytes = slice;
  answer = rows_of(megabytes << 20);
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "slices", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "slices");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "slices");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "slices");
  g_signal_connect(content, "script-message-received::slices", G_CALLBACK(on_message), nullptr);
  if (g_getenv("VELNO_QA_STALLS") != nullptr) velno::shell::watch_window_stalls();
  const std::string address = "slices://page/index.html#" + std::to_string(rounds);
  velno::bench::run_bare_window(context, content, address.c_str());
  return 0;
}
