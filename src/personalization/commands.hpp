// load_personalization and save_personalization over the single app_personalization row.
#pragma once

#include <sqlite3.h>

#include <expected>

#include "db/db_error.hpp"
#include "personalization/records.hpp"
#include "registers/answer.hpp"

namespace velno::personalization {

using registers::Answer;

// The row with its stored settings and draft read back, and the workshop's specialties. A
// stored text that does not read fails the whole reading (a conversion failure of that column).
std::expected<PersonalizationState, db::DbError> read_personalization(sqlite3* db);

// The PersonalizationState as JSON, or the db_error_message sentence. Reads only.
Answer load_personalization(sqlite3* db);

// Checks step, action, draft presence and the draft rules before touching the database, then
// in one BEGIN IMMEDIATE transaction checks the version and records a draft or defer, or
// completes (workshop, specialties and settings together). Answers the state read after the
// commit. Every refusal and failure before the commit leaves everything as it was.
Answer save_personalization(PersonalizationInput input, sqlite3* db);

}  // namespace velno::personalization
