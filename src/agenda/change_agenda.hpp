// `change_agenda`: the agenda's one writing command. Creates, reschedules and edits
// appointments (`save`), moves them through their statuses (`status`), records notes in their
// history (`note`), and creates, edits, archives and restores physical units
// (`resource_save`, `resource_archive`).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "agenda/records.hpp"

namespace velno::agenda {

// One call, one transaction, through the shared change-command frame: identifiers, the
// command text capped at 20000 bytes, BEGIN IMMEDIATE, repetition by `request_id` (shared by
// the appointment and unit logs; the same text answers the target's current state with
// nothing applied), the active acting employee, the target and its version, the action, one
// event row, COMMIT. Answers the appointment row or the unit row; on any refusal everything
// is rolled back and the sentence answered.
std::expected<nlohmann::json, std::string> change_agenda(const AgendaCommand& command, sqlite3* db);

}  // namespace velno::agenda
