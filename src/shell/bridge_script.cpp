// The page's one call primitive (see bridge_script.hpp).
#include "shell/bridge_script.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "context/app_origin.hpp"

namespace velno::shell {

std::expected<std::string, std::string> new_bridge_key() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    // A read interrupted by a signal is retried. Any other failure ends the call with the system's
    // error text and returns no key.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected("Fonte aleatória do sistema indisponível: " + std::string(std::strerror(errno)));
    // getrandom may fill fewer bytes than were asked for, so the loop resumes at the first
    // unfilled byte until all 32 are set.
    filled += static_cast<std::size_t>(got);
  }
  std::string key;
  for (unsigned char byte : bytes) {
    char hex[3];
    // Each byte becomes two lowercase hexadecimal digits (10 gives "0a"), so the 32 bytes yield 64
    // digits. The buffer holds the two digits plus the terminator.
    std::snprintf(hex, sizeof hex, "%02x", byte);
    key += hex;
  }
  return key;
}

std::string bridge_script(std::string_view key, bool trace) {
  // fetch is taken before any page script runs, so no page script can wrap it to see the key.
  std::string script = R"JS((() => {
  const key = "@KEY@";
  const post = window.fetch.bind(window);
  const send = (name, body) =>
    post("@ORIGIN@@PATH@" + encodeURIComponent(String(name)), {
      method: "POST",
      headers: { "@HEADER@": key, "Content-Type": "application/json" },
      body: String(body),
      cache: "no-store",
    });
  Object.defineProperty(window, "__VELNO__", {
    value: Object.freeze({ send, trace: @TRACE@ }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();)JS";
  // Each placeholder appears once in the script, and the counts 5, 8, 6, 8 and 7 are the
  // placeholders' own lengths.
  script.replace(script.find("@KEY@"), 5, key);
  script.replace(script.find("@ORIGIN@"), 8, context::kAppOrigin);
  script.replace(script.find("@PATH@"), 6, kCallPath);
  script.replace(script.find("@HEADER@"), 8, kKeyHeader);
  // The flag is written as a JavaScript boolean literal, so the page reads it as `trace: true` or
  // `trace: false`.
  script.replace(script.find("@TRACE@"), 7, trace ? "true" : "false");
  return script;
}

}  // namespace velno::shell
