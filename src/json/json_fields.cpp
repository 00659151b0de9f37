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
  if (member->is_number_integer() && !member->is_number_unsigned()) return member->get<std::int64_t>();
  if (member->is_number_unsigned()) {
    const auto number = member->get<std::uint64_t>();
    return number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(number)
               : 0;
  }
  if (!member->is_string()) return 0;
  std::string_view text = member->get_ref<const std::string&>();
  const bool plus = text.starts_with('+');  // from_chars reads "-" only
  if (plus) text.remove_prefix(1);
  const std::size_t first_digit = !plus && text.starts_with('-') ? 1 : 0;
  if (text.size() <= first_digit || text[first_digit] < '0' || text[first_digit] > '9') return 0;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return number;
}

}  // namespace velno::json
