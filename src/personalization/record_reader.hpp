// Reading declared records out of stored JSON text, by the rules shared by the personalization
// records and the checklist template: object or array form, declared names matched byte for
// byte, members taken in written order, repeated keys refused, the first failure reported
// with its line and column.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "personalization/json_node.hpp"

namespace velno::personalization {

template <class T>
using ReadResult = std::expected<T, ReadFailure>;

struct FieldSpec {
  std::string_view name;
  bool required = true;  // false: absent (or, where the field allows it, null) means none
};

struct RecordShape {
  std::string_view name;  // as in "struct <name>"
  std::span<const FieldSpec> fields;
  bool skip_unknown_keys = false;      // true: undeclared keys and their values are passed over
  bool missing_fields_default = false;  // true: absent fields and short arrays keep their defaults
};

// Reads `node` as the record: calls `read_field(index, value)` for each field present, in the
// order written, and checks the record's shape around those calls. Array elements beyond the
// fields end the reading with "trailing characters".
ReadResult<void> read_record(const JsonNode& node, const RecordShape& shape,
                             const std::function<ReadResult<void>(std::size_t, const JsonNode&)>& read_field);

ReadFailure wrong_type(const JsonNode& node, std::string_view expected);

// Assigns a read value to its field, or passes the failure on.
template <class T>
ReadResult<void> assign(T& target, ReadResult<T>&& value) {
  if (!value) return std::unexpected(std::move(value).error());
  target = std::move(*value);
  return {};
}


ReadResult<std::string> read_text(const JsonNode& node);
ReadResult<std::optional<std::string>> read_optional_text(const JsonNode& node);  // null: none
ReadResult<std::int64_t> read_i64(const JsonNode& node);
ReadResult<bool> read_bool(const JsonNode& node);

template <class T, class ReadElement>
ReadResult<std::vector<T>> read_list(const JsonNode& node, ReadElement&& read_element) {
  if (node.kind != JsonNode::Kind::array) return std::unexpected(wrong_type(node, "a sequence"));
  std::vector<T> list;
  list.reserve(node.items.size());
  for (const auto& item : node.items) {
    auto element = read_element(item);
    if (!element) return std::unexpected(std::move(element).error());
    list.push_back(std::move(*element));
  }
  return list;
}

ReadResult<std::vector<std::string>> read_text_list(const JsonNode& node);

// "<message> at line <l> column <c>"
std::string failure_text(const ReadFailure& failure);

// Parses stored text and reads one value from it with `read`, refusing trailing characters.
template <class T, class Read>
std::expected<T, std::string> read_stored_text(std::string_view text, Read&& read) {
  auto parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(failure_text(parsed.error()));
  auto value = read(parsed->value);
  if (!value) return std::unexpected(failure_text(value.error()));
  if (parsed->trailing) return std::unexpected(failure_text({"trailing characters", *parsed->trailing}));
  return std::move(*value);
}

}  // namespace velno::personalization
