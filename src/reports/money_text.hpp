// Exact 128-bit figures read back from their decimal texts (as velno_sum128 writes them).
#pragma once

#include <optional>
#include <string_view>

#include "db/sql_functions.hpp"

namespace velno::reports {

// An optional sign, then one or more decimal digits and nothing else, within the signed 128-bit
// range; none for any other text.
std::optional<db::Int128> parse_i128_text(std::string_view text);

}  // namespace velno::reports
