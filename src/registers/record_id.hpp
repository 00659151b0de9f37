// Identifier form check used by the register rules.
#pragma once

#include <string_view>

namespace velno::registers {

// True when the text is a UUID in one of its four standard text forms (bare, hyphenated,
// braced, URN), hex digits in either case. Nothing is converted.
bool is_record_id(std::string_view text);

}  // namespace velno::registers
