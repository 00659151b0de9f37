// The one JSON reader: strict RFC 8259 text into a compact tree, read in one of two ways.
//
// - Requests (a command call's arguments): every object's members in ascending byte order of
//   their keys with only the last of a repeated key (the order in which records are read), and
//   arrays of integers 0..255 kept as one std::vector<uint8_t>: photos and PDF documents arrive
//   as tens of millions of such elements, which a node per element could not hold. Nothing
//   follows the value but blanks.
// - Stored texts (settings, drafts, templates, snapshots, manifests in the database or in a
//   file): members in the order written, repeated keys kept so that the record reader can
//   refuse them, and where each value starts and ends, so that every message names its line
//   and column. What follows the value is left to the reader (`trailing`), which reads the
//   value first.
//
// Refusals name the place in the JSON reader's words: "trailing characters at line 1 column 5",
// "number out of range at line 1 column 9", "recursion limit exceeded at line 1 column 129".
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velno::json {

enum class JsonKind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,  // an integer without fraction or exponent, 0 to 2^64-1
  negative_integer,  // an integer without fraction or exponent, -2^63 to -1
  floating,          // a fraction, an exponent, -0, or an integer beyond the two ranges above
  string,
  array,
  bytes,  // (requests) an array whose elements are all integers 0 to 255, the empty one included
  object,
};

enum class JsonReading : std::uint8_t { request, stored };

// Nesting deeper than this is refused while parsing ("recursion limit exceeded"), and deeper
// values are refused rather than written, so that nothing downstream walks them recursively.
inline constexpr std::size_t kMaxJsonDepth = 128;

// A place in a text: line from 1, column of the character from 1 (0 on an empty line's end).
struct TextPosition {
  std::size_t line = 0;
  std::size_t column = 0;
};

// "<message> at line <l> column <c>", or the message alone without a place.
std::string located(std::string message, std::optional<TextPosition> at);

class JsonDocument;

namespace detail {
struct JsonNode {
  JsonKind kind = JsonKind::null;
  std::uint32_t count = 0;    // string length, array or object element count
  std::uint64_t payload = 0;  // scalar bits, or an offset into one of the document's pools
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

  // Objects: members in the document's order (see the top of this file).
  std::size_t member_count() const { return node_.count; }
  std::string_view key(std::size_t index) const;
  JsonView value(std::size_t index) const;
  // The member `key` (of a repeated key, the last), if the value is an object holding it.
  std::optional<JsonView> find(std::string_view key) const;
  // Requests: whether this object gave a key more than once (only its last occurrence is kept).
  bool repeats_key() const;

  // Stored texts only (none for requests): where the value's first and last characters stand,
  // and where the closing quotation mark of member `index`'s key stands.
  std::optional<TextPosition> start() const;
  std::optional<TextPosition> end() const;
  std::optional<TextPosition> key_end(std::size_t index) const;

 private:
  friend class JsonDocument;
  static constexpr std::uint32_t kNoNode = UINT32_MAX;  // a byte list's element
  JsonView(const JsonDocument* document, detail::JsonNode node, std::uint32_t index)
      : document_(document), node_(node), index_(index) {}
  const JsonDocument* document_;
  detail::JsonNode node_;
  std::uint32_t index_;
};

class JsonDocument {
 public:
  JsonView root() const { return view(root_); }
  // Stored texts: where the first character after the value that is not a blank stands;
  // none when only blanks follow (always none for requests, which refuse such characters).
  std::optional<TextPosition> trailing() const;

 private:
  friend class JsonView;
  friend class JsonParser;
  struct Member {
    std::uint64_t key_offset;
    std::uint32_t key_length;
    std::uint32_t value;
    std::uint32_t key_end;  // stored texts: offset of the key's closing quotation mark
  };
  struct Span {
    std::uint32_t first, last;  // offsets of a value's first and last characters
  };
  JsonView view(std::uint32_t node) const { return JsonView(this, nodes_[node], node); }
  std::optional<TextPosition> position(std::uint32_t offset) const;

  std::vector<detail::JsonNode> nodes_;
  std::vector<std::uint32_t> elements_;  // node indices of array elements, each array contiguous
  std::vector<Member> members_;          // object members, each object contiguous
  std::string strings_;                  // unescaped texts of strings and keys
  // Byte lists are moved out by the record reader (take_bytes) so that a photo is never copied.
  mutable std::vector<std::vector<std::uint8_t>> byte_lists_;
  std::uint32_t root_ = 0;
  bool sorted_ = true;  // requests: members sorted by key, each key once
  std::vector<std::uint32_t> repeating_objects_;  // requests: objects that gave a key twice
  // Stored texts only: each node's span, the offsets of the line breaks, the trailing offset.
  std::vector<Span> spans_;
  std::vector<std::uint32_t> line_breaks_;
  std::optional<std::uint32_t> trailing_;
};

// Parses one JSON text strictly, as a request (the default) or as a stored text. On failure
// answers the parser's message with its place, for example "trailing characters at line 1
// column 5".
std::expected<JsonDocument, std::string> parse_json(std::string_view text,
                                                    JsonReading reading = JsonReading::request);

}  // namespace velno::json
