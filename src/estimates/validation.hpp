// The rules of an estimate revision that need no database: identifiers, dates, text lengths,
// the items' own rules and, last, the totals.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "estimates/records.hpp"

namespace velno::estimates {

inline constexpr auto kTextInvalid = "Texto excede o limite ou contém caracteres inválidos.";

// Accepted unless `text` holds more than `limit` characters (Unicode scalar values) or a
// U+0000 anywhere: "Texto excede o limite ou contém caracteres inválidos.".
std::expected<void, std::string> check_estimate_text(std::string_view text, std::size_t limit);

// The checks `save_estimate` runs before it opens a transaction; the first failure is the
// answer. Replaces each item's description by its trimmed text and changes nothing else.
// Ends by computing the totals once (their refusal is the answer; the totals are dropped).
std::expected<void, std::string> validate_estimate_input(EstimateInput& input);

}  // namespace velno::estimates
