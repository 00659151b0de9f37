// Record identifiers: validation of received UUID texts and making of new version-4 ones.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velno {

inline constexpr auto kInvalidRecordId = "Identificador inválido.";

// Accepts a UUID in one of its four text forms (32 bare hex digits, hyphenated 8-4-4-4-12,
// the hyphenated form in braces, or "urn:uuid:" in any case before it), hex digits in
// either case; version and variant bits are not examined. Nothing is trimmed or converted:
// the caller keeps the text as received. Otherwise answers "Identificador inválido.".
std::expected<void, std::string> parse_record_id(std::string_view text);

// A new random (version 4) identifier, hyphenated in lower case (36 characters), from the
// operating system's cryptographic random source. If that source fails the process ends:
// without randomness no identifier can safely be made.
std::string new_record_id();

}  // namespace velno
