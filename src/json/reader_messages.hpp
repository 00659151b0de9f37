// The JSON reader's messages, in English, as the page receives them inside the decoding text
// and as stored-text readers report them. A message about a value of a stored text ends with
// its place (" at line L column C"); a request's has none.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "json/json_document.hpp"

namespace velno::json {

// How a refused value is named: "null", "boolean `true`", "integer `-1`",
// "floating point `1.0`", "string \"abc\"", "sequence", "map".
std::string describe_found(JsonView value);

// A received text as messages show it: in quotation marks, with quotation marks,
// backslashes and control characters escaped (\n, \0, \u{1f}), the rest as sent.
std::string quote_for_message(std::string_view text);

// "floating point" form of a double: shortest text that reads back the same, always with a
// decimal point or an exponent, as the canonical JSON writes it ("2020.0", "-0.0", "1e20").
std::string format_floating(double value);

// "invalid type: <found>, expected <expectation>", placed at the value's start.
std::string invalid_type(JsonView found, std::string_view expectation);
// "invalid value: integer `<n>`, expected <expectation>", placed at the value's end.
std::string invalid_integer_value(JsonView found, std::string_view expectation);
// "invalid length <n>, expected <expectation>"
std::string invalid_length(std::size_t length, std::string_view expectation);
// "missing field `<name>`"
std::string missing_field(std::string_view name);
// "unknown field `<key>`, expected <names>", the names joined as "`a`", "`a` or `b`" or
// "one of `a`, `b`, `c`" (or "there are no fields").
std::string unknown_field(std::string_view key, std::span<const std::string_view> names);

}  // namespace velno::json
