// The shared inventory record operations (see records_ops.hpp).
#include "inventory/records_ops.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"

namespace velno::inventory {
namespace {

// One SELECT by id for each record kind. The trailing empty view is reached only for a value
// outside the enum.
std::string_view select_by_id(RecordKind kind) {
  switch (kind) {
    case RecordKind::product: return "SELECT * FROM inventory_products WHERE id=?1";
    case RecordKind::supplier: return "SELECT * FROM suppliers WHERE id=?1";
    case RecordKind::purchase: return "SELECT * FROM purchase_orders WHERE id=?1";
    case RecordKind::movement: return "SELECT * FROM inventory_movements WHERE id=?1";
  }
  return {};
}

// The length of `text` as SQL's length(trim(text)) measures it: only spaces trimmed.
std::size_t sql_trimmed_length(std::string_view text) {
  // For example, "  ab  " starts at 2 and ends at 3, so "ab" is counted as 2 scalar values. Tabs
  // and newlines are not trimmed.
  const auto first = text.find_first_not_of(' ');
  // Empty text and text made only of spaces both measure 0.
  if (first == std::string_view::npos) return 0;
  return count_scalar_values(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Translates the schema's refusal codes, found by substring in the error message, into sentences.
// Any other error falls through to the generic database sentence.
std::string movement_error_message(db::DbError error) {
  if (error.message.find("reservation_insufficient_available") != std::string::npos) {
    return "Saldo disponível insuficiente. Há quantidades reservadas para OS.";
  }
  if (error.message.find("negative_stock") != std::string::npos) return kNegativeStock;
  if (error.message.find("material_unit_or_order") != std::string::npos) {
    return "Material deve pertencer à OS e usar a mesma unidade do produto.";
  }
  return db::db_error_message(std::move(error));
}

}  // namespace

// Returns 0 when the query yields no row, as well as the first column of the first row otherwise.
std::expected<std::int64_t, std::string> query_integer(sqlite3* db, std::string_view sql,
                                                       std::initializer_list<db::SqlValue> values) {
  auto statement = TRY(db::Statement::prepare(db, sql, values));
  if (!TRY(statement.step())) return 0;
  return statement.integer(0);
}

// Returns only the first row. A missing id gives the not-found sentence rather than an empty row.
std::expected<Row, std::string> load_inventory_record(sqlite3* db, RecordKind kind, std::string_view id) {
  auto rows = TRY(db::query_rows_json(db, select_by_id(kind), id));
  if (rows.empty()) return std::unexpected(std::string(kRecordNotFound));
  return std::move(rows[0]);
}

// An absent expected version, a missing or non-integer stored version, and a mismatch all give the
// same "record changed" sentence.
std::expected<void, std::string> check_record_version(const Row& row, std::optional<std::int64_t> expected) {
  const auto version = row.find("version");
  if (!expected || version == row.end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != *expected) {
    return std::unexpected(std::string(kRecordChanged));
  }
  return {};
}

// A row counts as active when archived_at is absent or null.
std::expected<void, std::string> require_not_archived(const Row& row) {
  const auto archived = row.find("archived_at");
  if (archived != row.end() && !archived->is_null()) return std::unexpected(std::string(kRecordArchived));
  return {};
}

// The view points into the row's own string, so it stays valid only while the row lives unchanged.
// A missing or non-string member gives nullopt.
std::optional<std::string_view> optional_member(const Row& row, const char* key) {
  const auto value = row.find(key);
  if (value != row.end() && value->is_string()) return std::string_view(value->get_ref<const std::string&>());
  return std::nullopt;
}

// Quantities are in thousandths: 1 is the smallest accepted and 1,000,000,000 the largest.
std::expected<void, std::string> check_quantity_milli(std::int64_t quantity) {
  if (quantity < 1 || quantity > 1'000'000'000) return std::unexpected(std::string(kInvalidQuantity));
  return {};
}

std::expected<void, std::string> check_movement_notes(std::string_view notes) {
  TRY(check_text_length(notes, 3, 2000));
  // A second limit measured as SQL trims. Passing "" reuses the sentence check_text_length gives
  // for notes that are too short.
  if (sql_trimmed_length(notes) > 2000) return check_text_length("", 3, 2000);  // the same sentence
  return {};
}

std::expected<void, std::string> require_not_reversed(sqlite3* db, std::string_view id) {
  // EXISTS yields 0 or 1, so any movement already reversing this one refuses a second reversal.
  if (TRY(query_integer(db, "SELECT EXISTS(SELECT 1 FROM inventory_movements WHERE reverses_id=?1)", {id})) != 0) {
    return std::unexpected(std::string("Movimentação já estornada."));
  }
  return {};
}

std::expected<std::int64_t, std::string> product_stock_balance(sqlite3* db, std::string_view product_id) {
  // The product's balance is the sum of all its movements, and 0 when it has none.
  return query_integer(db, "SELECT COALESCE(sum(quantity_milli),0) FROM inventory_movements WHERE product_id=?1",
                        {product_id});
}

// Uses the caller's id when given, otherwise a new one. The balance check runs first: a balance of
// 2,000 with a movement of −3,000 gives −1,000 and is refused before any insert.
std::expected<std::string, std::string> insert_inventory_movement(sqlite3* db, const NewMovement& movement) {
  const std::string id = movement.id ? std::string(*movement.id) : new_record_id();
  const auto balance = TRY(product_stock_balance(db, movement.product_id));
  if (balance + movement.quantity_milli < 0) return std::unexpected(std::string(kNegativeStock));
  TRY(map_error(db::execute(db,
                            "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,order_id,material_id,"
                            "purchase_item_id,reverses_id,event_id,notes,reservation_entry_id) "
                            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                            {id, movement.product_id, movement.quantity_milli, movement.kind, movement.order_id,
                             movement.material_id, movement.purchase_item_id, movement.reverses_id,
                             movement.event_id, movement.notes, movement.entry_id}),
                movement_error_message));
  // Bumping the product's version makes any command still holding the old product version be
  // refused.
  TRY(db::execute(db, "UPDATE inventory_products SET version=version+1 WHERE id=?1", {movement.product_id}));
  return id;
}

// Cancelled orders keep their status. Otherwise the first column is the sum over lines of ordered
// minus received, and the second is the total received.
std::expected<void, std::string> recompute_purchase_status(sqlite3* db, std::string_view purchase_id) {
  const auto order = TRY(load_inventory_record(db, RecordKind::purchase, purchase_id));
  if (order.value("status", "") == "cancelled") return {};
  auto totals = TRY(db::Statement::prepare(
      db,
      "SELECT COALESCE(sum(i.quantity_milli-COALESCE((SELECT sum(quantity_milli) FROM inventory_movements "
      "WHERE purchase_item_id=i.id),0)),0),COALESCE(sum(COALESCE((SELECT sum(quantity_milli) FROM "
      "inventory_movements WHERE purchase_item_id=i.id),0)),0) FROM purchase_items i WHERE i.purchase_id=?1",
      {purchase_id}));
  TRY(totals.step());
  const std::int64_t to_receive = totals.integer(0);
  const std::int64_t received = totals.integer(1);
  // Zero remaining wins first. For example, lines of 5,000 fully received and 2,000 untouched give
  // 2,000 and 5,000, so the order becomes partial; nothing received yet gives ordered.
  const char* status = to_receive == 0 ? "received" : received <= 0 ? "ordered" : "partial";
  // The version is bumped even when the status is unchanged.
  TRY(db::execute(db, "UPDATE purchase_orders SET status=?2,version=version+1 WHERE id=?1", {purchase_id, status}));
  return {};
}

}  // namespace velno::inventory
