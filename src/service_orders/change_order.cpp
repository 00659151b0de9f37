// The frame of `change_service_order` on the shared change-command runner: the order's source
// and identifiers, then (inside BEGIN IMMEDIATE, after the repetition check) the order and its
// version, the acting employee, the closed-order gate, the version increment, the action, the
// detail's source and the event row; the order document is read after the commit.
#include "service_orders/change_order.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/change_command.hpp"
#include "db/statement.hpp"
#include "production/production_changes.hpp"
#include "service_orders/order_actions.hpp"
#include "service_orders/order_identity.hpp"
#include "service_orders/order_reads.hpp"
#include "service_orders/status_rules.hpp"

namespace velno::service_orders {
namespace {

using db::ChangeContext;
using db::OrderChange;
using Json = nlohmann::json;

constexpr auto kInvalidSource = "Origem de operação inválida.";
constexpr auto kStaleOrder = "A OS foi alterada. Reabra a ficha antes de salvar.";
constexpr auto kClosedOrder = "OS encerrada: registre correção rastreável no histórico.";
constexpr auto kUnknownAction = "Operação de OS inválida.";

using Step = std::expected<void, std::string>;

Step check_call(const OrderChange& change) {
  if (change.source && *change.source != "order_form" && *change.source != "production") {
    return std::unexpected(kInvalidSource);
  }
  TRY(parse_record_id(change.id));
  TRY(parse_record_id(change.request_id));
  TRY(parse_record_id(change.employee_id));
  return {};
}

// The two calls a closed order still takes: a correction, and the delivery of a completed one.
bool passes_closed_gate(const OrderChange& change, std::string_view status) {
  if (change.action == "correction") return true;
  if (change.action != "status" || status != "completed" || !change.payload.is_object()) return false;
  const auto requested = change.payload.find("status");
  return requested != change.payload.end() && *requested == "delivered";
}

// What the frame's steps share within one call.
struct OrderCall {
  std::string status;  // the order's status when the call began
};

}  // namespace

std::expected<bridge::RawJson, std::string> change_service_order(const OrderChangeInput& input, sqlite3* db) {
  OrderCall call;

  const auto action = [&call](ActionResult (*apply)(const ActionCall&)) {
    return [&call, apply](const OrderChange& change, ChangeContext& context) {
      return apply({context.db, change, call.status, context.employee_name, context.detail});
    };
  };
  const auto production_action = [](const OrderChange& change, ChangeContext& context) -> Step {
    context.detail = TRY(production::apply_production_change(context.db, change.id, change.action, change.payload,
                                                             change.payload_repeats_key, change.employee_id,
                                                             context.employee_name));
    return {};
  };
  const db::ChangeAction<OrderChange> actions[] = {
      {"task", action(apply_task)},       {"material", action(apply_material)},
      {"header", action(apply_header)},   {"status", action(apply_status)},
      {"note", action(apply_note)},       {"correction", action(apply_note)},
      {"task_stage", production_action},  {"task_block", production_action},
      {"task_unblock", production_action},
  };

  const db::ChangeRules<OrderChange> rules{
      .area = db::ChangeArea::service_orders,
      .events = db::EventTable::service_orders,
      .check = check_call,
      .check_target = [&call](const OrderChange& change, ChangeContext& context) -> Step {
        auto order = TRY(db::Statement::prepare(context.db, "SELECT version,status FROM service_orders WHERE id=?1",
                                                {change.id}));
        if (!TRY(order.step())) return std::unexpected(std::string(kOrderNotFound));
        if (order.integer(0) != change.expected_version) return std::unexpected(kStaleOrder);
        call.status = order.text(1);
        return {};
      },
      .acting_employee = require_active_employee,
      .prepare = [&call](const OrderChange& change, ChangeContext& context) -> Step {
        const bool closed = is_closed_order_status(call.status);
        if (closed && !passes_closed_gate(change, call.status)) return std::unexpected(kClosedOrder);
        context.detail = {{"after", change.payload}};
        // A closed order's row refuses every update but its delivery, which raises the
        // version in its own statement; a correction leaves the order as it is.
        if (!closed) {
          TRY(db::execute(context.db,
                          "UPDATE service_orders SET version=version+1,"
                          "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                          {change.id}));
        }
        return {};
      },
      .actions = actions,
      .unknown_action = kUnknownAction,
      .finish = [](const OrderChange& change, ChangeContext& context) -> Step {
        context.detail["source"] = change.source.value_or("order_form");
        return {};
      },
      .answer = [](const OrderChange&, ChangeContext& context) -> std::expected<Json, std::string> {
        return Json(context.target_id);
      },
  };
  const auto changed = TRY(db::run_change_command(db, static_cast<const OrderChange&>(input), rules));
  return get_service_order(bridge::RecordId{changed.get<std::string>()}, db);
}

}  // namespace velno::service_orders
