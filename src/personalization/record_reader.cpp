// The shared record-shape rules of the personalization and checklist readers.
#include "personalization/record_reader.hpp"

#include "bridge/reader_messages.hpp"

namespace velno::personalization {

namespace {

// Byte-for-byte comparison with no case folding; the first declared field with that name wins.
std::optional<std::size_t> field_index(const RecordShape& shape, std::string_view key) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i].name == key) return i;
  }
  return std::nullopt;
}

// `seen` records each declared field already met, so a repeated declared key is refused even when
// both values are valid.
ReadResult<void> read_object(const JsonNode& node, const RecordShape& shape,
                             const std::function<ReadResult<void>(std::size_t, const JsonNode&)>& read_field) {
  std::vector<bool> seen(shape.fields.size(), false);
  for (const auto& member : node.members) {
    const auto index = field_index(shape, member.key);
    if (!index) {
      // A skipped member's value is never read, so an undeclared key may also repeat without
      // complaint.
      if (shape.skip_unknown_keys) continue;
      std::vector<std::string_view> names;
      for (const auto& field : shape.fields) names.push_back(field.name);
      return std::unexpected(ReadFailure{bridge::unknown_field(member.key, names), member.key_end});
    }
    // Reading stops at the duplicate, after the first value has already been handed to read_field.
    if (seen[*index]) return std::unexpected(ReadFailure{"duplicate field `" + member.key + "`", member.key_end});
    seen[*index] = true;
    if (auto ok = read_field(*index, member.value); !ok) return ok;
  }
  // Only the first missing required field in declaration order is reported, at node.end, the
  // position where the record's text ends.
  if (!shape.missing_fields_default) {
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      if (!seen[i] && shape.fields[i].required) {
        return std::unexpected(ReadFailure{bridge::missing_field(shape.fields[i].name), node.end});
      }
    }
  }
  return {};
}

ReadResult<void> read_array(const JsonNode& node, const RecordShape& shape,
                            const std::function<ReadResult<void>(std::size_t, const JsonNode&)>& read_field) {
  const auto field_count = shape.fields.size();
  // Fields are taken by position, and the loop stops at the shorter of items and fields, so
  // surplus items are never read.
  for (std::size_t i = 0; i < node.items.size() && i < field_count; ++i) {
    if (auto ok = read_field(i, node.items[i]); !ok) return ok;
  }
  // A shape named X with 3 fields given 2 items and no defaults builds the expectation "struct X
  // with 3 elements".
  if (node.items.size() < field_count && !shape.missing_fields_default) {
    const std::string expectation = "struct " + std::string(shape.name) + " with " + std::to_string(field_count) +
                                    (field_count == 1 ? " element" : " elements");
    return std::unexpected(ReadFailure{bridge::invalid_length(node.items.size(), expectation), node.end});
  }
  // Surplus items are refused even when missing_fields_default is set; the failure points at the
  // start of the first surplus item, index field_count.
  if (node.items.size() > field_count) {
    return std::unexpected(ReadFailure{"trailing characters", node.items[field_count].start});
  }
  return {};
}

}  // namespace

// Type failures point at where the refused value starts.
ReadFailure wrong_type(const JsonNode& node, std::string_view expected) {
  return {"invalid type: " + describe_found(node) + ", expected " + std::string(expected), node.start};
}

ReadResult<void> read_record(const JsonNode& node, const RecordShape& shape,
                             const std::function<ReadResult<void>(std::size_t, const JsonNode&)>& read_field) {
  if (node.kind == JsonNode::Kind::object) return read_object(node, shape, read_field);
  if (node.kind == JsonNode::Kind::array) return read_array(node, shape, read_field);
  // Strings, numbers, booleans and null are refused with the expectation "struct <name>".
  return std::unexpected(wrong_type(node, "struct " + std::string(shape.name)));
}

ReadResult<std::string> read_text(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::string) return std::unexpected(wrong_type(node, "a string"));
  return node.text;
}

ReadResult<std::optional<std::string>> read_optional_text(const JsonNode& node) {
  // Null yields none; any other non-string goes through read_text and fails naming "a string".
  if (node.kind == JsonNode::Kind::null) return std::optional<std::string>();
  auto text = read_text(node);
  if (!text) return std::unexpected(std::move(text).error());
  return std::optional<std::string>(std::move(*text));
}

ReadResult<std::int64_t> read_i64(const JsonNode& node) {
  if (node.kind == JsonNode::Kind::integer) return node.integer;
  // A number above the signed range is refused as a value, positioned at node.end, unlike
  // wrong_type's node.start; a floating number such as 5.0 is a type failure, not converted.
  if (node.kind == JsonNode::Kind::big_unsigned) {
    return std::unexpected(ReadFailure{"invalid value: integer `" + std::to_string(node.big_unsigned) + "`, expected i64", node.end});
  }
  return std::unexpected(wrong_type(node, "i64"));
}

ReadResult<bool> read_bool(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::boolean) return std::unexpected(wrong_type(node, "a boolean"));
  return node.boolean;
}

ReadResult<std::vector<std::string>> read_text_list(const JsonNode& node) {
  return read_list<std::string>(node, [](const JsonNode& item) { return read_text(item); });
}

std::string failure_text(const ReadFailure& failure) {
  return failure.message + " at line " + std::to_string(failure.at.line) + " column " + std::to_string(failure.at.column);
}

}  // namespace velno::personalization
