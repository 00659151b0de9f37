// Records declared once and read by one shared reader: a command's `input` (the bridge) and
// the JSON texts the areas store (settings, drafts, templates, snapshots, manifests, plans).
//
// A record is a plain struct with a static `spec()` naming its type, its fields in declaration
// order and what it does with undeclared keys. The field's C++ type decides how its JSON value
// is read:
//
//   std::string                 text (a JSON string, taken unchanged)
//   bool                        true or false
//   std::int32_t, std::int64_t… an integer without fraction or exponent within the type's range
//   std::vector<std::uint8_t>   a byte list: an array of integers 0..255, kept compact
//   std::vector<X>              a list of X (texts, records, …)
//   a record type               a nested record (object or array form)
//   nlohmann::json              any JSON value, objects with their keys in ascending order
//   std::optional<X>            X, or null, or (object form) the key left out
//
// Example, next to the command that takes it:
//
//   struct ArchiveInput {
//     std::string id;
//     bool archived = false;
//     static const json::RecordSpec<ArchiveInput>& spec();  // defined in the area's records.cpp:
//   };
//   const json::RecordSpec<ArchiveInput>& ArchiveInput::spec() {
//     static const json::RecordSpec<ArchiveInput> spec{"ArchiveInput", json::UnknownKeys::refuse, {
//         json::field("id", &ArchiveInput::id),
//         json::field("archived", &ArchiveInput::archived),
//     }};
//     return spec;
//   }
//
// `json::field(...).or_default()` gives a field a default used both when an object leaves its
// key out and when an array ends before it (`json::field_with_default` names another value
// than the member's value-initialised one); `json::field(name, member, reader)` reads a field
// with a reader of the caller's own (a ValueReader answering the reader's message on failure).
//
// The same declaration reads both kinds of document (json_document.hpp). Read from a stored
// text, a record also refuses a repeated key ("duplicate field `k`"), names array elements
// beyond its fields "trailing characters" (a request: "invalid length N, expected fewer
// elements in array"), and every message ends with its line and column:
//
//   auto settings = json::read_stored_text<Settings>(row.text(3));
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/expected.hpp"
#include "json/json_document.hpp"
#include "json/reader_messages.hpp"

namespace velno::json {

// Success, or the reader's message ("missing field `name`", "invalid type: …").
using ReadResult = std::expected<void, std::string>;

template <class V>
using ValueReader = std::function<ReadResult(JsonView, V&)>;

enum class UnknownKeys : std::uint8_t { refuse, ignore };

template <class T>
class RecordSpec;

template <class T>
concept InputRecord = requires {
  { T::spec() } -> std::same_as<const RecordSpec<T>&>;
};

template <class T>
concept ReaderInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

// The reader's short name of an integer kind, used as the expectation in its messages.
template <ReaderInteger I>
constexpr std::string_view integer_kind_name() {
  constexpr bool is_signed = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1: return is_signed ? "i8" : "u8";
    case 2: return is_signed ? "i16" : "u16";
    case 4: return is_signed ? "i32" : "u32";
    default: return is_signed ? "i64" : "u64";
  }
}

// ---- reading one value into a C++ value, by the target's type -------------

ReadResult read_value(JsonView value, std::string& out);
ReadResult read_value(JsonView value, bool& out);
ReadResult read_value(JsonView value, std::vector<std::uint8_t>& out);
ReadResult read_value(JsonView value, nlohmann::json& out);
template <ReaderInteger I>
ReadResult read_value(JsonView value, I& out);
template <class X>
ReadResult read_value(JsonView value, std::optional<X>& out);
template <class X>
  requires(!std::same_as<X, std::uint8_t>)
ReadResult read_value(JsonView value, std::vector<X>& out);
template <InputRecord R>
ReadResult read_value(JsonView value, R& out);

// Any JSON value as nlohmann::json (objects keep ascending key order, a repeated key its last).
nlohmann::json to_nlohmann(JsonView value);

// "duplicate field `<key>`" at the key's place.
std::string duplicate_field(std::string_view key, std::optional<TextPosition> key_end);
// An array longer than the record's `fields`: "trailing characters" at the first extra element
// of a stored text, "invalid length <n>, expected fewer elements in array" in a request.
std::string too_many_elements(JsonView array, std::size_t fields);

template <ReaderInteger I>
ReadResult read_value(JsonView value, I& out) {
  constexpr auto kind = integer_kind_name<I>();
  switch (value.kind()) {
    case JsonKind::unsigned_integer:
      if (value.as_unsigned() > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return std::unexpected(invalid_integer_value(value, kind));
      }
      out = static_cast<I>(value.as_unsigned());
      return {};
    case JsonKind::negative_integer:
      if constexpr (std::is_signed_v<I>) {
        if (value.as_negative() >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          out = static_cast<I>(value.as_negative());
          return {};
        }
      }
      return std::unexpected(invalid_integer_value(value, kind));
    default:
      return std::unexpected(invalid_type(value, kind));
  }
}

template <class X>
ReadResult read_value(JsonView value, std::optional<X>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  X inner{};
  if (auto read = read_value(value, inner); !read) return read;
  out = std::move(inner);
  return {};
}

template <class X>
  requires(!std::same_as<X, std::uint8_t>)
