// Small readers of JSON values shared by the areas.
#include "json/json_fields.hpp"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

namespace velno::json {
namespace {

template <typename Json>
std::string string_member(const Json& value, std::string_view key) {
  if (!value.is_object()) return {};
  const auto member = value.find(key);
  if (member == value.end() || !member->is_string()) return {};
  return member->template get<std::string>();
}

// A decimal text with an optional sign that fits 64 signed bits.
std::int64_t decimal_text(std::string_view text) {
  // A leading "+" is stripped by hand because std::from_chars accepts only "-"; a second sign
  // after it, as in "+-5", answers 0 rather than -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return 0;  // one sign only
  }
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Empty text, a value beyond 64 signed bits, or anything left over after the digits (for example
  // "12abc") answers 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return number;
}

}  // namespace

std::string json_str_field(const nlohmann::json& value, std::string_view key) {
  return string_member(value, key);
}

std::string json_str_field(const nlohmann::ordered_json& value, std::string_view key) {
  return string_member(value, key);
}

std::int64_t json_i64_field(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return 0;
  const auto member = value.find(key);
  if (member == value.end()) return 0;
  if (member->is_number_integer()) {
    // An unsigned integer above 2^63-1, such as 2^63, does not fit 64 signed bits, so it answers 0
    // instead of being read as int64_t.
    if (member->is_number_unsigned() &&
        member->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return 0;
    }
    return member->get<std::int64_t>();
  }
  // A string member goes through decimal_text, so "-42" and "+42" give -42 and 42.
  if (member->is_string()) return decimal_text(member->get_ref<const std::string&>());
  return 0;
}

}  // namespace velno::json
