// Small readers of JSON values shared by the areas.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velno::json {

// The text of member `key` of `value` when it exists and is a JSON string; the empty text in
// every other case (missing, null, number, boolean, array, object, `value` not an object).
std::string json_str_field(const nlohmann::json& value, std::string_view key);
std::string json_str_field(const nlohmann::ordered_json& value, std::string_view key);

// Member `key` of `value` as a signed 64-bit integer: a JSON integer within that range, or a
// string of decimal digits with an optional "+" or "-" that fits it; 0 in every other case.
std::int64_t json_i64_field(const nlohmann::json& value, std::string_view key);

}  // namespace velno::json
