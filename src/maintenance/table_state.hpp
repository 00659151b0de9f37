// Database state fingerprints: a table's columns, row count and SHA-256 over its rows encoded
// by storage class, and the comparison of a copy with the table states recorded for a backup.
// The digest input is fixed byte for byte: other builds recompute stored digests.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

inline constexpr auto kColumnNotPreserved = "Uma coluna original não foi preservada na restauração.";

// Each name as a quoted SQL identifier: "a""b" for a"b.
std::vector<std::string> quote_sql_identifiers(const std::vector<std::string>& names);

// The row line of the current row of `statement` (its columns in order), appended to `out`:
// "[" values "," separated "]" with null, integers, {"real_bits":N}, {"text":S}, {"blob":"hex"}.
// False when a text is not valid UTF-8.
bool append_row_line(std::string& out, sqlite3_stmt* statement);

// The TableState of `table` over `known_columns` (in that order, each required to exist) or,
// without them, over all its columns in declared order. Reads only; two statements. Sentences:
// "Uma coluna original não foi preservada na restauração.", "Tabela sem colunas conhecidas no
// backup.", "Texto SQLite inválido.", or the SQLite failure.
std::expected<TableState, std::string> table_state(sqlite3* connection, std::string_view table,
                                                   const std::optional<std::vector<std::string>>& known_columns = {});

// Compares every recorded table but `app_maintenance` (over its recorded columns) with the
// database: "A tabela <name> não foi preservada na cópia de restauração." at the first that
// differs, in name order; the table_state sentences pass unchanged.
std::expected<void, std::string> compare_table_states(sqlite3* connection, const SqlState& recorded);

}  // namespace velno::maintenance
