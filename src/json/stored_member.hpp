// One member of a stored JSON text found without parsing the whole text: the text is followed
// only as far as the member, every other value skipped. Meant for columns the schema keeps
// valid JSON, read for a few members on every row of a large table.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace velno::json {

struct StoredMember {
  enum class Lookup { found, missing, unsure };
  Lookup lookup = Lookup::unsure;
  std::string_view value;  // the member's JSON text when found
};

// The member at `path` (keys from the root object down) of `text`, as SQLite's json_extract
// finds it in valid JSON: the first member of each key. Missing when an object on the path lacks
// the key; unsure for anything this scan does not follow (a key written with escapes, a value on
// the path that is not an object, text that is not strict JSON up to the member), where the
// caller asks SQLite instead. Objects and arrays off the path are passed by their brackets and
// strings alone: `text` must be valid JSON, as the schema checks the stored columns to be.
StoredMember find_stored_member(std::string_view text, std::initializer_list<std::string_view> path);

// Members `keys` of the root object of `text` found in one pass, as above: `found[i]` for
// `keys[i]` (the spans are of one size).
void find_stored_members(std::string_view text, std::span<const std::string_view> keys, std::span<StoredMember> found);

// The member as SQLite writes the value json_extract gives (json_quote, or a json_object
// member), when that is the member's own text: a string without escapes, an integer of at most
// 18 digits, or null (also for a missing member). Nothing in every other case.
std::optional<std::string_view> plain_sql_json(const StoredMember& member);

// Whether SQLite writes `text` as a JSON string by quoting it alone: no quote, backslash or
// control character in it.
bool quotes_alone(std::string_view text);

}  // namespace velno::json
