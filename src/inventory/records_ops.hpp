// The record operations every inventory action shares: loading a record as a JSON row, the
// version, archive, quantity and notes checks, a product's balance, the one writer of stock
// movements and the recomputation of a purchase order's status from its receipts. Each runs on
// the open write transaction of `change_inventory` and answers a value or one sentence; on a
// sentence the caller's transaction is rolled back, so nothing written here survives it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/statement.hpp"

namespace velno::inventory {

inline constexpr auto kRecordNotFound = "Registro não encontrado.";
inline constexpr auto kRecordChanged = "Registro alterado. Atualize a ficha antes de salvar.";
inline constexpr auto kRecordArchived = "Cadastro arquivado. Restaure antes de operar.";
inline constexpr auto kInvalidQuantity = "Quantidade deve ser positiva e ter no máximo três casas decimais.";
inline constexpr auto kNegativeStock = "Saldo insuficiente. Estoque negativo não é permitido.";
// A stored movement about to be reversed whose quantity is not an integer.
inline constexpr auto kStoredQuantityInvalid = "Quantidade inválida.";

// A record as a JSON object of all its columns, keys in byte order.
using Row = nlohmann::json;

// The first column of the first row of `sql` as an integer (0 without a row); db_error_message
// on failure. Reads only.
std::expected<std::int64_t, std::string> query_integer(sqlite3* db, std::string_view sql,
                                                       std::initializer_list<db::SqlValue> values);

enum class RecordKind { product, supplier, purchase, movement };

// "SELECT * FROM <table> WHERE id=?1" with the id compared exactly as stored; kRecordNotFound
// without a row, the db_error_message sentence on a failure. Reads only.
std::expected<Row, std::string> load_inventory_record(sqlite3* db, RecordKind kind, std::string_view id);

// kRecordChanged unless `expected` is present and equals the row's integer `version`.
std::expected<void, std::string> check_record_version(const Row& row, std::optional<std::int64_t> expected);

// kRecordArchived when the row's `archived_at` is set.
std::expected<void, std::string> require_not_archived(const Row& row);

// The row's member `key` when it is a text; nothing when it is absent or of another type. The view
// points into `row`.
std::optional<std::string_view> optional_member(const Row& row, const char* key);

// kInvalidQuantity unless 1 ≤ quantity ≤ 1,000,000,000.
std::expected<void, std::string> check_quantity_milli(std::int64_t quantity);

// Notes stored on a movement as received: 3 to 2000 characters after trimming, counted both as
// the page's rule counts them and as the column's check does (only spaces trimmed), so that
// notes padded with other white space get the length sentence, not the database's.
std::expected<void, std::string> check_movement_notes(std::string_view notes);

// "Movimentação já estornada." when another movement already reverses the movement `id` (the
// schema's unique reversal would only give the database's duplicate-record sentence).
std::expected<void, std::string> require_not_reversed(sqlite3* db, std::string_view id);

// The sum of the product's movements, through the product index; db_error_message on failure.
std::expected<std::int64_t, std::string> product_stock_balance(sqlite3* db, std::string_view product_id);

// One stock movement to write. `entry_id` and `id` link a reservation entry's movement (both
// or neither); without them the movement gets a new id.
struct NewMovement {
  std::string_view product_id;
  std::int64_t quantity_milli;
  std::string_view kind;
  std::optional<std::string_view> order_id = {};
  std::optional<std::string_view> material_id = {};
  std::optional<std::string_view> purchase_item_id = {};
  std::optional<std::string_view> reverses_id = {};
  std::string_view event_id;
  std::string_view notes;
  std::optional<std::string_view> entry_id = {};
  std::optional<std::string_view> id = {};
};

// Writes the movement and adds one to its product's version; answers the movement's id. A
// movement that would take the balance below zero is refused with kNegativeStock before the
// insert (the schema would report it as taking reserved stock); the schema's refusals become
// "Saldo disponível insuficiente. Há quantidades reservadas para OS." and "Material deve
// pertencer à OS e usar a mesma unidade do produto."; any other failure db_error_message.
std::expected<std::string, std::string> insert_inventory_movement(sqlite3* db, const NewMovement& movement);

// Sets the purchase order's status to what its receipts say ("received", "partial" or
// "ordered") and adds one to its version, also when the status stays; a cancelled order is left
// untouched. kRecordNotFound for an unknown order, db_error_message on failure.
std::expected<void, std::string> recompute_purchase_status(sqlite3* db, std::string_view purchase_id);

}  // namespace velno::inventory
