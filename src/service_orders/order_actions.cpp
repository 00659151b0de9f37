// The "header", "status", "note" and "correction" actions of `change_service_order`.
#include "service_orders/order_actions.hpp"

#include <cctype>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "production/production_changes.hpp"
#include "service_orders/order_identity.hpp"
#include "service_orders/records.hpp"
#include "service_orders/status_rules.hpp"

namespace velno::service_orders {
namespace {

using db::Statement;
using Json = nlohmann::json;

constexpr auto kInvalidOrderTransition = "Transição de OS inválida.";
constexpr auto kConfirmStatus = "Confirme explicitamente a mudança de status.";
constexpr auto kPendingReservations =
    "Há reservas de estoque pendentes. Consuma ou libere explicitamente o saldo em Estoque antes de "
    "encerrar/cancelar a OS.";
constexpr auto kUnfinishedTasks = "Conclua ou cancele as tarefas pendentes; ao menos uma deve estar concluída.";
constexpr auto kInvalidDelivery = "Informe data e hora válidas da entrega.";
constexpr auto kDeliveryBeforeOpening = "Entrega não pode anteceder a abertura.";

// Exactly the stored-instant form "YYYY-MM-DDTHH:MM:SS.mmmZ" naming a real moment.
bool is_stored_instant(std::string_view text) {
  // The form has a fixed width of 24 bytes: ten for the date, 'T', eight for the time, '.', three
  // millisecond digits and 'Z'.
  if (text.size() != 24) return false;
  // Refusing any byte above 0x7f first keeps each later position one character, so the fixed
  // offsets below land on the intended fields.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7f) return false;
  }
  if (!parse_civil_date(text.substr(0, 10))) return false;
  if (text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z') return false;
  for (const std::size_t digit : {11, 12, 14, 15, 17, 18, 20, 21, 22}) {
    if (!std::isdigit(static_cast<unsigned char>(text[digit]))) return false;
  }
  // two(at) reads the digits at `at` and `at+1`. Hour bytes "23" give 23 and pass, while "24"
  // gives 24 and fails. Minutes and seconds must stay below 60, so a second of 60 is refused.
  const auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  return two(11) < 24 && two(14) < 60 && two(17) < 60;
}

// Validates the instant, then refuses one earlier than the order's creation. It then sets the
// status, the delivery instant and the acting employee's id and name, raises the version and
// stamps updated_at in one statement.
std::expected<void, std::string> deliver(const ActionCall& call, const Status& status) {
  if (!is_stored_instant(status.delivered_at)) return std::unexpected(kInvalidDelivery);
  auto created = TRY(Statement::prepare(call.db, "SELECT created_at FROM service_orders WHERE id=?1", {call.change.id}));
  TRY(created.step());
  // Compared as text. With both instants in the same fixed-width UTC form, byte order equals time
  // order: "…T09:00:00.000Z" sorts before "…T10:00:00.000Z".
  if (status.delivered_at < created.text_view(0)) return std::unexpected(kDeliveryBeforeOpening);
  TRY(db::execute(call.db,
                  "UPDATE service_orders SET status='delivered',delivered_at=?2,delivered_by=?3,delivered_name=?4,"
                  "version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                  {call.change.id, status.delivered_at, call.change.employee_id, call.employee_name}));
  return {};
}

}  // namespace

ActionResult apply_header(const ActionCall& call) {
  // The detail's "after" gets the responsible's name, so the payload must be an object.
  if (!call.change.payload.is_object()) return std::unexpected(std::string(kInvalidPayload));
  const auto header = TRY(decode_order_payload<Header>(call.change.payload));
  TRY(check_column_text(header.notes, 0, 4000, Column::untrimmed));
  TRY(check_optional_date(header.due_date));

  auto stored = TRY(Statement::prepare(
      call.db, "SELECT employee_id,employee_name,due_date,notes FROM service_orders WHERE id=?1", {call.change.id}));
  TRY(stored.step());
  const auto stored_employee = stored.optional_text(0);
  std::string name;
  // The responsible's name is chosen three ways. With no employee id, the name becomes empty if an
  // employee was stored, or the stored name is kept if none was. The same employee keeps the
  // stored name with no new activity check. A different employee must be active and brings their
  // current name.
  if (!header.employee_id) {
    name = stored_employee ? std::string() : stored.text(1);
  } else if (header.employee_id == stored_employee) {
    name = stored.text(1);
  } else {
    name = TRY(require_active_employee(call.db, *header.employee_id));
  }
  call.detail["after"]["employee_name"] = name;
  call.detail["before"] = {{"employee_id", stored_employee ? Json(*stored_employee) : Json(nullptr)},
                           {"employee_name", stored.text(1)},
                           {"due_date", stored.text(2)},
                           {"notes", stored.text(3)}};
  TRY(db::execute(call.db, "UPDATE service_orders SET employee_id=?2,employee_name=?3,due_date=?4,notes=?5 WHERE id=?1",
                  {call.change.id, header.employee_id, name, header.due_date, header.notes}));
  return {};
}

ActionResult apply_status(const ActionCall& call) {
  if (!call.change.payload.is_object()) return std::unexpected(std::string(kInvalidPayload));
  const auto status = TRY(decode_order_payload<Status>(call.change.payload));
  // Drops delivered_at from the detail's "after" unless the new status is "delivered", so other
  // moves do not record it.
  if (status.status != "delivered") call.detail["after"].erase("delivered_at");
  TRY(check_text_length(status.notes, 0, 2000));
  // Refusals come in this order: transition rules, then explicit confirmation, then pending
  // reservations for a closing status. So an unconfirmed, invalid transition reports the
  // transition.
  if (!order_transition_allowed(call.order_status, status.status)) return std::unexpected(kInvalidOrderTransition);
  if (!status.confirmed) return std::unexpected(kConfirmStatus);
  if (is_closed_order_status(status.status)) {
    auto reserved = TRY(Statement::prepare(
        call.db, "SELECT EXISTS(SELECT 1 FROM inventory_reservation_balances WHERE order_id=?1 AND remaining_milli>0)",
        {call.change.id}));
    TRY(reserved.step());
    if (reserved.integer(0) != 0) return std::unexpected(kPendingReservations);
  }
  if (status.status == "cancelled") {
    // A cancellation needs a reason: the notes, already capped at 2000, must here also reach at
    // least 3 characters.
    TRY(check_text_length(status.notes, 3, 2000));  // the reason
    // Task blocks are cleared before the status update, and the closed blocks go into the event
    // detail. A later refusal still undoes this with the transaction.
    call.detail["closed_blocks"] = TRY(production::clear_task_blocks(call.db, call.change.id, std::nullopt));
  }
  call.detail["before"] = std::string(call.order_status);
  if (status.status == "delivered") return deliver(call, status);

  const auto written = db::execute(call.db, "UPDATE service_orders SET status=?2 WHERE id=?1",
                                   {call.change.id, status.status});
  if (!written) {
    // A database error whose message contains "unfinished_tasks" becomes the tasks sentence. Any
    // other failure gets db_error_message's sentence.
    if (written.error().message.find("unfinished_tasks") != std::string::npos) return std::unexpected(kUnfinishedTasks);
    return std::unexpected(db::db_error_message(written.error()));
  }
  return {};
}

ActionResult apply_note(const ActionCall& call) {
  // Nothing is written to the order's row; decoding and the length check are the whole action.
  const auto note = TRY(decode_order_payload<Note>(call.change.payload));
  TRY(check_text_length(note.notes, 3, 2000));
  return {};
}

}  // namespace velno::service_orders
