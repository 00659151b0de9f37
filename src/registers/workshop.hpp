// The workshop's identity: the single row of `workshop`.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string_view>

#include "db/db_error.hpp"
#include "registers/answer.hpp"
#include "registers/records.hpp"

namespace velno::registers {

// The technical text of a database whose one workshop row is gone.
inline constexpr std::string_view kWorkshopRowMissing = "linha da oficina ausente";

// Reads the row with id 1; a missing row or an engine failure is a DbError.
std::expected<Workshop, db::DbError> read_workshop(sqlite3* db);

// Writes an already validated workshop into the row (a null logo clears it) and moves
// updated_at; used by save_workshop and the personalization completion. A missing row, like
// an engine failure, is a DbError: nothing was written.
std::expected<void, db::DbError> write_workshop(sqlite3* db, const Workshop& workshop);

// Validates and normalises the record, then writes it with one statement; answers null. A
// refusal answers its sentence with the row unchanged.
Answer save_workshop(Workshop input, sqlite3* db);

}  // namespace velno::registers
