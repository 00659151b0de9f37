// Creating a service order.
#include "service_orders/create_order.hpp"

#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/event_rows.hpp"
#include "db/statement.hpp"
#include "service_orders/json_writer.hpp"
#include "service_orders/order_identity.hpp"
#include "service_orders/order_reads.hpp"
#include "service_orders/source_revision.hpp"
#include "service_orders/status_rules.hpp"

namespace velno::service_orders {
namespace {

using db::Statement;
using Json = nlohmann::json;

// Answered when the loaded revision's status is anything but "approved". The check comes after the
// repetition check, so a repeated request still gets its order even if the revision changed later.
constexpr auto kRevisionNotApproved = "Selecione a revisão efetivamente aprovada.";
constexpr auto kLinksDiffer = "Vínculos devem corresponder à revisão aprovada.";

// Every path of create_service_order calls this only after its commit, so the read sees the stored
// order together with the tasks and materials copied into it.
std::expected<bridge::RawJson, std::string> order_answer(sqlite3* db, std::string id) {
  return get_service_order(bridge::RecordId{std::move(id)}, db);
}

// The identity the order freezes: the revision's own when its snapshot carries one; otherwise
// (no snapshot, or one without `identity`) the one built from the registers, so that lists and
// documents never show an order without names.
Json frozen_identity(const std::optional<SourceRevision>& revision, Json built) {
  // With a snapshot such as {"identity":{"customer":…}}, that identity object is frozen as it is.
  // A snapshot that is not an object, has no "identity" key or has "identity":null falls back to
  // `built`.
  if (revision && revision->snapshot && revision->snapshot->is_object()) {
    const auto identity = revision->snapshot->find("identity");
    if (identity != revision->snapshot->end() && !identity->is_null()) return *identity;
  }
  return built;
}

// Each revision item becomes one row with a fresh id, linked back through source_item_id. Both
// statements are prepared once for the whole loop. An empty item list inserts nothing.
std::expected<void, std::string> copy_items(sqlite3* db, const SourceRevision& revision, const std::string& order_id,
                                            const std::optional<std::string>& employee_id,
                                            const std::string& employee_name) {
  auto material = TRY(Statement::prepare(db,
                                         "INSERT INTO service_order_materials(id,order_id,source_item_id,description,"
                                         "quantity_milli,unit,notes,status) VALUES(?1,?2,?3,?4,?5,?6,?7,'planned')"));
  auto task = TRY(Statement::prepare(db,
                                     "INSERT INTO service_order_tasks(id,order_id,source_item_id,description,specialty,"
                                     "employee_id,employee_name,priority,notes) VALUES(?1,?2,?3,?4,?5,?6,?7,'normal',?8)"));
  for (const auto& item : revision.items) {
    const std::string id = new_record_id();
    // Only "materials" and "parts" become materials, each starting as 'planned'. Any other
    // category becomes a task whose specialty is that category, with priority 'normal' and the
    // order's employee and name, which are empty or null without one.
    if (item.category == "materials" || item.category == "parts") {
      const db::SqlValue values[] = {id, order_id, item.id, item.description, item.quantity_milli, item.unit, item.notes};
      TRY(material.bind_all(values));
      TRY(material.step());
      // The reset lets the next item bind and step the same statement again. Without it the next
      // step would not run the insert again.
      material.reset();
    } else {
      const db::SqlValue values[] = {id,        order_id,      item.id,   item.description,
                                     item.category, employee_id, employee_name, item.notes};
      TRY(task.bind_all(values));
      TRY(task.step());
      task.reset();
    }
  }
  return {};
}

}  // namespace

// Every input check runs before the database is touched, so a malformed call reads and writes
// nothing. Notes may be up to 4000 long, untrimmed.
std::expected<bridge::RawJson, std::string> create_service_order(const CreateOrderInput& input, sqlite3* db) {
  TRY(parse_record_id(input.request_id));
  TRY(parse_record_id(input.customer_id));
  TRY(parse_record_id(input.vehicle_id));
  TRY(check_column_text(input.notes, 0, 4000, Column::untrimmed));
  TRY(check_optional_date(input.due_date));
  // The serialized payload is what the repetition check compares and what the event row stores as
  // its command.
  const auto payload = TRY(db::serialize_create_order(input));

  std::optional<SourceRevision> revision;
  if (input.source_revision_id) revision = TRY(load_source_revision(db, *input.source_revision_id));

  // Everything from the repetition check to the event row runs in this one transaction.
  auto transaction = TRY(db::Transaction::begin(db));
  if (const auto prior = TRY(db::find_prior_creation(db, input.request_id, payload))) {
    TRY(transaction.commit());
    return order_answer(db, prior->target_id);
  }
  if (revision) {
    if (revision->status != "approved") return std::unexpected(kRevisionNotApproved);
    // A revision opens one order: asking again answers that order, whatever the new request's
    // key, notes or links.
    auto existing = TRY(Statement::prepare(db, "SELECT id FROM service_orders WHERE source_revision_id=?1", {revision->id}));
    // An order already opened from this revision is answered as it is, with nothing written.
    if (TRY(existing.step())) {
      std::string id = existing.text(0);
      TRY(transaction.commit());
      return order_answer(db, std::move(id));
    }
    // The new order's links must match the revision's exactly. For example, a revision with an
    // inspection refuses a call without that inspection.
    if (revision->customer_id != input.customer_id || revision->vehicle_id != input.vehicle_id ||
        revision->inspection_id != input.inspection_id) {
      return std::unexpected(kLinksDiffer);
    }
  }

  // The registers' identity is always built, even when the revision's snapshot supplies its own,
  // so a failure there refuses the call.
  const Json identity =
      frozen_identity(revision, TRY(order_identity_snapshot(db, input.customer_id, input.vehicle_id, input.inspection_id)));
  std::string employee_name;
  // Without an employee the name stays empty and no employee check runs.
  if (input.employee_id) employee_name = TRY(require_active_employee(db, *input.employee_id));

  const std::string order_id = new_record_id();
  // The next number is the highest stored number plus one: 1 for an empty table, 42 after 41.
  auto number = TRY(Statement::prepare(db, "SELECT COALESCE(MAX(number),0)+1 FROM service_orders"));
  TRY(number.step());
  std::string identity_text;
  append_json_value(identity_text, identity);
  // Only an order opened from a revision stores a source snapshot; otherwise the column is NULL.
  const std::optional<std::string> source_snapshot =
      revision ? std::optional(order_source_snapshot(*revision)) : std::nullopt;
  TRY(db::execute(db,
                  "INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,employee_id,"
                  "employee_name,inspection_id,source_revision_id,source_snapshot,identity,due_date,notes) "
                  "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
                  {order_id, number.integer(0), input.request_id, payload, input.customer_id, input.vehicle_id,
                   input.employee_id, employee_name, input.inspection_id, input.source_revision_id, source_snapshot,
                   identity_text, input.due_date, input.notes}));
  // Items are copied after the order row exists, so their order_id names a stored order.
  if (revision) TRY(copy_items(db, *revision, order_id, input.employee_id, employee_name));

  // The event records the notes and the revision id, or null for an order opened on its own.
  const db::EventRow event{.request_id = input.request_id,
                           .command = payload,
                           .target_id = order_id,
                           .action = "created",
                           .detail = {{"notes", input.notes}, {"source_revision_id", input.source_revision_id
                                                                                         ? Json(*input.source_revision_id)
                                                                                         : Json(nullptr)}},
                           .employee_id = input.employee_id,
                           .employee_name = employee_name};
  TRY(db::append_event_row(db, db::EventTable::service_orders, event));
  TRY(transaction.commit());
  return order_answer(db, order_id);
}

}  // namespace velno::service_orders
