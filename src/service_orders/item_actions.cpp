// The "task" and "material" actions of `change_service_order`.
#include <optional>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "service_orders/json_writer.hpp"
#include "production/production_changes.hpp"
#include "service_orders/order_actions.hpp"
#include "service_orders/order_identity.hpp"
#include "service_orders/records.hpp"
#include "service_orders/status_rules.hpp"

namespace velno::service_orders {
namespace {

using db::Statement;
using Json = nlohmann::json;

// Refusal sentences of the task and material actions, answered as the call's error.
constexpr auto kInvalidPriority = "Prioridade inválida.";
constexpr auto kInvalidTaskTransition = "Transição de tarefa inválida.";
constexpr auto kTaskClosedOrForeign = "Tarefa encerrada ou pertencente a outra OS.";
constexpr auto kReleaseBlockFirst = "Libere o bloqueio da tarefa antes de iniciar, retomar ou concluir.";
constexpr auto kStartOrderFirst = "Coloque a OS em execução antes de iniciar a tarefa.";
constexpr auto kResponsibleRequired = "Informe o responsável pela tarefa.";
constexpr auto kInvalidMaterial = "Quantidade ou situação do material inválida.";
constexpr auto kMaterialOfAnotherOrder = "Material de outra OS.";

// Only these four exact spellings are accepted; any other value, such as "High", is refused.
bool is_priority(std::string_view value) {
  return value == "low" || value == "normal" || value == "high" || value == "urgent";
}

bool is_material_status(std::string_view value) {
  return value == "planned" || value == "requested" || value == "received" || value == "used";
}


// The stored task, as the action compares it and as the event's "before" shows it.
struct StoredTask {
  std::string order_id;
  std::string status;
  std::optional<std::string> employee_id;
  std::string employee_name;
  Json before;
};

// Looks the task up by id alone, so a task of another order is still found; the caller refuses it.
// Nothing found means the payload is a new task.
std::expected<std::optional<StoredTask>, std::string> stored_task(sqlite3* db, std::string_view id) {
  auto row = TRY(Statement::prepare(db,
                                    "SELECT order_id,status,employee_id,employee_name,id,description,specialty,priority,"
                                    "due_date,notes,started_at,completed_at FROM service_order_tasks WHERE id=?1",
                                    {id}));
  if (!TRY(row.step())) return std::nullopt;
  return StoredTask{.order_id = row.text(0),
                    .status = row.text(1),
                    .employee_id = row.optional_text(2),
                    .employee_name = row.text(3),
                    .before = {{"id", row.text(4)},
                               {"description", row.text(5)},
                               {"specialty", row.text(6)},
                               {"employee_id", optional_text_value(row, 2)},
                               {"employee_name", row.text(3)},
                               {"priority", row.text(7)},
                               {"status", row.text(1)},
                               {"due_date", row.text(8)},
                               {"notes", row.text(9)},
                               {"started_at", optional_text_value(row, 10)},
                               {"completed_at", optional_text_value(row, 11)}}};
}

// The responsible's name: kept while the responsible stays the same (no register read), empty
// without one, otherwise the active employee's current name.
std::expected<std::string, std::string> responsible_name(sqlite3* db, const std::optional<StoredTask>& stored,
                                                         const std::optional<std::string>& employee_id) {
  // An unchanged responsible keeps the stored name without a register read, even if that employee
  // is no longer active. Changing from A to B requires B to be active.
  if (stored && stored->employee_id == employee_id) return stored->employee_name;
  if (!employee_id) return std::string();
  return require_active_employee(db, *employee_id);
}

}  // namespace

// Validates the payload, compares it with the stored task, checks blocks and the order's status,
// resolves the responsible's name, fills the detail, then updates or inserts.
ActionResult apply_task(const ActionCall& call) {
  // The detail's "after" gets the responsible's name, so the payload must be an object.
  if (!call.change.payload.is_object()) return std::unexpected(std::string(kInvalidPayload));
  const auto task = TRY(decode_order_payload<OrderTask>(call.change.payload));
  TRY(parse_record_id(task.id));
  TRY(check_column_text(task.description, 1, 500, Column::space_trimmed));
  TRY(check_column_text(task.notes, 0, 2000, Column::untrimmed));
  TRY(check_column_text(task.specialty, 1, 80, Column::untrimmed));
  TRY(check_optional_date(task.due_date));
  if (!is_priority(task.priority)) return std::unexpected(kInvalidPriority);

  const auto stored = TRY(stored_task(call.db, task.id));
  // A new task may only start as "pending".
  if (!stored) {
    if (task.status != "pending") return std::unexpected(kInvalidTaskTransition);
  } else {
    // Completed and cancelled tasks never change again through this action, and neither does a
    // task of another order.
    if (stored->order_id != call.change.id || stored->status == "completed" || stored->status == "cancelled") {
      return std::unexpected(kTaskClosedOrForeign);
    }
    if (!task_transition_allowed(stored->status, task.status)) return std::unexpected(kInvalidTaskTransition);
    if (task.status == "cancelled") {
      // A cancellation needs notes at least 3 long. Its production blocks are cleared, and the
      // result is listed in the detail before any later check.
      TRY(check_column_text(task.notes, 3, 2000, Column::untrimmed));  // the reason
      call.detail["closed_blocks"] = TRY(production::clear_task_blocks(call.db, call.change.id, task.id));
    }
  }

  auto blocked = TRY(Statement::prepare(call.db,
                                        "SELECT EXISTS(SELECT 1 FROM service_order_task_production "
                                        "WHERE task_id=?1 AND block_reason IS NOT NULL)",
                                        {task.id}));
  TRY(blocked.step());
  // A blocked task may not be started or completed. Other statuses, cancellation included, pass
  // this check.
  if (blocked.integer(0) != 0 && (task.status == "in_progress" || task.status == "completed")) {
    return std::unexpected(kReleaseBlockFirst);
  }
  // call.order_status is the order's status read when the call began.
  if (task.status == "in_progress" && call.order_status != "in_progress") return std::unexpected(kStartOrderFirst);

  const std::string name = TRY(responsible_name(call.db, stored, task.employee_id));
  // The name is resolved first, so an inactive new responsible is refused before the
  // missing-responsible check.
  if (task.status == "in_progress" && !task.employee_id) return std::unexpected(kResponsibleRequired);
  call.detail["after"]["employee_name"] = name;
  call.detail["before"] = stored ? stored->before : Json(nullptr);

  // A stored task is updated and a new one inserted: an upsert would also run the insert's
  // triggers and checks on every edit.
  const std::initializer_list<db::SqlValue> values{task.id,       call.change.id, task.description, task.specialty,
                                                   task.employee_id, name,        task.priority,    task.status,
                                                   task.due_date, task.notes};
  // started_at is stamped the first time the task enters in_progress and kept after that.
  // completed_at is stamped on every save with status completed. The WHERE also matches the order.
  if (stored) {
    TRY(db::execute(call.db,
                    "UPDATE service_order_tasks SET description=?3,specialty=?4,employee_id=?5,employee_name=?6,"
                    "priority=?7,status=?8,due_date=?9,notes=?10,"
                    "started_at=CASE WHEN ?8='in_progress' THEN COALESCE(started_at,strftime('%Y-%m-%dT%H:%M:%fZ','now')) "
                    "ELSE started_at END,"
                    "completed_at=CASE WHEN ?8='completed' THEN strftime('%Y-%m-%dT%H:%M:%fZ','now') ELSE completed_at END "
                    "WHERE id=?1 AND order_id=?2",
                    values));
  } else {
    // A new task is always "pending" here, so both CASE expressions leave the timestamps NULL.
    TRY(db::execute(call.db,
                    "INSERT INTO service_order_tasks(id,order_id,description,specialty,employee_id,employee_name,"
                    "priority,status,due_date,notes,started_at,completed_at) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,"
                    "CASE WHEN ?8='in_progress' THEN strftime('%Y-%m-%dT%H:%M:%fZ','now') END,"
                    "CASE WHEN ?8='completed' THEN strftime('%Y-%m-%dT%H:%M:%fZ','now') END)",
                    values));
  }
  return {};
}

ActionResult apply_material(const ActionCall& call) {
  // Unlike tasks, any of the four material statuses may follow any other; there is no transition
  // check.
  const auto material = TRY(decode_order_payload<OrderMaterial>(call.change.payload));
  TRY(parse_record_id(material.id));
  TRY(check_column_text(material.description, 1, 500, Column::space_trimmed));
  TRY(check_column_text(material.notes, 0, 2000, Column::untrimmed));
  TRY(check_column_text(material.unit, 1, 30, Column::space_trimmed));
  // quantity_milli must lie between 1 and 1,000,000,000, inclusive.
  if (material.quantity_milli < 1 || material.quantity_milli > 1'000'000'000 || !is_material_status(material.status)) {
    return std::unexpected(kInvalidMaterial);
  }

  auto stored = TRY(Statement::prepare(call.db,
                                       "SELECT order_id,description,quantity_milli,unit,notes,status "
                                       "FROM service_order_materials WHERE id=?1",
                                       {material.id}));
  call.detail["before"] = nullptr;
  if (TRY(stored.step())) {
    // A material of another order is refused before anything is written.
    if (stored.text(0) != call.change.id) return std::unexpected(kMaterialOfAnotherOrder);
    call.detail["before"] = {{"description", stored.text(1)}, {"quantity_milli", stored.integer(2)},
                             {"unit", stored.text(3)},        {"notes", stored.text(4)},
                             {"status", stored.text(5)}};
  }
  // The upsert's conflict update leaves order_id and source_item_id as stored. A new material gets
  // no source_item_id.
  TRY(db::execute(call.db,
                  "INSERT INTO service_order_materials(id,order_id,description,quantity_milli,unit,notes,status) "
                  "VALUES(?1,?2,?3,?4,?5,?6,?7) ON CONFLICT(id) DO UPDATE SET description=excluded.description,"
                  "quantity_milli=excluded.quantity_milli,unit=excluded.unit,notes=excluded.notes,status=excluded.status",
                  {material.id, call.change.id, material.description, material.quantity_milli, material.unit,
                   material.notes, material.status}));
  return {};
}

}  // namespace velno::service_orders
