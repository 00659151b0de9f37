// The production board's changes of a task — its stage, its block and the block's release —
// applied inside `change_service_order`'s open transaction, and the release of blocks that the
// cancellation of a task or of an order needs first. Nothing here begins, commits or rolls
// back: a refusal answers its sentence and the caller abandons the transaction, so nothing
// written before it survives.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velno::production {

// The task's stage and block as one object: the seven production columns when the task has a
// production row, otherwise {"block_reason":null,"stage_code":null}. Reads only.
std::expected<nlohmann::json, std::string> load_task_production(sqlite3* db, std::string_view task_id);

// Releases the blocks of one task of the order, or of all its tasks when `task_id` is none, in
// task id order; answers [{production (the state before), task_id}, …] (empty when none was
// blocked). Ids are matched as text; a task of another order releases nothing.
std::expected<nlohmann::json, std::string> clear_task_blocks(sqlite3* db, std::string_view order_id,
                                                             const std::optional<std::string>& task_id);

// "task_stage", "task_block" or "task_unblock" on one task of the order, after the caller's
// envelope, version, employee and closed-order checks. Answers the event detail: `task_id`,
// `note`, `before` and `after` (each `status` and `production`). The block pauses a task in
// progress first. A payload object that gave a key twice does not decode.
std::expected<nlohmann::json, std::string> apply_production_change(sqlite3* db, std::string_view order_id,
                                                                   std::string_view action,
                                                                   const nlohmann::json& payload,
                                                                   bool payload_repeats_key,
                                                                   std::string_view employee_id,
                                                                   std::string_view employee_name);

// "Informe um motivo entre 3 e 2000 caracteres." unless the note, white space at both ends
// left aside, holds 3 to 2000 characters and no NUL.
std::expected<void, std::string> validate_production_notes(std::string_view notes);

}  // namespace velno::production
