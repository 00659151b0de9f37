// Purchase orders and receipts: saving a draft, confirming or cancelling, receiving goods.
#include <set>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "inventory/actions.hpp"
#include "inventory/payload.hpp"
#include "inventory/records_ops.hpp"

namespace velno::inventory {
namespace {

// The user-facing sentences this file's checks return through fail(), one for each refusal below.
constexpr auto kDueDateInvalid = "Prazo inválido.";
constexpr auto kLineCountInvalid = "Informe entre 1 e 100 itens de compra.";
constexpr auto kCostInvalid = "Custo inválido.";
constexpr auto kPurchaseTooLarge = "Valor da compra excede o limite.";
constexpr auto kOnlyDraftsEditable = "Somente rascunhos de compra podem ser editados.";
constexpr auto kNoLines = "Pedido sem itens.";
constexpr auto kTransitionInvalid = "Transição de compra inválida.";
constexpr auto kNotReceivable = "Pedido precisa estar confirmado e possuir itens a receber.";
constexpr auto kRepeatedLine = "Item repetido no mesmo recebimento.";
constexpr auto kLineOfAnotherOrder = "Item de outro pedido.";
constexpr auto kReceiptAboveRemaining = "Recebimento excede a quantidade pendente do item.";

// Line checks cap a unit cost at 9,000,000,000 cents, and the order total is capped at
// 9,000,000,000,000 cents. The largest accepted line is 1,000,000,000 milli × 9,000,000,000, which
// gives 9,000,000,000,000,000 cents, so a single such line already exceeds the total cap. Even 100
// of them stay far inside 128 bits.
constexpr std::int64_t kMaxUnitCost = 9'000'000'000;
constexpr db::Int128 kMaxPurchaseTotal = 9'000'000'000'000;

// The record's row, which must exist and not be archived.
std::expected<Row, std::string> active_record(sqlite3* db, RecordKind kind, std::string_view id) {
  auto row = TRY(load_inventory_record(db, kind, id));
  TRY(require_not_archived(row));
  return row;
}

// {order, items}: the order's row and its lines in the order they were written.
std::expected<Row, std::string> order_with_lines(sqlite3* db, std::string_view id) {
  auto order = TRY(load_inventory_record(db, RecordKind::purchase, id));
  auto items = TRY(db::query_rows_json(db, "SELECT * FROM purchase_items WHERE purchase_id=?1 ORDER BY rowid", id));
  return Row{{"items", std::move(items)}, {"order", std::move(order)}};
}

// A line's value in cents, half up: (quantity × unit cost + 500) / 1000, in 128 bits.
db::Int128 line_value(std::int64_t quantity_milli, std::int64_t unit_cost_cents) {
  return (static_cast<db::Int128>(quantity_milli) * unit_cost_cents + 500) / 1000;
}

// The sum of every movement quantity booked against one purchase line. COALESCE turns a line with
// no movements into 0 rather than NULL.
std::expected<std::int64_t, std::string> received_on_line(sqlite3* db, std::string_view item_id) {
  auto statement = TRY(db::Statement::prepare(
      db, "SELECT COALESCE(sum(quantity_milli),0) FROM inventory_movements WHERE purchase_item_id=?1", {item_id}));
  TRY(statement.step());
  return statement.integer(0);
}

}  // namespace

// All checks (payload, supplier, notes, due date, line count, each line, total) run before the
// first write. A refused payload therefore never leaves a partly saved order. A new order gets the
// next number; an existing draft is rewritten, and its lines are replaced.
ActionResult purchase_save(const InventoryCommand& command, db::ChangeContext& context) {
  const auto purchase = TRY(decode_payload<Purchase>(command.payload));
  sqlite3* db = context.db;
  TRY(parse_record_id(purchase.supplier_id));
  const auto supplier = TRY(active_record(db, RecordKind::supplier, purchase.supplier_id));
  TRY(check_text_length(purchase.notes, 0, 2000));
  // An empty due date is accepted and stored as empty. Any non-empty date must parse as a civil
  // date.
  if (!purchase.due_date.empty() && !parse_civil_date(purchase.due_date)) return fail(kDueDateInvalid);
  // An order needs between 1 and 100 lines.
  if (purchase.items.empty() || purchase.items.size() > 100) return fail(kLineCountInvalid);
  db::Int128 total = 0;
  // Each line needs a well-formed product id, a quantity of 1 to 1,000,000,000 milli, a cost of 0
  // to kMaxUnitCost, and a product that exists and is not archived. Only then is its rounded value
  // added to the total.
  for (const auto& item : purchase.items) {
    TRY(parse_record_id(item.product_id));
    TRY(check_quantity_milli(item.quantity_milli));
    if (item.unit_cost_cents < 0 || item.unit_cost_cents > kMaxUnitCost) return fail(kCostInvalid);
    TRY(active_record(db, RecordKind::product, item.product_id));
    total += line_value(item.quantity_milli, item.unit_cost_cents);
  }
  // The cap applies to the sum of rounded line values, not to each line.
  if (total > kMaxPurchaseTotal) return fail(kPurchaseTooLarge);

  const auto& id = context.target_id;
  // The supplier's name is copied into the order row, so the order keeps the name it had when
  // saved.
  const std::string supplier_name = supplier.value("name", "");
  // No entity id means a new order. Its number is one above the highest existing number: the first
  // order gets 1, and after order 7 the next gets 8.
  if (!command.entity_id) {
    auto next = TRY(db::Statement::prepare(db, "SELECT COALESCE(max(number),0)+1 FROM purchase_orders"));
    TRY(next.step());
    TRY(db::execute(db,
                    "INSERT INTO purchase_orders(id,number,supplier_id,supplier_name,due_date,notes) "
                    "VALUES(?1,?2,?3,?4,?5,?6)",
                    {id, next.integer(0), purchase.supplier_id, supplier_name, purchase.due_date, purchase.notes}));
  } else {
    // Only a draft whose version matches the caller's expected version may be rewritten. The
    // "before" snapshot must be taken here, before the update and the delete below change it.
    const auto order = TRY(load_inventory_record(db, RecordKind::purchase, id));
    TRY(check_record_version(order, command.expected_version));
    if (order.value("status", "") != "draft") return fail(kOnlyDraftsEditable);
    context.detail["before"] = TRY(order_with_lines(db, id));
    TRY(db::execute(db,
                    "UPDATE purchase_orders SET supplier_id=?2,supplier_name=?3,due_date=?4,notes=?5,"
                    "version=version+1 WHERE id=?1",
                    {id, purchase.supplier_id, supplier_name, purchase.due_date, purchase.notes}));
    // Every old line is removed and the payload's lines are inserted afresh with new ids, so line
    // ids do not survive an edit.
    TRY(db::execute(db, "DELETE FROM purchase_items WHERE purchase_id=?1", {id}));
  }
  for (const auto& item : purchase.items) {
    // The product row is read again to copy its current name and unit into the line. Whether it is
    // active was already checked in the validation loop.
    const auto product = TRY(load_inventory_record(db, RecordKind::product, item.product_id));
    const std::string name = product.value("name", "");
    const std::string unit = product.value("unit", "");
    const std::string line_id = new_record_id();
    TRY(db::execute(db,
                    "INSERT INTO purchase_items(id,purchase_id,product_id,description,unit,quantity_milli,"
                    "unit_cost_cents) VALUES(?1,?2,?3,?4,?5,?6,?7)",
                    {line_id, id, item.product_id, name, unit, item.quantity_milli, item.unit_cost_cents}));
  }
  // Read back after all inserts, so "after" shows the stored lines with their new ids and the
  // bumped version.
  context.detail["after"] = TRY(order_with_lines(db, id));
  return {};
}

// Only two transitions are accepted: draft to ordered, and draft, ordered or partial to cancelled.
// Every other pair is refused, including a repeat of the current status. Notes must be 3 to 2000
// characters.
ActionResult purchase_status(const InventoryCommand& command, db::ChangeContext& context) {
  const auto change = TRY(decode_payload<PurchaseStatus>(command.payload));
  sqlite3* db = context.db;
  TRY(check_text_length(change.notes, 3, 2000));
  const auto& id = context.target_id;
  auto before = TRY(load_inventory_record(db, RecordKind::purchase, id));
  TRY(check_record_version(before, command.expected_version));
  const std::string status = before.value("status", "");
  // Confirming requires a supplier that is still active, at least one line, and an active product
  // on every line. Any failure leaves the order a draft.
  if (status == "draft" && change.status == "ordered") {
    TRY(active_record(db, RecordKind::supplier, before.value("supplier_id", "")));
    const auto lines = TRY(db::query_rows_json(db, "SELECT product_id FROM purchase_items WHERE purchase_id=?1", id));
    if (lines.empty()) return fail(kNoLines);
    for (const auto& line : lines) TRY(active_record(db, RecordKind::product, line.value("product_id", "")));
  } else if (!((status == "draft" || status == "ordered" || status == "partial") && change.status == "cancelled")) {
    return fail(kTransitionInvalid);
  }
  // change.status can only be "ordered" or "cancelled" here. The version is bumped, so a command
  // still holding the old version is refused by check_record_version.
  TRY(db::execute(db, "UPDATE purchase_orders SET status=?2,version=version+1 WHERE id=?1", {id, change.status}));
  context.detail["before"] = std::move(before);
  context.detail["after"] = TRY(load_inventory_record(db, RecordKind::purchase, id));
  return {};
}

// Books goods in against an ordered or partial order. Each receipt line becomes one movement of
// kind "purchase" tied to its purchase line. The order's status is then recomputed from all
// received quantities.
ActionResult purchase_receive(const InventoryCommand& command, db::ChangeContext& context) {
  const auto receipt = TRY(decode_payload<Receipt>(command.payload));
  sqlite3* db = context.db;
  TRY(check_movement_notes(receipt.notes));
  const auto& id = context.target_id;
  auto before = TRY(load_inventory_record(db, RecordKind::purchase, id));
  TRY(check_record_version(before, command.expected_version));
  const std::string status = before.value("status", "");
  // A receipt must carry 1 to 100 lines, and the order must be ordered or partial. Drafts,
  // cancelled orders and fully received orders are refused.
  if ((status != "ordered" && status != "partial") || receipt.items.empty() || receipt.items.size() > 100) {
    return fail(kNotReceivable);
  }
  auto received = nlohmann::json::array();
  // Holds views into the decoded receipt's item ids, which live for the whole call.
  std::set<std::string_view> seen;
  for (const auto& item : receipt.items) {
    TRY(parse_record_id(item.item_id));
    TRY(check_quantity_milli(item.quantity_milli));
    if (!seen.insert(item.item_id).second) return fail(kRepeatedLine);
    const auto lines =
        TRY(db::query_rows_json(db, "SELECT * FROM purchase_items WHERE id=?1 AND purchase_id=?2", {item.item_id, id}));
    // Empty when the line id does not exist or belongs to a different purchase order.
    if (lines.empty()) return fail(kLineOfAnotherOrder);
    const auto& line = lines[0];
    const std::string product_id = line.value("product_id", "");
    TRY(active_record(db, RecordKind::product, product_id));
    // The schema refuses it too, but only with a code of its own that no sentence names.
    const std::int64_t ordered = line.value("quantity_milli", std::int64_t{0});
    // For example, with 5,000 milli ordered and 3,000 already received, receiving 2,500 gives
    // 5,500 and is refused, while 2,000 fills the line. Movements inserted earlier in this loop
    // are counted.
    if (TRY(received_on_line(db, item.item_id)) + item.quantity_milli > ordered) return fail(kReceiptAboveRemaining);
    // insert_inventory_movement also refuses a negative resulting stock and bumps the product's
    // version.
    const auto movement_id = TRY(insert_inventory_movement(db, {.product_id = product_id,
                                                               .quantity_milli = item.quantity_milli,
                                                               .kind = "purchase",
                                                               .purchase_item_id = item.item_id,
                                                               .event_id = context.event_id,
                                                               .notes = receipt.notes}));
    received.push_back(
        {{"item_id", item.item_id}, {"movement_id", movement_id}, {"quantity_milli", item.quantity_milli}});
  }
  // Runs once, after every line is booked, so the status reflects the whole receipt: received when
  // nothing remains, otherwise partial.
  TRY(recompute_purchase_status(db, id));
  // Loaded after the recompute, so it carries the new status and version.
  auto after = TRY(load_inventory_record(db, RecordKind::purchase, id));
  context.detail["before"] = std::move(before);
  context.detail["after"] = {{"order", std::move(after)}, {"received", std::move(received)}};
  return {};
}

}  // namespace velno::inventory
