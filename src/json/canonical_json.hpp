// Canonical compact JSON: the one byte-exact spelling of a JSON value that the change
// commands store, cap and compare, so that two sends of the same operation give equal bytes.
//
// Rules: no white space outside strings; object members in ascending byte order of their
// keys; arrays in order; strings escaped only where JSON requires it (quote, backslash,
// \b \f \n \r \t, other controls as \u00xx in lower case; "/", U+2028 and every non-ASCII
// character written as its own UTF-8 bytes); integers in decimal; other numbers in the
// shortest digits that read back to the same double, plain between 1e-5 and 1e16 (always
// with a fraction digit, "1.0") and in exponent notation outside ("1e16", "2.5e-7").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "json/json_document.hpp"
#include "json/json_text.hpp"

namespace velno::json {

// Appends a double in the canonical number form; a non-finite value is written as null.
void append_json_double(std::string& out, double value);

// Appends `value` canonically without recursion. Answers false (and leaves `out` partly
// written) when the value nests deeper than `max_depth` containers or holds a string or key
// that is not valid UTF-8; a binary value is refused as well.
bool append_canonical_json(std::string& out, const nlohmann::json& value,
                           std::size_t max_depth = kMaxJsonDepth);

}  // namespace velno::json
