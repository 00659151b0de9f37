// The production records as the shared record reader reads them.
#include "production/records.hpp"

#include "json/reader_messages.hpp"

namespace velno::production {
namespace {

using json::JsonKind;
using json::JsonView;
using json::ReadResult;

// An unsigned integer, named "usize" in the messages.
ReadResult read_usize(JsonView value, std::uint64_t& out) {
  // An unsigned integer is copied out. A negative integer gets the integer-value message rather
  // than the type message, so -3 reads as a wrong integer and not as a wrong kind of value. Every
  // other kind, such as a string, a float or null, gets the type message.
  switch (value.kind()) {
    case JsonKind::unsigned_integer:
      out = value.as_unsigned();
      return {};
    case JsonKind::negative_integer: return std::unexpected(json::invalid_integer_value(value, "usize"));
    default: return std::unexpected(json::invalid_type(value, "usize"));
  }
}

// An object of column keys to unsigned offsets.
ReadResult read_offsets(JsonView value, std::map<std::string, std::uint64_t>& out) {
  // Any value that is not an object is refused before its members are read.
  if (value.kind() != JsonKind::object) return std::unexpected(json::invalid_type(value, "a map"));
  // The members are gathered into a local map, and that map is moved into `out` only after every
  // member has read. A member that fails returns at TRY and leaves `out` as it was.
  std::map<std::string, std::uint64_t> offsets;
  for (std::size_t i = 0; i < value.member_count(); ++i) {
    std::uint64_t offset = 0;
    TRY(read_usize(value.value(i), offset));
    // When the view yields the same key twice, operator[] keeps the later offset: "a":1 followed
    // by "a":2 leaves 2.
    offsets[std::string(value.key(i))] = offset;
  }
  out = std::move(offsets);
  return {};
}

}  // namespace

// The spec is built once, on the first call, as a function-local static. Every field has
// or_default, so an empty object reads as a BoardInput of defaults. Unknown keys are refused. The
// two unsigned fields go through read_usize, so a negative or non-integer value gets the "usize"
// messages.
const json::RecordSpec<BoardInput>& BoardInput::spec() {
  using Self = BoardInput;
  static const json::RecordSpec<Self> spec{"BoardInput", json::UnknownKeys::refuse, {
      json::field("view", &Self::view).or_default(),
      json::field("columns", &Self::columns).or_default(),
      json::field("query", &Self::query).or_default(),
      json::field("order_employee", &Self::order_employee).or_default(),
      json::field("task_employee", &Self::task_employee).or_default(),
      json::field("specialty", &Self::specialty).or_default(),
      json::field("stage", &Self::stage).or_default(),
      json::field("priority", &Self::priority).or_default(),
      json::field("blocked", &Self::blocked).or_default(),
      json::field("due", &Self::due).or_default(),
      json::field("column_offsets", &Self::column_offsets, json::ValueReader<std::map<std::string, std::uint64_t>>(read_offsets)).or_default(),
      json::field("status", &Self::status).or_default(),
      json::field("from", &Self::from).or_default(),
      json::field("until", &Self::until).or_default(),
      json::field("today", &Self::today).or_default(),
      json::field("include_terminal", &Self::include_terminal).or_default(),
      json::field("limit_per_column", &Self::limit_per_column, json::ValueReader<std::uint64_t>(read_usize)).or_default(),
  }};
  return spec;
}

// `task_id` is the only field without or_default, so it is the only key that must be given.
const json::RecordSpec<ProductionChange>& ProductionChange::spec() {
  using Self = ProductionChange;
  static const json::RecordSpec<Self> spec{"ProductionChange", json::UnknownKeys::refuse, {
      json::field("task_id", &Self::task_id),
      json::field("stage_code", &Self::stage_code).or_default(),
      json::field("reason", &Self::reason).or_default(),
      json::field("notes", &Self::notes).or_default(),
      json::field("material_id", &Self::material_id).or_default(),
  }};
  return spec;
}

}  // namespace velno::production
