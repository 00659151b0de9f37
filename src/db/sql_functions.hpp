// Connection functions: accent- and case-insensitive search folding (velno_search) and the
// 128-bit sum aggregate (velno_sum128), with their C++ companions.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velno::db {

__extension__ typedef __int128 Int128;

// Hardens the connection (harden_connection), then registers velno_search and velno_sum128,
// one argument each, UTF-8, deterministic and innocuous. The first failing step ends the call
// with its db_error_message sentence; functions registered before it stay registered.
std::expected<void, std::string> register_sql_functions(sqlite3* connection);

// Canonical decomposition (NFD), every Mark (Mn, Mc, Me) dropped, then the default full
// lower-case mapping: "Ação" → "acao", "Orçamento Nº 12" → "orcamento nº 12". White space is
// kept as it is. Ill-formed UTF-8 becomes U+FFFD. Throws std::bad_alloc when the Unicode
// library cannot convert (a command body that throws answers its failure sentence).
std::string normalize_search_text(std::string_view text);

// The LIKE pattern (for "velno_search(column) LIKE ?1 ESCAPE '\'") of a user's search text:
// trimmed of Unicode white space, folded, "\", "%" and "_" escaped with "\", "%" at both ends.
// A blank search gives "%%", which matches everything.
std::string like_pattern(std::string_view search);

// Decimal digits of `value`, with "-" when negative.
std::string i128_to_string(Int128 value);

// A JSON integer when |value| ≤ 2^53 − 1 (exact in a double), else its decimal string.
nlohmann::json i128_to_json(Int128 value);

// For each named member holding a JSON integer that fits in 64 signed bits, replaces it by
// i128_to_json of it; other members (missing, not integers, above 2^63 − 1) stay unchanged.
void i128_fields_to_json(nlohmann::json& object, std::initializer_list<std::string_view> names);
void i128_fields_to_json(nlohmann::ordered_json& object, std::initializer_list<std::string_view> names);

}  // namespace velno::db
