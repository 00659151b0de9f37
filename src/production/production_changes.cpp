// Stage moves, blocks and releases of the production board.
#include "production/production_changes.hpp"

#include <vector>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "service_orders/json_writer.hpp"
#include "production/production_codes.hpp"
#include "production/records.hpp"
#include "service_orders/records.hpp"
#include "service_orders/status_rules.hpp"

namespace velno::production {
namespace {

using db::Statement;
using Json = nlohmann::json;

// Answered both when the payload does not decode and when it gave a key twice, so the two cases
// cannot be told apart.
constexpr auto kInvalidProductionPayload = "Campos inválidos de produção.";
constexpr auto kNotesOutOfBounds = "Informe um motivo entre 3 e 2000 caracteres.";
// Answered for any failure of the block's write, whatever the engine's reason.
constexpr auto kInvalidBlock = "Bloqueio inválido: confira se o material pertence à mesma OS.";


// The state from load_task_production always holds `block_reason`, null when the task has no
// production row, so a task without one counts as unblocked.
bool is_blocked(const Json& state) { return !state["block_reason"].is_null(); }

// A stage move takes no block fields. A missing `stage_code` means clearing the stage, so the
// target is JSON null.
std::expected<void, std::string> move_stage(sqlite3* db, const ProductionChange& change, const Json& state) {
  if (change.reason || change.material_id) return std::unexpected("Etapa não aceita campos de bloqueio.");
  if (change.stage_code && !one_of(kStageCodes, *change.stage_code)) return std::unexpected("Etapa inválida.");
  const Json target = change.stage_code ? Json(*change.stage_code) : Json(nullptr);
  // Refuses a move to where the task already is. For example, a task with no production row has a
  // null stage, so clearing it again is refused.
  if (target == state["stage_code"]) return std::unexpected("A tarefa já está nesta etapa.");
  // Leaving a stage needs a 3 to 2000 character note. A first stage only bounds the note to 2000
  // scalar values with no NUL, so an empty note passes.
  if (!state["stage_code"].is_null()) {
    TRY(validate_production_notes(change.notes));
  } else if (count_scalar_values(change.notes) > 2000 || change.notes.find('\0') != std::string::npos) {
    return std::unexpected("Motivo inválido.");
  }
  // On conflict only the stage and `updated_at` change, so a block on the task survives a stage
  // move.
  TRY(db::execute(db,
                  "INSERT INTO service_order_task_production(task_id,stage_code) VALUES(?1,?2) "
                  "ON CONFLICT(task_id) DO UPDATE SET stage_code=excluded.stage_code,"
                  "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now')",
                  {change.task_id, change.stage_code}));
  return {};
}

// Answers the task's status after the block.
std::expected<std::string, std::string> block(sqlite3* db, const ProductionChange& change, const Json& state,
                                              std::string status, std::string_view employee_id,
                                              std::string_view employee_name) {
  // The checks run in a fixed order: note length, the column's own measure, the reason, an
  // existing block, then the material id. Only after all of them does anything get written.
  TRY(validate_production_notes(change.notes));
  // The stored note is measured as its column measures it too (SQLite's trim removes spaces
  // only), so a note the row would refuse gets this sentence rather than the block's.
  TRY(map_error(service_orders::check_column_text(change.notes, 3, 2000, service_orders::Column::space_trimmed),
                [](std::string) { return std::string(kNotesOutOfBounds); }));
  // A block carries no stage and needs a reason from kBlockReasons.
  if (change.stage_code || !change.reason || !one_of(kBlockReasons, *change.reason)) {
    return std::unexpected("Selecione um motivo de bloqueio válido.");
  }
  if (is_blocked(state)) return std::unexpected("A tarefa já está bloqueada; libere antes de novo bloqueio.");
  // Only the material id's form is checked here. A write that fails afterwards answers
  // kInvalidBlock.
  if (change.material_id) TRY(parse_record_id(*change.material_id));
  // A task in progress is paused before the block is written, and the answered status says so.
  // Every other status is answered unchanged.
  if (status == "in_progress") {
    TRY(service_orders::pause_task(db, change.task_id));
    status = "paused";
  }
  // On conflict every block column is replaced, while `stage_code` is left as it was.
  const auto written = db::execute(
      db,
      "INSERT INTO service_order_task_production(task_id,block_reason,block_notes,blocked_at,blocked_by,blocked_name,"
      "blocked_material_id) VALUES(?1,?2,?3,strftime('%Y-%m-%dT%H:%M:%fZ','now'),?4,?5,?6) "
      "ON CONFLICT(task_id) DO UPDATE SET block_reason=excluded.block_reason,block_notes=excluded.block_notes,"
      "blocked_at=excluded.blocked_at,blocked_by=excluded.blocked_by,blocked_name=excluded.blocked_name,"
      "blocked_material_id=excluded.blocked_material_id,updated_at=excluded.updated_at",
      {change.task_id, *change.reason, change.notes, employee_id, employee_name, change.material_id});
  if (!written) return std::unexpected(kInvalidBlock);
  return status;
}

// Needs a valid note and no other fields. The release goes through clear_task_blocks for this one
// task, and its list of released states is dropped.
std::expected<void, std::string> unblock(sqlite3* db, std::string_view order_id, const ProductionChange& change,
                                         const Json& state) {
  TRY(validate_production_notes(change.notes));
  if (change.stage_code || change.reason || change.material_id) {
    return std::unexpected("Campos inesperados na liberação.");
  }
  if (!is_blocked(state)) return std::unexpected("A tarefa não está bloqueada.");
  TRY(clear_task_blocks(db, order_id, change.task_id));
  return {};
}

}  // namespace

std::expected<Json, std::string> load_task_production(sqlite3* db, std::string_view task_id) {
  auto row = TRY(Statement::prepare(db,
                                    "SELECT stage_code,block_reason,block_notes,blocked_at,blocked_by,blocked_name,"
                                    "blocked_material_id FROM service_order_task_production WHERE task_id=?1",
                                    {task_id}));
  // With no production row, only the two keys that is_blocked and move_stage read are set.
  if (!TRY(row.step())) return Json{{"block_reason", nullptr}, {"stage_code", nullptr}};
  static constexpr const char* kColumns[] = {"stage_code", "block_reason", "block_notes", "blocked_at",
                                             "blocked_by", "blocked_name", "blocked_material_id"};
  Json state = Json::object();
  // Each key of kColumns matches the SELECT's column at the same position. A null column becomes a
  // JSON value through optional_text_value.
  for (int column = 0; column < 7; ++column) state[kColumns[column]] = service_orders::optional_text_value(row, column);
  return state;
}

std::expected<Json, std::string> clear_task_blocks(sqlite3* db, std::string_view order_id,
                                                   const std::optional<std::string>& task_id) {
  // When `?2` is null, every task of the order matches. Otherwise the task must also belong to
  // `order_id`.
  auto blocked = TRY(Statement::prepare(db,
                                        "SELECT p.task_id FROM service_order_task_production p "
                                        "JOIN service_order_tasks t ON t.id=p.task_id WHERE t.order_id=?1 "
                                        "AND (?2 IS NULL OR t.id=?2) AND p.block_reason IS NOT NULL ORDER BY p.task_id",
                                        {order_id, task_id}));
  // The ids are gathered before any update, so rows are not changed while the SELECT still steps
  // over them.
  std::vector<std::string> ids;
  while (TRY(blocked.step())) ids.push_back(blocked.text(0));

  Json released = Json::array();
  for (const auto& id : ids) {
    // The state is loaded before its columns are cleared, so each entry records the block as it
    // stood.
    released.push_back({{"production", TRY(load_task_production(db, id))}, {"task_id", id}});
    TRY(db::execute(db,
                    "UPDATE service_order_task_production SET block_reason=NULL,block_notes=NULL,blocked_at=NULL,"
                    "blocked_by=NULL,blocked_name=NULL,blocked_material_id=NULL,"
                    "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE task_id=?1",
                    {id}));
  }
  return released;
}

std::expected<Json, std::string> apply_production_change(sqlite3* db, std::string_view order_id,
                                                         std::string_view action, const Json& payload,
                                                         bool payload_repeats_key, std::string_view employee_id,
                                                         std::string_view employee_name) {
  auto decoded = service_orders::read_payload<ProductionChange>(payload);
  // A payload that gave a key twice is refused even when it decoded.
  if (!decoded || payload_repeats_key) return std::unexpected(kInvalidProductionPayload);
  const ProductionChange& change = *decoded;
  TRY(parse_record_id(change.task_id));
  // Matching on both id and order refuses a task of another order with the same sentence as a
  // missing one.
  auto task = TRY(Statement::prepare(db, "SELECT status FROM service_order_tasks WHERE id=?1 AND order_id=?2",
                                     {change.task_id, order_id}));
  if (!TRY(task.step())) return std::unexpected("Tarefa não pertence à OS.");
  const std::string status_before = task.text(0);
  // Tasks in any status other than completed or cancelled go on to the action.
  if (status_before == "completed" || status_before == "cancelled") {
    return std::unexpected("Tarefa encerrada não pode ser alterada.");
  }
  // `before` is read ahead of any write, and `after` is read again once the action has run, so the
  // detail shows both sides of the change.
  const Json before = TRY(load_task_production(db, change.task_id));
  std::string status_after = status_before;
  if (action == "task_stage") {
    TRY(move_stage(db, change, before));
  } else if (action == "task_block") {
    status_after = TRY(block(db, change, before, status_before, employee_id, employee_name));
  } else if (action == "task_unblock") {
    TRY(unblock(db, order_id, change, before));
  } else {
    // An unknown action is refused after the reads and before any write.
    return std::unexpected("Operação de produção inválida.");
  }
  // `status_after` differs from `status_before` only when a block paused a task in progress.
  return Json{{"task_id", change.task_id},
              {"note", change.notes},
              {"before", {{"production", before}, {"status", status_before}}},
              {"after", {{"production", TRY(load_task_production(db, change.task_id))}, {"status", status_after}}}};
}

// Shared by stage moves out of a stage, blocks and releases.
std::expected<void, std::string> validate_production_notes(std::string_view notes) {
  if (!check_text_length(notes, 3, 2000)) return std::unexpected(kNotesOutOfBounds);
  return {};
}

}  // namespace velno::production
