// Unicode text services the register rules need: White_Space trimming, counting scalar
// values and the full lower-case mapping. Inputs are UTF-8 as decoded from JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velno::registers {

// The text without leading and trailing characters of the Unicode White_Space property.
std::string_view trim_white_space(std::string_view text);

// Number of Unicode scalar values (not bytes) in a UTF-8 text.
std::size_t count_characters(std::string_view text);

// The full Unicode lower-case mapping of the whole text (it may lengthen the text).
std::string to_lower_case(std::string_view text);

// True when any character of the text has the White_Space property.
bool contains_white_space(std::string_view text);

}  // namespace velno::registers
