// Stock movements by hand (entries, exits, adjustments, returns from service orders) and the
// reversal of any movement.
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "inventory/actions.hpp"
#include "inventory/payload.hpp"
#include "inventory/records_ops.hpp"
#include "inventory/reservations.hpp"

namespace velno::inventory {
namespace {

// Messages handed to fail, one for each case the actions below refuse.
constexpr auto kProductRequired = "Selecione o produto.";
constexpr auto kAdjustmentInvalid = "Ajuste inválido.";
constexpr auto kMovementInvalid = "Movimentação inválida.";
constexpr auto kOrderNotFound = "OS não encontrada.";
constexpr auto kOrderClosed = "OS encerrada não recebe nova saída de peças.";
constexpr auto kReturnNeedsOrder = "Devolução exige a OS de origem.";
constexpr auto kReturnTooLarge = "Devolução excede a quantidade saída para a OS/material.";
constexpr auto kManualWithOrder = "Entrada/ajuste manual não deve ter vínculo de OS.";
constexpr auto kReversalOfReversal = "Não é permitido estornar um estorno.";
constexpr auto kExitHasReturns =
    "Há devoluções nesta OS/material. Não estorne novamente a saída; confira o histórico.";

// The view points into `text`'s string and is valid only while that optional lives and is not
// changed.
std::optional<std::string_view> optional_view(const std::optional<std::string>& text) {
  if (text) return std::string_view(*text);
  return std::nullopt;
}

// The status of the service order, or "OS não encontrada.".
std::expected<std::string, std::string> order_status(sqlite3* db, std::string_view order_id) {
  // No matching row means the order does not exist, and that is answered as kOrderNotFound.
  auto statement = TRY(db::Statement::prepare(db, "SELECT status FROM service_orders WHERE id=?1", {order_id}));
  if (!TRY(statement.step())) return std::unexpected(std::string(kOrderNotFound));
  return statement.text(0);
}

}  // namespace

// The checks run in a fixed order: the payload, the notes, the product's version and archive
// state, the kind and quantity, the linked ids, the order's status, and the return limit. Only
// then is the movement inserted and the balance before and after recorded. The product id comes
// from context.target_id, while command.entity_id is only required to be present.
ActionResult movement_create(const InventoryCommand& command, db::ChangeContext& context) {
  if (!command.entity_id) return fail(kProductRequired);
  const auto movement = TRY(decode_payload<Movement>(command.payload));
  sqlite3* db = context.db;
  TRY(check_movement_notes(movement.notes));
  const auto& product_id = context.target_id;
  auto product = TRY(load_inventory_record(db, RecordKind::product, product_id));
  TRY(check_record_version(product, command.expected_version));
  TRY(require_not_archived(product));

  const auto& kind = movement.kind;
  // The signed amount that is stored. An exit is negated, so an "out" of 2500 stores -2500. An
  // adjustment keeps its sign as given; it must not be zero and must lie within ±1,000,000,000.
  std::int64_t stored = movement.quantity_milli;
  if (kind == "in" || kind == "out" || kind == "return") {
    TRY(check_quantity_milli(movement.quantity_milli));
    if (kind == "out") stored = -movement.quantity_milli;
  } else if (kind == "adjustment") {
    if (stored == 0 || stored < -1'000'000'000 || stored > 1'000'000'000) return fail(kAdjustmentInvalid);
  } else {
    return fail(kMovementInvalid);
  }
  // The ids are parsed before any query, so a malformed id is refused before the order is looked
  // up.
  if (movement.order_id) TRY(parse_record_id(*movement.order_id));
  if (movement.material_id) TRY(parse_record_id(*movement.material_id));
  // A linked order must exist for every kind, but its closed statuses block only "out".
  if (movement.order_id) {
    const auto status = TRY(order_status(db, *movement.order_id));
    if (kind == "out" && (status == "completed" || status == "delivered" || status == "cancelled")) {
      return fail(kOrderClosed);
    }
  }
  // In the sum, exits are negative, so `-net` is what is still out. For example, an out of 5000
  // (-5000) plus a return of 2000 gives net -3000: a return of 3000 passes and 3001 is refused.
  // `IS ?3` also matches when both material ids are NULL.
  if (kind == "return") {
    if (!movement.order_id) return fail(kReturnNeedsOrder);
    // What left for this order and material outside reservations, net of returns and reversals.
    const auto net = TRY(query_integer(db,
                                        "SELECT COALESCE(sum(quantity_milli),0) FROM inventory_movements WHERE "
                                        "product_id=?1 AND order_id=?2 AND material_id IS ?3 AND "
                                        "reservation_entry_id IS NULL",
                                        {product_id, *movement.order_id, movement.material_id}));
    if (movement.quantity_milli > -net) return fail(kReturnTooLarge);
  }
  // This runs after the order lookup, so an "in" that names a missing order is answered with
  // kOrderNotFound first.
  if ((kind == "in" || kind == "adjustment") && (movement.order_id || movement.material_id)) {
    return fail(kManualWithOrder);
  }
  const auto movement_id = TRY(insert_inventory_movement(db, {.product_id = product_id,
                                                             .quantity_milli = stored,
                                                             .kind = kind,
                                                             .order_id = optional_view(movement.order_id),
                                                             .material_id = optional_view(movement.material_id),
                                                             .event_id = context.event_id,
                                                             .notes = movement.notes}));
  // The balance is read after the insert, and the earlier balance is derived from it. For example,
  // 10000 after an out stored as -2500 gives 12500 before.
  const auto balance = TRY(product_stock_balance(db, product_id));
  context.detail["before"] = {{"balance_milli", balance - stored}, {"product", std::move(product)}};
  context.detail["after"] = {{"balance_milli", balance}, {"movement_id", movement_id}};
  return {};
}

// A reversal of a reversal is refused. A movement tied to a reservation entry is handed to
// reverse_consumption, and none of the checks that follow apply to it. Any other movement is
// re-inserted with its quantity negated, after the checks on the product, returns and purchase.
ActionResult movement_reverse(const InventoryCommand& command, db::ChangeContext& context) {
  const auto reversal = TRY(decode_payload<Reversal>(command.payload));
  sqlite3* db = context.db;
  TRY(check_movement_notes(reversal.notes));
  auto reversed = TRY(load_inventory_record(db, RecordKind::movement, context.target_id));
  if (reversed.value("kind", "") == "reversal") return fail(kReversalOfReversal);
  if (optional_member(reversed, "reservation_entry_id")) {
    auto result = TRY(reverse_consumption(command, context, reversed, reversal.notes));
    context.detail["before"] = std::move(reversed);
    context.detail["after"] = std::move(result);
    return {};
  }
  const std::string product_id = reversed.value("product_id", "");
  const auto product = TRY(load_inventory_record(db, RecordKind::product, product_id));
  TRY(check_record_version(product, command.expected_version));
  TRY(require_not_archived(product));
  const auto order_id = optional_member(reversed, "order_id");
  const auto material_id = optional_member(reversed, "material_id");
  // Any return row for the same product, order and material blocks this, including a return that
  // was itself reversed, because the query tests only kind='return'.
  if (reversed.value("kind", "") == "out" && order_id) {
    const auto returned = TRY(query_integer(db,
                                             "SELECT EXISTS(SELECT 1 FROM inventory_movements WHERE kind='return' AND "
                                             "product_id=?1 AND order_id=?2 AND material_id IS ?3)",
                                             {product_id, *order_id, material_id}));
    if (returned != 0) return fail(kExitHasReturns);
  }
  // A movement from a purchase line also needs the purchase order's version to match the
  // reversal's, and that order's status is recomputed after the insert.
  const auto line_id = optional_member(reversed, "purchase_item_id");
  std::optional<std::string> purchase_id;
  if (line_id) {
    auto line = TRY(db::Statement::prepare(db, "SELECT purchase_id FROM purchase_items WHERE id=?1", {*line_id}));
    if (!TRY(line.step())) return fail(kRecordNotFound);
    purchase_id = line.text(0);
    const auto order = TRY(load_inventory_record(db, RecordKind::purchase, *purchase_id));
    TRY(check_record_version(order, reversal.purchase_expected_version));
  }
  const auto quantity = reversed.find("quantity_milli");
  // The stored quantity must be a JSON integer; it is negated for the reversal, so -2500 becomes
  // +2500.
  if (quantity == reversed.end() || !quantity->is_number_integer()) return fail(kStoredQuantityInvalid);
  TRY(require_not_reversed(db, context.target_id));
  const auto movement_id = TRY(insert_inventory_movement(db, {.product_id = product_id,
                                                             .quantity_milli = -quantity->get<std::int64_t>(),
                                                             .kind = "reversal",
                                                             .order_id = order_id,
                                                             .material_id = material_id,
                                                             .purchase_item_id = line_id,
                                                             .reverses_id = context.target_id,
                                                             .event_id = context.event_id,
                                                             .notes = reversal.notes}));
  // This runs after the insert, so the recomputation sees the reversal.
  if (purchase_id) TRY(recompute_purchase_status(db, *purchase_id));
  context.detail["before"] = std::move(reversed);
  context.detail["after"] = {{"movement_id", movement_id}};
  return {};
}

}  // namespace velno::inventory
