// Unicode text services the register rules need beside common/text.hpp: the full lower-case
// mapping and a White_Space test. Inputs are UTF-8 as decoded from JSON.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace velno::registers {

// Answered when the Unicode library cannot convert a text (it runs out of memory): the call
// stores nothing rather than an emptied or half-converted value.
inline constexpr auto kTextConversionFailed = "Não foi possível processar o texto informado. Tente novamente.";

// The full Unicode lower-case mapping of the whole text (it may lengthen the text), or
// kTextConversionFailed.
std::expected<std::string, std::string> to_lower_case(std::string_view text);

// True when any character of the text has the White_Space property.
bool contains_white_space(std::string_view text);

}  // namespace velno::registers
