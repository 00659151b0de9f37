// One synchronous call through a real dispatcher, as a text the tests compare.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/dispatcher.hpp"

namespace velno::test {

// "ok:<json>" or "err:<text>" of one synchronous call; "no answer" when none came before the
// dispatch returned.
inline std::string dispatch_call(bridge::Dispatcher& dispatcher, std::string_view command, std::string args = "") {
  std::optional<bridge::Answer> answer;
  dispatcher.dispatch({}, command, bridge::CallArguments{std::move(args)},
                      [&](bridge::Answer a) { answer = std::move(a); });
  if (!answer) return "no answer";
  return (answer->resolved ? "ok:" : "err:") + answer->text;
}

}  // namespace velno::test
