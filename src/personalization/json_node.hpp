// A JSON value of stored text as the personalization and checklist readers see it: members
// kept in the order written (repeated keys included), numbers kept in the kind they were
// written, and the place in the text where each value starts and ends.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velno::personalization {

struct TextPosition {
  std::size_t line = 0;
  std::size_t column = 0;
};

struct JsonMember;

struct JsonNode {
  enum class Kind { null, boolean, integer, big_unsigned, floating, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t big_unsigned = 0;  // integers above the signed 64-bit range
  double floating = 0;             // numbers with a fraction or exponent, and -0
  std::string text;
  std::vector<JsonNode> items;
  std::vector<JsonMember> members;
  TextPosition start;
  TextPosition end;
};

struct JsonMember {
  std::string key;
  TextPosition key_end;
  JsonNode value;
};

// A reading failure: the message and where reading stopped.
struct ReadFailure {
  std::string message;
  TextPosition at;
};

inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses one JSON value from `text`, refusing anything that is not JSON (nesting deeper than
// kMaxJsonDepth included). Blanks may surround the value; what follows it is left for the
// caller: `trailing` receives the position of the first non-blank character after the value,
// or none when only blanks follow. Duplicate keys are kept; the record readers refuse them.
struct ParsedText {
  JsonNode value;
  std::optional<TextPosition> trailing;
};
std::expected<ParsedText, ReadFailure> parse_json_text(std::string_view text);

// How a refused value is named in messages: "null", "boolean `true`", "integer `5`",
// "floating point `2020.0`", "string \"x\"", "sequence", "map".
std::string describe_found(const JsonNode& node);

}  // namespace velno::personalization
