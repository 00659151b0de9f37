// Finding the `input` argument of a call.
#include "bridge/command_input.hpp"

#include <set>

namespace velno::bridge {

// Appends the parts in order; for example command "save_customer" and message "missing field" give
// "invalid args `input` for command `save_customer`: missing field".
std::string decoding_text(std::string_view command, std::string_view message) {
  std::string text = "invalid args `";
  text += kInputKey;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += message;
  return text;
}

std::optional<JsonView> find_input(const JsonDocument& arguments) { return arguments.root().find(kInputKey); }

// The cheap repeats_key check on the request reading comes first; the arguments are parsed a
// second time only when it reports a repeated key.
std::optional<std::string> repeated_input_key(const JsonDocument& arguments, std::string_view arguments_json) {
  const auto read = find_input(arguments);
  if (!read || !read->repeats_key()) return std::nullopt;
  // Which key: the stored reading keeps every member as written; the request reading succeeded.
  const auto document = json::parse_json(arguments_json, json::JsonReading::stored);
  if (!document) return std::nullopt;
  const auto input = document->root().find(kInputKey);
  if (!input || input->kind() != json::JsonKind::object) return std::nullopt;
  // The views point into `document`, which lives until the function returns; the first key whose
  // insert fails is reported, so {"a":1,"b":2,"a":3} answers duplicate field `a`.
  std::set<std::string_view> keys;
  for (std::size_t m = 0; m < input->member_count(); ++m) {
    if (!keys.insert(input->key(m)).second) return json::duplicate_field(input->key(m), std::nullopt);
  }
  // The stored reading found no repeated key, so no refusal is given.
  return std::nullopt;
}

std::expected<JsonDocument, std::string> parse_input_arguments(std::string_view command, const CallArguments& arguments,
                                                               bool input_required) {
  const std::string name(command);
  const std::string key(kInputKey);
  // A bytes body is refused before any parsing.
  if (arguments.raw_bytes) {
    return std::unexpected(decoding_text(
        command, "command " + name + " expected a value for key " + key + " but the IPC call used a bytes payload"));
  }
  // No arguments at all reads as an empty object: `input` is absent.
  auto document = json::parse_json(arguments.json.empty() ? std::string_view("{}") : std::string_view(arguments.json));
  if (!document) return std::unexpected(decoding_text(command, document.error()));
  // Only presence is checked here, so an `input` given as null passes.
  if (input_required && !find_input(*document)) {
    return std::unexpected(decoding_text(command, "command " + name + " missing required key " + key));
  }
  return document;
}

}  // namespace velno::bridge
