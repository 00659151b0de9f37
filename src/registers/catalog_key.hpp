// The normalised key under which vehicle catalogue names are matched.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velno::registers {

// NFKD, combining marks dropped, each character lower-cased by the full mapping, and only
// alphabetic or numeric characters kept: "Citroën" -> "citroen", "T-Cross" -> "tcross".
// The page computes the same key; tests/fixtures/catalog_keys.json holds shared cases.
// A failure of the Unicode library answers kTextConversionFailed.
std::expected<std::string, std::string> catalog_key(std::string_view name);

}  // namespace velno::registers
