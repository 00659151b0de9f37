// The page's command calls over the application's scheme (see command_calls.hpp).
#include "shell/command_calls.hpp"

#include <cstdio>
#include <utility>

#include "context/app_origin.hpp"
#include "context/frontend_server.hpp"
#include "shell/bridge_script.hpp"
#include "shell/main_thread.hpp"
#include "shell/scheme_response.hpp"

namespace velno::shell {

namespace {

// The request's body: the call's arguments as the page sent them. Nothing when the stream fails.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[65536];
  gssize got;
  while ((got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    body.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  if (got < 0) return std::nullopt;
  return body;
}

SchemeResponse json_response(guint status, std::string body) {
  return {status,
          "application/json",
          {{"Cache-Control", "no-store"}, {"Access-Control-Allow-Origin", std::string(context::kAppOrigin)}},
          std::move(body)};
}

}  // namespace

CommandCalls::CommandCalls(app::CoreApplication& core, std::string bridge_key, bool trace)
    : bridge_key_(std::move(bridge_key)),
      trace_(trace),
      calls_(
          [&core](bool local, std::string_view name, std::string arguments, bridge::Reply reply) {
            core.dispatch(local, name, std::move(arguments), std::move(reply));
          },
          core.start_reads(), core.exit_guard()) {}

bool CommandCalls::is_call(std::string_view path) { return path.starts_with(kCallPath); }

void CommandCalls::answer(WebKitURISchemeRequest* request, WebKitWebView* view) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  std::string name = context::percent_decode(path.substr(kCallPath.size()));
  if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) != "POST") {
    finish_scheme_request(request, json_response(405, "\"POST\""));
    return;
  }
  auto arguments = read_body(request);
  if (!arguments) {
    finish_scheme_request(request, json_response(500, "null"));
    return;
  }

  // Only the primitive this process installed holds the key, and only the application's own
  // page is local; the bridge refuses every call that is not.
  const char* key = soup_message_headers_get_one(webkit_uri_scheme_request_get_http_headers(request),
                                                 std::string(kKeyHeader).c_str());
  const char* page = webkit_web_view_get_uri(view);
  const bool local = key != nullptr && key == bridge_key_ && page != nullptr && context::is_app_address(page) &&
                     context::is_app_address(webkit_uri_scheme_request_get_uri(request));
  if (trace_) std::fprintf(stderr, "velno-trace: command %s\n", name.c_str());
  g_object_ref(request);
  // The answer is given on the window's thread, where WebKit may be touched.
  calls_.call(local, name, std::move(*arguments), [request, trace = trace_, name](bridge::Answer answer) {
    run_on_main([request, trace, name, answer = std::move(answer)]() mutable {
      const bool resolved = answer.resolved;
      finish_scheme_request(request, resolved ? json_response(200, std::move(answer.text))
                                              : json_response(400, answer.rejection_json()));
      g_object_unref(request);
      if (trace) std::fprintf(stderr, "velno-trace: answered %s%s\n", name.c_str(), resolved ? "" : " (refused)");
    });
  });
}

void CommandCalls::start() { calls_.start(); }

void CommandCalls::page_lost() { calls_.page_lost(); }

}  // namespace velno::shell
