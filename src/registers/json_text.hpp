// Writing JSON text directly, for answers too large to build as a tree first (the workspace).
// The output matches nlohmann's compact dump: quotation mark, backslash and control characters
// escaped, everything else as UTF-8, ill-formed UTF-8 replaced by U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velno::registers {

void append_json_string(std::string& out, std::string_view text);
void append_json_integer(std::string& out, std::int64_t value);

}  // namespace velno::registers
