// load_workspace: the workshop, every customer and every vehicle in one consistent reading.
#pragma once

#include <sqlite3.h>

#include <filesystem>

#include "registers/answer.hpp"

namespace velno::registers {

// Inside one deferred read transaction: the workshop row, customers by name (ASCII case
// folded) then id, vehicles newest first then id, and the schema version; plus the database
// file's path (characters the path cannot hold as Unicode become U+FFFD). Any failure answers
// the db_error_message sentence and the read transaction is rolled back. The caller must not
// hold another transaction open on the connection.
Answer load_workspace(sqlite3* db, const std::filesystem::path& database_path);

}  // namespace velno::registers
