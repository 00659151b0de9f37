// The browser test host (see test_host.hpp).
#include "test_host.hpp"

#include <future>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/content_security_policy.hpp"
#include "context/frontend_server.hpp"
#include "platform/environment.hpp"

namespace velno::testhost {

namespace {

constexpr std::string_view kBridgePath = "/__velno/testhost-bridge.js";

// The host's marker on the page: the page's own invoke sees `window.__VELNO__` without an
// `invoke` of its own and sends its calls to this host as POST /ipc/<command>.
constexpr std::string_view kBridgeScript = R"JS(Object.defineProperty(window, "__VELNO__", {
  value: Object.freeze({}),
  enumerable: false,
  configurable: false,
  writable: false,
});
)JS";

HttpResponse json_response(int status, std::string body) {
  return {status, "application/json", {}, std::move(body)};
}

// Puts the bridge script first in <head>, so it runs before the page's module scripts.
std::string with_bridge_script(std::string page) {
  const std::string tag = "<script src=\"" + std::string(kBridgePath) + "\"></script>";
  const auto head = page.find("<head>");
  if (head == std::string::npos) return tag + page;
  return page.insert(head + 6, tag);
}

}  // namespace

void MainQueue::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void MainQueue::run_forever() {
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !work_.empty(); });
      work = std::move(work_.front());
      work_.pop_front();
    }
    work();
  }
}

TestHost::TestHost(app::CoreApplication& core, MainQueue& main, int port)
    : core_(core),
      main_(main),
      origin_("http://127.0.0.1:" + std::to_string(port)),
      host_("127.0.0.1:" + std::to_string(port)),
      test_page_(context::test_page_key(platform::process_environment("VELNO_QA_PAGE"))) {
  const auto& context = core_.context();
  const std::vector<std::string> bridge{origin_};
  page_policy_ = context::complete_policy(context.config.policy, context.files.script_hashes(), {}, bridge);
}

bool TestHost::from_own_page(const HttpRequest& head) const {
  // Only pages of this host may call it: another site open in the same browser must not reach
  // the core, nor a name that merely resolves to the loopback address.
  const auto origin = head.header("origin");
  return head.header("host") == host_ && (origin ? *origin == origin_ : head.method != "POST");
}

HttpResponse TestHost::answer(const HttpRequest& request) {
  const bool own_page = from_own_page(request);
  if (request.target.starts_with("/ipc/")) {
    if (request.method != "POST") return json_response(405, "\"POST\"");
    if (!own_page) {
      // The name is the sender's bytes: ill-formed UTF-8 is replaced, not thrown over.
      const std::string name = context::percent_decode(std::string_view(request.target).substr(5));
      return json_response(403, nlohmann::json("Command " + name + " not allowed by ACL")
                                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return call_command(request);
  }
  if (!own_page) return {403, "text/plain", {}, "Origem recusada."};
  if (request.method != "GET" && request.method != "HEAD") return {405, "text/plain", {}, ""};
  return serve_file(request);
}

HttpResponse TestHost::serve_file(const HttpRequest& request) {
  if (request.target == kBridgePath) return {200, "text/javascript", {}, std::string(kBridgeScript)};
  auto served = context::serve_frontend_request(core_.context().files, origin_ + request.target, origin_, page_policy_,
                                              test_page_);
  HttpResponse response{200, served.content_type, {{"Access-Control-Allow-Origin", origin_}}, std::move(served.body)};
  if (served.content_security_policy) {
    response.headers.emplace_back("Content-Security-Policy", *served.content_security_policy);
    response.body = with_bridge_script(std::move(response.body));
  }
  return response;
}

HttpResponse TestHost::call_command(const HttpRequest& request) {
  std::string name = context::percent_decode(std::string_view(request.target).substr(5));
  name = name.substr(0, name.find_first_of("?#"));
  auto answered = std::make_shared<std::promise<bridge::Answer>>();
  auto future = answered->get_future();
  main_.post([this, name, arguments = request.body, answered]() mutable {
    core_.dispatch(true, name, std::move(arguments), [answered](bridge::Answer answer) {
      answered->set_value(std::move(answer));
    });
  });
  bridge::Answer answer = future.get();
  // The answer may be tens of megabytes (the workspace): it is moved into the response, never copied.
  return answer.resolved ? json_response(200, std::move(answer.text)) : json_response(400, answer.rejection_json());
}

}  // namespace velno::testhost
