// The parsed arguments of one command call: a compact JSON tree shaped for the bridge's reading rules.
//
// Why not a general JSON library: photos and PDF documents arrive as JSON arrays with one
// integer per byte (tens of millions of elements). This tree keeps such an array as one
// std::vector<uint8_t> instead of a node per element, and it already holds every object's
// members in ascending byte order of their keys with only the last of a repeated key, which
// is the order in which records are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velno::bridge {

enum class JsonKind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,  // an integer without fraction or exponent, 0 to 2^64-1
  negative_integer,  // an integer without fraction or exponent, -2^63 to -1
  floating,          // a fraction, an exponent, -0, or an integer beyond the two ranges above
  string,
  array,
  bytes,  // an array whose elements are all integers 0 to 255 (the empty array included)
  object,
};

// Nesting deeper than this is refused while parsing ("recursion limit exceeded").
inline constexpr std::size_t kMaxJsonDepth = 128;

class JsonDocument;

namespace detail {
struct JsonNode {
  JsonKind kind = JsonKind::null;
  std::uint32_t count = 0;     // string length, array or object element count
  std::uint64_t payload = 0;   // scalar bits, or an offset into one of the document's pools
};
}  // namespace detail

// A value inside a JsonDocument. Cheap to copy; valid while the document lives.
class JsonView {
 public:
  JsonKind kind() const { return node_.kind; }
  bool is_null() const { return node_.kind == JsonKind::null; }
  bool is_sequence() const { return node_.kind == JsonKind::array || node_.kind == JsonKind::bytes; }

  bool as_bool() const;
  std::uint64_t as_unsigned() const;
  std::int64_t as_negative() const;
  double as_double() const;
  std::string_view as_string() const;

  // Arrays and byte lists: element count and elements in order.
  std::size_t size() const;
  JsonView element(std::size_t index) const;
  // Byte lists only: the bytes, and a move of them out of the document.
  const std::vector<std::uint8_t>& bytes() const;
  std::vector<std::uint8_t> take_bytes() const;

  // Objects: members in ascending byte order of their keys, each key once.
  std::size_t member_count() const { return node_.count; }
  std::string_view key(std::size_t index) const;
  JsonView value(std::size_t index) const;
  std::optional<JsonView> find(std::string_view key) const;

 private:
  friend class JsonDocument;
  JsonView(const JsonDocument* document, detail::JsonNode node) : document_(document), node_(node) {}
  const JsonDocument* document_;
  detail::JsonNode node_;
};

class JsonDocument {
 public:
  JsonView root() const { return view(root_); }

 private:
  friend class JsonView;
  friend class JsonParser;
  struct Member {
    std::uint64_t key_offset;
    std::uint32_t key_length;
    std::uint32_t value;
  };
  JsonView view(std::uint32_t node) const { return JsonView(this, nodes_[node]); }

  std::vector<detail::JsonNode> nodes_;
  std::vector<std::uint32_t> elements_;  // node indices of array elements, each array contiguous
  std::vector<Member> members_;          // object members, each object contiguous and sorted
  std::string strings_;                  // unescaped texts of strings and keys
  // Byte lists are moved out by the record reader (take_bytes) so that a photo is never copied.
  mutable std::vector<std::vector<std::uint8_t>> byte_lists_;
  std::uint32_t root_ = 0;
};

// Parses one JSON text strictly (RFC 8259). On failure answers the parser's message in the
// JSON reader's words, for example "trailing characters at line 1 column 5",
// "number out of range at line 1 column 9" or "recursion limit exceeded at line 1 column 129".
std::expected<JsonDocument, std::string> parse_json(std::string_view text);

}  // namespace velno::bridge
