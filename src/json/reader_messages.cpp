// The JSON reader's messages.
#include "json/reader_messages.hpp"

#include <cstdio>

#include "json/canonical_json.hpp"

namespace velno::json {

// Floating values in messages are spelled as append_json_double writes them.
std::string format_floating(double value) {
  std::string text;
  append_json_double(text, value);
  return text;
}

std::string quote_for_message(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

namespace {

// Every kind other than unsigned_integer is read as negative, so only integer views may be passed.
std::string integer_text(JsonView value) {
  return value.kind() == JsonKind::unsigned_integer ? std::to_string(value.as_unsigned())
                                                    : std::to_string(value.as_negative());
}

}  // namespace

// Arrays and byte lists are both called "sequence" and objects "map", so a request's byte list
// reads the same as any other array.
std::string describe_found(JsonView value) {
  switch (value.kind()) {
    case JsonKind::null: return "null";
    case JsonKind::boolean: return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case JsonKind::unsigned_integer:
    case JsonKind::negative_integer: return "integer `" + integer_text(value) + "`";
    case JsonKind::floating: return "floating point `" + format_floating(value.as_double()) + "`";
    case JsonKind::string: return "string " + quote_for_message(value.as_string());
    case JsonKind::array:
    case JsonKind::bytes: return "sequence";
    case JsonKind::object: return "map";
  }
  // Reached only for a kind outside the listed enumerators.
  return "value";
}

std::string invalid_type(JsonView found, std::string_view expectation) {
  // The place is the value's first character, so for requests, which keep no positions, the
  // message has no place.
  return located("invalid type: " + describe_found(found) + ", expected " + std::string(expectation), found.start());
}

std::string invalid_integer_value(JsonView found, std::string_view expectation) {
  // Unlike invalid_type, the place is the value's last character.
  return located("invalid value: integer `" + integer_text(found) + "`, expected " + std::string(expectation),
                 found.end());
}

// Carries no place.
std::string invalid_length(std::size_t length, std::string_view expectation) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expectation);
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

// With names a, b, c and key x the message reads "unknown field `x`, expected one of `a`, `b`,
// `c`". One name gives "expected `a`" and two give "expected `a` or `b`".
std::string unknown_field(std::string_view key, std::span<const std::string_view> names) {
  std::string out = "unknown field `" + std::string(key) + "`, ";
  if (names.empty()) return out + "there are no fields";
  out += "expected ";
  if (names.size() == 1) return out + "`" + std::string(names[0]) + "`";
  if (names.size() == 2) return out + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  out += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

}  // namespace velno::json
