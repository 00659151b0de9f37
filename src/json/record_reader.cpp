// The reading rules of texts, booleans, byte lists and raw JSON values.
#include "json/record_reader.hpp"

#include <nlohmann/json.hpp>

namespace velno::json {

// Only a JSON string is accepted; a number, boolean or null is refused with "invalid type" rather
// than turned into text, and `out` is left as it was.
ReadResult read_value(JsonView value, std::string& out) {
  if (value.kind() != JsonKind::string) return std::unexpected(invalid_type(value, "a string"));
  out.assign(value.as_string());
  return {};
}

ReadResult read_value(JsonView value, bool& out) {
  if (value.kind() != JsonKind::boolean) return std::unexpected(invalid_type(value, "a boolean"));
  out = value.as_bool();
  return {};
}

// Two forms are accepted: the compact bytes kind the parser produced, or a general array read
// element by element through the u8 integer reader.
ReadResult read_value(JsonView value, std::vector<std::uint8_t>& out) {
  if (value.kind() == JsonKind::bytes) {
    // The parser already checked every element; the bytes move out without a copy.
    out = value.take_bytes();
    return {};
  }
  if (value.kind() != JsonKind::array) return std::unexpected(invalid_type(value, "a sequence"));
  // An array that is not a byte list holds at least one element that fails; find the first.
  const std::size_t size = value.size();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  // Each element goes through the u8 reader, so 256 or -1 fails with "invalid value: integer `…`,
  // expected u8". The first failure returns at once, and `out` stays unchanged because it is only
  // assigned after the loop.
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t byte = 0;
    if (auto read = read_value(value.element(i), byte); !read) return read;
    bytes.push_back(byte);
  }
  out = std::move(bytes);
  return {};
}

// The conversion is recursive, and a bytes value becomes a plain array of numbers, so the two
// kinds can no longer be told apart. Object members are assigned by key into nlohmann's
// ordered-by-key object, so a repeated key keeps the value of its last member.
nlohmann::json to_nlohmann(JsonView value) {
  switch (value.kind()) {
    case JsonKind::null: return nullptr;
    case JsonKind::boolean: return value.as_bool();
    case JsonKind::unsigned_integer: return value.as_unsigned();
    case JsonKind::negative_integer: return value.as_negative();
    case JsonKind::floating: return value.as_double();
    case JsonKind::string: return std::string(value.as_string());
    case JsonKind::bytes: {
      auto array = nlohmann::json::array();
      for (const std::uint8_t byte : value.bytes()) array.push_back(byte);
      return array;
    }
    case JsonKind::array: {
      auto array = nlohmann::json::array();
      for (std::size_t i = 0; i < value.size(); ++i) array.push_back(to_nlohmann(value.element(i)));
      return array;
    }
    case JsonKind::object: {
      auto object = nlohmann::json::object();
      for (std::size_t i = 0; i < value.member_count(); ++i) {
        object[std::string(value.key(i))] = to_nlohmann(value.value(i));
      }
      return object;
    }
  }
  // None of the listed kinds reaches this line; any other kind value gives null.
  return nullptr;
}

// This never fails, because every JSON value has a nlohmann form.
ReadResult read_value(JsonView value, nlohmann::json& out) {
  out = to_nlohmann(value);
  return {};
}

std::string duplicate_field(std::string_view key, std::optional<TextPosition> key_end) {
  return located("duplicate field `" + std::string(key) + "`", key_end);
}

// The first element past the record's fields has a start position only in a stored text. For
// example, a two-field record given [1,2,3] gives "trailing characters" at the third element when
// read from a stored text. A request gives "invalid length 3, expected fewer elements in array".
std::string too_many_elements(JsonView array, std::size_t fields) {
  if (const auto extra = array.element(fields).start()) return located("trailing characters", extra);
  return invalid_length(array.size(), "fewer elements in array");
}

}  // namespace velno::json
