// The workshop's specialties: the set of specialty codes it declares.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "db/db_error.hpp"
#include "registers/answer.hpp"
#include "registers/records.hpp"

namespace velno::registers {

inline constexpr auto kInvalidSpecialty = "Especialidade inválida.";

// The stored codes in code (byte) order; an engine failure is its DbError.
std::expected<std::vector<std::string>, db::DbError> read_specialties(sqlite3* db);

// Replaces the set inside the caller's transaction: deletes every row, then inserts the
// codes in the order given, a repeat inserting nothing. A failure answers its DbError with
// the set half replaced: the caller's rollback restores it.
std::expected<void, db::DbError> replace_specialties(sqlite3* db, std::span<const std::string> codes);

// The stored codes as a JSON array, or the db_error_message sentence.
Answer load_specialties(sqlite3* db);

// At most ten entries, each one of the ten codes exactly ("Especialidade inválida." before
// any transaction), then the whole set replaced in one write transaction; answers null.
Answer save_specialties(const SpecialtiesInput& input, sqlite3* db);

}  // namespace velno::registers
