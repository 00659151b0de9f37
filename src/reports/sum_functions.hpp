// What the SQL functions answering sums kept with the connection share: they answer only for
// the connection state their sums were prepared for.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"

namespace velno::reports {

// The id argument of such a function whose sums were prepared when the connection's change
// counter was `prepared_changes`; none when the function has answered already: an error when
// the connection wrote since (the statement fails rather than reading stale sums), 0 for an
// argument that is not a text (no record has such an id).
std::optional<std::string_view> prepared_id_argument(sqlite3_context* context, sqlite3_value** arguments,
                                                     std::int64_t prepared_changes);

// Where a value kept with the connection that reads only some tables stands: when it was read and
// for which connection state its functions answer.
struct KeptFromTables {
  db::TablesGeneration generation;     // the tables' when read; never equal to a real one when not kept
  std::int64_t prepared_changes = -1;  // the connection's change counter at the last preparation
  bool registered = false;             // its functions exist on the connection
};

// Prepares such a value for the caller's statements: its functions registered once
// (`register_functions`), the value read again (`read`) when one of `tables` changed or inside a
// writing transaction (what it reads then serves its statements and is read again after it).
// Its functions refuse until this succeeds. Reads only; the sentence of the first failure.
template <class Register, class Read>
std::expected<void, std::string> prepare_kept_from_tables(sqlite3* db, KeptFromTables& kept,
                                                          std::span<const std::string> tables,
                                                          Register register_functions, Read read) {
  if (!kept.registered) {
    TRY(register_functions());
    kept.registered = true;
  }
  const bool writing = db::in_write_transaction(db);
  const auto now = TRY(db::tables_generation(db, tables));
  kept.prepared_changes = -1;
  if (writing || kept.generation != now) {
    TRY(read());
    kept.generation = writing ? db::TablesGeneration{} : now;
  }
  kept.prepared_changes = sqlite3_total_changes64(db);
  return {};
}

}  // namespace velno::reports
