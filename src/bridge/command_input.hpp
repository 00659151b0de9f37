// Reading a command's `input` argument into its record, with the bridge's decoding text.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.hpp"
#include "json/json_document.hpp"
#include "json/record_reader.hpp"

namespace velno::bridge {

using json::InputRecord;
using json::JsonDocument;
using json::JsonView;

// The arguments of one call as the shell received them.
struct CallArguments {
  std::string json;        // the arguments object as JSON text; empty: the call sent no arguments
  bool raw_bytes = false;  // the call's body was raw bytes instead of JSON
};

// The one key of the arguments that the page fills.
inline constexpr std::string_view kInputKey = "input";

// "invalid args `input` for command `<command>`: <message>"
std::string decoding_text(std::string_view command, std::string_view message);

// The JSON value of `input` in the parsed arguments, if the arguments are an object holding it.
std::optional<JsonView> find_input(const JsonDocument& arguments);

// Parses the arguments for reading `input`. Failure: the decoding text for a raw body
// ("command <command> expected a value for key input but the IPC call used a bytes payload"),
// for arguments that are not JSON (the parser's message), or — when `input_required` — for
// arguments without `input` ("command <command> missing required key input").
std::expected<JsonDocument, std::string> parse_input_arguments(std::string_view command, const CallArguments& arguments,
                                                               bool input_required);

// A record that declares `static constexpr bool kRefusesRepeatedKeys = true` refuses a key
// given twice in its `input` object, which a request's reading otherwise keeps only the last of.
template <class R>
concept RefusesRepeatedKeys = requires {
  requires R::kRefusesRepeatedKeys;
};

// "duplicate field `<key>`" for the first key that `input`'s object (the last `input`, as the
// request reads it) gives twice; none for any other arguments. `arguments` is the request
// reading of `arguments_json`, which is read again only when a key was repeated.
std::optional<std::string> repeated_input_key(const JsonDocument& arguments, std::string_view arguments_json);

// Reads `input` as the record R; failure is the complete decoding text.
template <InputRecord R>
std::expected<R, std::string> read_command_input(std::string_view command, const CallArguments& arguments) {
  const auto document = TRY(parse_input_arguments(command, arguments, true));
  auto record = R::spec().read(*find_input(document));
  if (!record) return std::unexpected(decoding_text(command, record.error()));
  if constexpr (RefusesRepeatedKeys<R>) {
    if (auto repeated = repeated_input_key(document, arguments.json)) return std::unexpected(decoding_text(command, *repeated));
  }
  return record;
}

// Reads an optional `input`: absent (also when the arguments are not an object) or null gives
// none, anything else is read as R.
template <InputRecord R>
std::expected<std::optional<R>, std::string> read_optional_command_input(std::string_view command,
                                                                         const CallArguments& arguments) {
  const auto document = TRY(parse_input_arguments(command, arguments, false));
  const auto value = find_input(document);
  if (!value || value->is_null()) return std::optional<R>();
  auto record = R::spec().read(*value);
  if (!record) return std::unexpected(decoding_text(command, record.error()));
  return std::optional<R>(std::move(*record));
}

}  // namespace velno::bridge
