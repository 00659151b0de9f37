// Small readers of JSON values shared by the areas.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velno::json {

// The text of member `key` of `value` when it exists and is a JSON string; the empty text in
// every other case (missing, null, number, boolean, array, object, `value` not an object).
std::string json_str_field(const nlohmann::json& value, std::string_view key);
std::string json_str_field(const nlohmann::ordered_json& value, std::string_view key);

}  // namespace velno::json
