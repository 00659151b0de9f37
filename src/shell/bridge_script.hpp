// The page's one call primitive, installed by the desktop at document start in the top frame:
//
//   window.__VELNO__.invoke(name, args) -> Promise
//
// `name` is the command name, `args` the arguments object ({ input: … }, or {} / undefined for
// commands without input). The promise resolves with the command's JSON value and rejects with
// the core's refusal, a string shown unchanged (a Portuguese sentence or a bridge text such as
// "Command x not allowed by ACL"). `window.__VELNO__` exists only inside a serving shell (the
// desktop window or the browser test host), so the page tests for it to know it runs inside one.
//
// Desktop transport: the primitive posts { key, name, args: JSON text } to the script message
// handler "velno" (with reply); `key` is a random value per process that only this script
// holds. The reply is the JSON text {"ok":true,"value":V} or {"ok":false,"error":E}.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velno::shell {

inline constexpr std::string_view kMessageHandler = "velno";

// A new random key (64 hexadecimal digits) from the system's random source, or the system's
// error text when it cannot be read.
std::expected<std::string, std::string> new_bridge_key();

// The script text that installs the primitive with `key`.
std::string bridge_script(std::string_view key);

}  // namespace velno::shell
