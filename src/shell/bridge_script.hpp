// The page's one call primitive, installed by the desktop at document start in the top frame:
//
//   window.__VELNO__.send(name, body) -> Promise<Response>
//
// `name` is the command name, `body` the arguments object as JSON text ({"input":…}, or "{}"
// for commands without input). The primitive posts the body to velno://app/__velno/ipc/<name>
// with a random key per process that only this script holds, in the header X-Velno-Key. The
// response is the browser test host's: 200 with the command's JSON value, 400 with the refusal
// as a JSON string (a Portuguese sentence or a bridge text such as "Command x not allowed by
// ACL"), anything else a failure whose outcome is unknown. The page reads it as bytes and
// parses it once (ui/src/lib/invoke.ts). `window.__VELNO__` exists only inside a serving shell
// (the desktop window or the browser test host), so the page tests for it to know it runs
// inside one. In a traced run (VELNO_QA_TRACE) the object also carries `trace: true`, and the
// page writes how long each answer took to arrive and to parse to its console.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velno::shell {

// The path under the application's origin at which the page's calls arrive.
inline constexpr std::string_view kCallPath = "/__velno/ipc/";
inline constexpr std::string_view kKeyHeader = "X-Velno-Key";

// A new random key (64 hexadecimal digits) from the system's random source, or the system's
// error text when it cannot be read.
std::expected<std::string, std::string> new_bridge_key();

// The script text that installs the primitive with `key`; `trace` marks a traced run.
std::string bridge_script(std::string_view key, bool trace);

}  // namespace velno::shell
