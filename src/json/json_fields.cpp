// Small readers of JSON values shared by the areas.
#include "json/json_fields.hpp"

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

}  // namespace velno::json
