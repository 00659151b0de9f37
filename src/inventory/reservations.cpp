// Stock reservations (see reservations.hpp).
#include "inventory/reservations.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "inventory/actions.hpp"
#include "inventory/payload.hpp"

namespace velno::inventory {
namespace {

constexpr auto kTargetRequired = "Informe produto ou reserva.";
constexpr auto kReservationNotFound = "Reserva não encontrada.";

// The schema's refusals of a reservation or of an entry, as sentences.
std::string reservation_error_message(db::DbError error) {
  // The schema's refusals are recognised by these names within the SQLite message, tested in this
  // order; any other failure gets the general sentence.
  if (error.message.find("insufficient_available") != std::string::npos) {
    return "Saldo disponível insuficiente para reservar esta quantidade.";
  }
  if (error.message.find("reservation_invalid_origin") != std::string::npos) {
    return "Selecione produto ativo, OS aberta/em execução/aguardando peças e material da mesma OS e unidade.";
  }
  if (error.message.find("reservation_invalid_balance_or_state") != std::string::npos) {
    return "Quantidade excede a reserva ou a situação da OS não permite esta operação.";
  }
  return db::db_error_message(std::move(error));
}

// The reservation's balance row (every column of inventory_reservation_balances).
std::expected<Row, std::string> load_reservation_balance(sqlite3* db, std::string_view id) {
  // Reads the balances view rather than the table, so the answer carries the reservation's current
  // balance; no row gives kReservationNotFound.
  auto rows = TRY(db::query_rows_json(db, "SELECT * FROM inventory_reservation_balances WHERE id=?1", id));
  if (rows.empty()) return fail(kReservationNotFound);
  return std::move(rows[0]);
}

// An entry to insert; `movement_id` is set only when a stock movement goes with the entry.
struct NewEntry {
  std::string_view id;
  std::string_view reservation_id;
  std::string_view kind;
  std::int64_t quantity_milli;
  std::optional<std::string_view> movement_id = {};
  std::string_view event_id;
  std::string_view notes;  // stored trimmed
};

std::expected<void, std::string> insert_reservation_entry(sqlite3* db, const NewEntry& entry) {
  // The notes are trimmed of Unicode white space before storing, after the callers have checked
  // their length.
  TRY(map_error(db::execute(db,
                            "INSERT INTO inventory_reservation_entries(id,reservation_id,kind,quantity_milli,"
                            "movement_id,event_id,notes) VALUES(?1,?2,?3,?4,?5,?6,?7)",
                            {entry.id, entry.reservation_id, entry.kind, entry.quantity_milli, entry.movement_id,
                             entry.event_id, trim_unicode_whitespace(entry.notes)}),
                reservation_error_message));
  return {};
}

// Reserving or releasing changes what is available of the product without writing a movement, so
// its version is raised here so that a caller holding the old product version gets kRecordChanged;
// insert_inventory_movement raises it itself.
std::expected<void, std::string> bump_product_version(sqlite3* db, std::string_view product_id) {
  TRY(db::execute(db, "UPDATE inventory_products SET version=version+1 WHERE id=?1", {product_id}));
  return {};
}

std::expected<Row, std::string> create_reservation(const InventoryCommand& command, db::ChangeContext& context,
                                                   const std::string& entry_id) {
  const auto reserve = TRY(decode_payload<Reserve>(command.payload));
  sqlite3* db = context.db;
  // Every payload check runs before the first write.
  TRY(check_quantity_milli(reserve.quantity_milli));
  TRY(check_text_length(reserve.notes, 3, 2000));
  TRY(parse_record_id(reserve.order_id));
  if (reserve.material_id) TRY(parse_record_id(*reserve.material_id));
  // For a creation the command's target is the product, not a reservation.
  const auto& product_id = context.target_id;
  const auto product = TRY(load_inventory_record(db, RecordKind::product, product_id));
  TRY(check_record_version(product, command.expected_version));
  TRY(require_not_archived(product));
  const std::string reservation_id = new_record_id();
  // The reservation names its first entry by the id chosen in apply_reservation_operation; that
  // entry is inserted right after, pointing back at the new reservation.
  TRY(map_error(db::execute(db,
                            "INSERT INTO inventory_reservations(id,product_id,order_id,material_id,initial_entry_id) "
                            "VALUES(?1,?2,?3,?4,?5)",
                            {reservation_id, product_id, reserve.order_id, reserve.material_id, entry_id}),
                reservation_error_message));
  TRY(insert_reservation_entry(db, {.id = entry_id,
                                    .reservation_id = reservation_id,
                                    .kind = "reserve",
                                    .quantity_milli = reserve.quantity_milli,
                                    .event_id = context.event_id,
                                    .notes = reserve.notes}));
  TRY(bump_product_version(db, product_id));
  return load_reservation_balance(db, reservation_id);
}

// A release gives the quantity back to the available stock; a consumption takes it out of stock
// as an exit for the order, so the available quantity stays as it was.
std::expected<Row, std::string> release_or_consume(const InventoryCommand& command, db::ChangeContext& context,
                                                   const std::string& entry_id, bool consume) {
  const auto operation = TRY(decode_payload<Operation>(command.payload));
  sqlite3* db = context.db;
  TRY(check_quantity_milli(operation.quantity_milli));
  // A consumption's movement keeps the notes as typed, so the column's measure applies too.
  TRY(consume ? check_movement_notes(operation.notes) : check_text_length(operation.notes, 3, 2000));
  const auto& reservation_id = context.target_id;
  // The reservation's version is checked against the command's expected version, the product's
  // against the payload's, so each must match its own row.
  auto before = TRY(load_reservation_balance(db, reservation_id));
  TRY(check_record_version(before, command.expected_version));
  // A balance row without `product_id` gives an empty id, which then fails as kRecordNotFound.
  const std::string product_id = before.value("product_id", "");
  const auto product = TRY(load_inventory_record(db, RecordKind::product, product_id));
  TRY(check_record_version(product, operation.product_expected_version));
  std::optional<std::string> movement_id;
  // Only a consumption writes a movement and so refuses an archived product; a release of an
  // archived product is still allowed.
  if (consume) {
    TRY(require_not_archived(product));
    // The movement id is chosen before the entry so the entry can name it; the movement inserted
    // below takes that same id together with entry_id.
    movement_id = new_record_id();
  }
  TRY(insert_reservation_entry(db, {.id = entry_id,
                                    .reservation_id = reservation_id,
                                    .kind = consume ? "consume" : "release",
                                    .quantity_milli = operation.quantity_milli,
                                    .movement_id = movement_id,
                                    .event_id = context.event_id,
                                    .notes = operation.notes}));
  if (consume) {
    // The negated quantity makes the movement an exit: consuming 1500 thousandths writes -1500
    // against the product, for the reservation's order and material.
    TRY(insert_inventory_movement(db, {.product_id = product_id,
                                       .quantity_milli = -operation.quantity_milli,
                                       .kind = "out",
                                       .order_id = optional_member(before, "order_id"),
                                       .material_id = optional_member(before, "material_id"),
                                       .event_id = context.event_id,
                                       .notes = operation.notes,
                                       .entry_id = entry_id,
                                       .id = *movement_id}));
  } else {
    // Only the release raises the version here, since the consumption's movement already raised
    // it.
    TRY(bump_product_version(db, product_id));
  }
  auto after = TRY(load_reservation_balance(db, reservation_id));
  return Row{{"before", std::move(before)}, {"id", reservation_id}, {"reservation", std::move(after)}};
}

}  // namespace

std::expected<Row, std::string> apply_reservation_operation(const InventoryCommand& command,
                                                            db::ChangeContext& context) {
  // Every action needs a target, even a creation, whose target is the product.
  if (!command.entity_id) return fail(kTargetRequired);
  const std::string entry_id = new_record_id();
  if (command.action == "reservation_create") return create_reservation(command, context, entry_id);
  // Any action other than creation is a release unless it is exactly "reservation_consume".
  return release_or_consume(command, context, entry_id, command.action == "reservation_consume");
}

std::expected<Row, std::string> reverse_consumption(const InventoryCommand& command, db::ChangeContext& context,
                                                    const Row& consumed, std::string_view notes) {
  sqlite3* db = context.db;
  const auto consumed_entry = optional_member(consumed, "reservation_entry_id");
  auto owner = TRY(db::Statement::prepare(
      db, "SELECT reservation_id FROM inventory_reservation_entries WHERE id=?1 AND kind='consume'",
      {*consumed_entry}));
  // A consumed movement without a matching consume entry gets the general database sentence.
  if (!TRY(owner.step())) return std::unexpected(db::db_error_message(db::other_error("consumption entry not found")));
  const std::string reservation_id = owner.text(0);
  auto before = TRY(load_reservation_balance(db, reservation_id));
  const std::string product_id = consumed.value("product_id", "");
  const auto product = TRY(load_inventory_record(db, RecordKind::product, product_id));
  TRY(check_record_version(product, command.expected_version));
  const auto order_id = optional_member(consumed, "order_id");
  // An order without a row reads as 0, so the quantity goes back to the available stock; for an
  // open, in-progress or waiting-parts order it returns to the reservation.
  const bool running = TRY(query_integer(db,
                                         "SELECT status IN('open','in_progress','waiting_parts') FROM service_orders "
                                         "WHERE id=?1",
                                         {order_id})) != 0;
  const std::string entry_id = new_record_id();
  const std::string movement_id = new_record_id();
  // The stored quantity must be an integer; a consumption stored as -2500 returns 2500.
  const auto quantity = consumed.find("quantity_milli");
  if (quantity == consumed.end() || !quantity->is_number_integer()) return fail(kStoredQuantityInvalid);
  const std::int64_t returned = -quantity->get<std::int64_t>();
  const std::string consumed_id = consumed.value("id", "");
  // Checked before any write, so a second reversal gets this sentence rather than the unique
  // index's duplicate-record refusal.
  TRY(require_not_reversed(db, consumed_id));
  TRY(insert_reservation_entry(db, {.id = entry_id,
                                    .reservation_id = reservation_id,
                                    .kind = running ? "reverse_reserve" : "reverse_available",
                                    .quantity_milli = returned,
                                    .movement_id = movement_id,
                                    .event_id = context.event_id,
                                    .notes = notes}));
  // The movement's positive quantity undoes the consumption's exit, and `reverses_id` ties it to
  // the consumed movement.
  TRY(insert_inventory_movement(db, {.product_id = product_id,
                                     .quantity_milli = returned,
                                     .kind = "reversal",
                                     .order_id = order_id,
                                     .material_id = optional_member(consumed, "material_id"),
                                     .reverses_id = consumed_id,
                                     .event_id = context.event_id,
                                     .notes = notes,
                                     .entry_id = entry_id,
                                     .id = movement_id}));
  auto after = TRY(load_reservation_balance(db, reservation_id));
  // `returned_to` reports which branch the order's status chose.
  return Row{{"before", std::move(before)},
             {"movement_id", movement_id},
             {"reservation", std::move(after)},
             {"returned_to", running ? "reservation" : "available"}};
}

}  // namespace velno::inventory