ReadResult read_value(JsonView value, std::vector<X>& out) {
  if (!value.is_sequence()) return std::unexpected(invalid_type(value, "a sequence"));
  const std::size_t size = value.size();
  std::vector<X> items;
  items.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    X item{};
    TRY(read_value(value.element(i), item));
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

template <InputRecord R>
ReadResult read_value(JsonView value, R& out) {
  out = TRY(R::spec().read(value));
  return {};
}

// ---- fields and records ------------------------------------------------------

enum class Presence : std::uint8_t {
  required,   // object: "missing field" when absent; array: needs its element
  optional,   // object: none when absent; array: needs its element (null for none)
  defaulted,  // object and array: the default when absent
};

template <class T>
class Field {
 public:
  Field(std::string_view name, Presence presence, std::function<ReadResult(T&, JsonView)> read,
        std::function<void(T&)> reset)
      : name_(name), presence_(presence), read_(std::move(read)), reset_(std::move(reset)) {}

  // The field takes its member's value-initialised value when left out, in both forms.
  Field or_default() && {
    presence_ = Presence::defaulted;
    return std::move(*this);
  }
  std::string_view name() const { return name_; }
  Presence presence() const { return presence_; }
  ReadResult read(T& record, JsonView value) const { return read_(record, value); }
  void reset(T& record) const { reset_(record); }

 private:
  std::string_view name_;
  Presence presence_;
  std::function<ReadResult(T&, JsonView)> read_;
  std::function<void(T&)> reset_;
};

template <class M>
inline constexpr bool kIsOptional = false;
template <class X>
inline constexpr bool kIsOptional<std::optional<X>> = true;

// A field read by its member's type (see the table at the top of this file).
template <class T, class M>
Field<T> field(std::string_view name, M T::*member) {
  return Field<T>(
      name, kIsOptional<M> ? Presence::optional : Presence::required,
      [member](T& record, JsonView value) { return read_value(value, record.*member); },
      [member](T& record) { record.*member = M{}; });
}

// A field read by the caller's own reader.
template <class T, class M>
Field<T> field(std::string_view name, M T::*member, ValueReader<M> reader) {
  return Field<T>(
      name, kIsOptional<M> ? Presence::optional : Presence::required,
      [member, reader = std::move(reader)](T& record, JsonView value) { return reader(value, record.*member); },
      [member](T& record) { record.*member = M{}; });
}

// A field whose default, when left out, is `value` rather than the value-initialised member.
template <class T, class M, class V>
Field<T> field_with_default(std::string_view name, M T::*member, V value) {
  return Field<T>(
      name, Presence::defaulted,
      [member](T& record, JsonView json) { return read_value(json, record.*member); },
      [member, value = M(std::move(value))](T& record) { record.*member = value; });
}

// The declaration of one input record: its name ("struct <name>" in messages), its fields in
// declaration order (the order of the array form and of missing-field checks) and what it does
// with keys it does not declare.
template <class T>
class RecordSpec {
 public:
  RecordSpec(std::string_view name, UnknownKeys unknown_keys, std::vector<Field<T>> fields)
      : expectation_("struct " + std::string(name)), unknown_keys_(unknown_keys), fields_(std::move(fields)) {
    for (const auto& f : fields_) names_.push_back(f.name());
    length_expectation_ = expectation_ + " with " + std::to_string(fields_.size()) +
                          (fields_.size() == 1 ? " element" : " elements");
  }

  // "struct <name>"
  const std::string& expectation() const { return expectation_; }

  // Reads a whole record from an object or an array; the first failure ends the reading.
  std::expected<T, std::string> read(JsonView value) const {
    T record{};
    ReadResult result = value.kind() == JsonKind::object ? read_object(value, record)
                        : value.is_sequence()            ? read_array(value, record)
                                                         : std::unexpected(invalid_type(value, expectation_));
    if (!result) return std::unexpected(std::move(result.error()));
    return record;
  }

 private:
  // Members in the document's order; the first failure ends the reading.
  ReadResult read_object(JsonView object, T& record) const {
    std::vector<bool> seen(fields_.size(), false);
    const std::size_t count = object.member_count();
    for (std::size_t m = 0; m < count; ++m) {
      const std::string_view key = object.key(m);
      std::size_t index = 0;
      while (index < fields_.size() && fields_[index].name() != key) ++index;
      if (index == fields_.size()) {
        if (unknown_keys_ == UnknownKeys::refuse) {
          return std::unexpected(located(unknown_field(key, names_), object.key_end(m)));
        }
        continue;
      }
      if (seen[index]) return std::unexpected(duplicate_field(key, object.key_end(m)));  // stored texts only
      if (auto read = fields_[index].read(record, object.value(m)); !read) return read;
      seen[index] = true;
    }
    for (std::size_t index = 0; index < fields_.size(); ++index) {
      if (seen[index]) continue;
      if (fields_[index].presence() == Presence::required) {
        return std::unexpected(located(missing_field(fields_[index].name()), object.end()));
      }
      fields_[index].reset(record);
    }
    return {};
  }

  ReadResult read_array(JsonView array, T& record) const {
    const std::size_t length = array.size();
    for (std::size_t index = 0; index < fields_.size(); ++index) {
      if (index < length) {
        if (auto read = fields_[index].read(record, array.element(index)); !read) return read;
      } else if (fields_[index].presence() == Presence::defaulted) {
        fields_[index].reset(record);
      } else {
        return std::unexpected(located(invalid_length(index, length_expectation_), array.end()));
      }
    }
    if (length > fields_.size()) return std::unexpected(too_many_elements(array, fields_.size()));
    return {};
  }

  std::string expectation_;
  std::string length_expectation_;
  UnknownKeys unknown_keys_;
  std::vector<Field<T>> fields_;
  std::vector<std::string_view> names_;
};

// Reads a stored text as T (a record, a list, a text …): the value first, then nothing but
// blanks may follow ("trailing characters"). Messages end with " at line L column C".
template <class T>
std::expected<T, std::string> read_stored_text(std::string_view text) {
  const auto document = TRY(parse_json(text, JsonReading::stored));
  T value{};
  TRY(read_value(document.root(), value));
  if (const auto trailing = document.trailing()) return std::unexpected(located("trailing characters", trailing));
  return value;
}

}  // namespace velno::json
