// Products and suppliers: creating, editing, archiving and restoring them.
#include <array>
#include <algorithm>

#include "common/expected.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "inventory/actions.hpp"
#include "inventory/payload.hpp"
#include "inventory/records_ops.hpp"
#include "registers/validation.hpp"

namespace velno::inventory {
namespace {

constexpr auto kUnitOrMinimumInvalid = "Unidade ou estoque mínimo inválido.";
constexpr auto kTypeOrMoneyInvalid = "Tipo ou referência monetária de produto inválida.";
constexpr auto kProductCodeTaken = "Código de produto já cadastrado.";
// This one sentence answers two refusals when updating a product: a unique clash, and a database
// error whose message names inventory_unit_frozen.
constexpr auto kProductUpdateRefused = "Código já cadastrado ou unidade original diferente. A unidade é imutável.";
constexpr auto kRecordRequired = "Informe o cadastro.";
constexpr auto kProductHasStock = "Produto com saldo não pode ser arquivado.";
constexpr auto kOpenPurchases = "Há pedidos de compra em aberto vinculados ao cadastro.";

// The bound is in cents and inclusive. It applies separately to the acquisition cost and to the
// suggested price.
constexpr std::int64_t kMaxProductMoney = 9'000'000'000;

// The unit must match one of these exactly, byte for byte. It is bound as sent, without trimming,
// so " kg" is refused.
bool is_unit(std::string_view unit) {
  constexpr std::array<std::string_view, 5> units{"unit", "kg", "m2", "liter", "meter"};
  return std::ranges::find(units, unit) != units.end();
}

// This is tested on the resolved value, so a type taken from the stored row or from the default
// must pass too.
bool is_product_type(std::string_view type) { return type == "part" || type == "material" || type == "unclassified"; }

// The value of a member the payload may leave out: the payload's when it carries the member
// (an array payload carries all of them), else the stored product's, else the default.
struct Optionals {
  // payload is held by reference and must outlive this struct. stored is null on a creation, so
  // omitted members fall straight to the default.
  const nlohmann::json& payload;
  const Row* stored;

  // A non-object payload counts as sending every member. An object sends only the members it
  // contains. Example: an edit whose object has no "location" keeps the stored location, while
  // "location": "" clears it.
  bool sent(std::string_view key) const { return !payload.is_object() || payload.contains(key); }

  std::string text(std::string_view key, std::string_view sent_value, std::string_view fallback) const {
    // Only a sent text is trimmed. A stored text comes back as stored.
    if (sent(key)) return std::string(trim_unicode_whitespace(sent_value));
    if (stored) return stored->value(std::string(key), std::string(fallback));
    return std::string(fallback);
  }

  // A sent member returns the decoded value even when it holds nothing. The stored value is used
  // only when the row holds an integer there.
  std::optional<std::int64_t> integer(std::string_view key, std::optional<std::int64_t> sent_value) const {
    if (sent(key)) return sent_value;
    if (stored) {
      const auto& value = (*stored)[std::string(key)];
      if (value.is_number_integer()) return value.get<std::int64_t>();
    }
    return std::nullopt;
  }
};

// Only the extended unique-constraint code counts. Any other failure keeps the database's own
// message.
bool is_unique_failure(const db::DbError& error) { return error.extended == SQLITE_CONSTRAINT_UNIQUE; }

// Answers whether any purchase order that is still open (draft, ordered or partial) lists the
// product or is addressed to the supplier.
std::expected<bool, std::string> has_open_purchases(sqlite3* db, RecordKind kind, std::string_view id) {
  // EXISTS always gives one row holding 0 or 1. For a product, the lookup goes through
  // purchase_items to reach the order's status; for a supplier, the orders are read directly.
  auto statement = TRY(db::Statement::prepare(
      db,
      kind == RecordKind::product
          ? "SELECT EXISTS(SELECT 1 FROM purchase_items i JOIN purchase_orders p ON p.id=i.purchase_id "
            "WHERE i.product_id=?1 AND p.status IN('draft','ordered','partial'))"
          : "SELECT EXISTS(SELECT 1 FROM purchase_orders WHERE supplier_id=?1 AND "
            "status IN('draft','ordered','partial'))",
      {id}));
  TRY(statement.step());
  return statement.integer(0) != 0;
}

ActionResult set_archived(const InventoryCommand& command, db::ChangeContext& context, RecordKind kind) {
  // The payload is decoded before the entity_id check, so a malformed payload is refused first.
  const auto archive = TRY(decode_payload<Archive>(command.payload));
  // Archiving needs an existing record. Without entity_id, target_id would be a fresh id.
  if (!command.entity_id) return std::unexpected(std::string(kRecordRequired));
  const auto& id = context.target_id;
  auto before = TRY(load_inventory_record(context.db, kind, id));
  TRY(check_record_version(before, command.expected_version));
  // Restoring skips both checks. Only archiving is blocked by stock or by open purchases.
  if (archive.archived) {
    // Any nonzero balance blocks archiving, whether positive or negative.
    if (kind == RecordKind::product && TRY(product_stock_balance(context.db, id)) != 0) {
      return std::unexpected(std::string(kProductHasStock));
    }
    if (TRY(has_open_purchases(context.db, kind, id))) return std::unexpected(std::string(kOpenPurchases));
  }
  // The CASE has no ELSE, so ?2 = 0 sets archived_at to NULL, which is a restore; ?2 = 1 stamps
  // the current UTC time with fractional seconds. The version rises in both cases, even when the
  // state was already set.
  TRY(db::execute(context.db,
                  kind == RecordKind::product
                      ? "UPDATE inventory_products SET archived_at=CASE WHEN ?2 THEN "
                        "strftime('%Y-%m-%dT%H:%M:%fZ','now') END,version=version+1 WHERE id=?1"
                      : "UPDATE suppliers SET archived_at=CASE WHEN ?2 THEN "
                        "strftime('%Y-%m-%dT%H:%M:%fZ','now') END,version=version+1 WHERE id=?1",
                  {id, archive.archived ? 1 : 0}));
  context.detail["before"] = std::move(before);
  // The row is read again after the update so that `after` shows the new version and timestamp.
  context.detail["after"] = TRY(load_inventory_record(context.db, kind, id));
  return {};
}

}  // namespace

ActionResult product_save(const InventoryCommand& command, db::ChangeContext& context) {
  const auto product = TRY(decode_payload<Product>(command.payload));
  TRY(check_text_length(product.sku, 1, 80));
  TRY(check_text_length(product.name, 1, 200));
  // minimum_milli must lie in 0..1,000,000,000 inclusive. It is bound as sent.
  if (!is_unit(product.unit) || product.minimum_milli < 0 || product.minimum_milli > 1'000'000'000) {
    return std::unexpected(std::string(kUnitOrMinimumInvalid));
  }
  const bool editing = command.entity_id.has_value();
  std::optional<Row> stored;
  // The stored row is loaded before the optional members are resolved, because omitted members
  // fall back to it. A failed load refuses the save.
  if (editing) stored = TRY(load_inventory_record(context.db, RecordKind::product, context.target_id));

  const Optionals optionals{command.payload, stored ? &*stored : nullptr};
  const auto product_type = optionals.text("product_type", product.product_type, "unclassified");
  const auto category = optionals.text("category", product.category, "");
  const auto reference = optionals.text("manufacturer_reference", product.manufacturer_reference, "");
  const auto location = optionals.text("location", product.location, "");
  const auto cost = optionals.integer("acquisition_cost_cents", product.acquisition_cost_cents);
  const auto price = optionals.integer("suggested_price_cents", product.suggested_price_cents);
  // An absent amount is accepted. A present one must lie within 0..kMaxProductMoney.
  const auto money_ok = [](std::optional<std::int64_t> cents) {
    return !cents || (*cents >= 0 && *cents <= kMaxProductMoney);
  };
  if (!is_product_type(product_type) || !money_ok(cost) || !money_ok(price)) {
    return std::unexpected(std::string(kTypeOrMoneyInvalid));
  }
  // A minimum length of 0 lets these members be empty. They are checked after resolution, so
  // stored values are checked too.
  TRY(check_text_length(category, 0, 80));
  TRY(check_text_length(reference, 0, 120));
  TRY(check_text_length(location, 0, 120));

  // The lengths above were checked on the decoded sku and name, but the trimmed texts are what get
  // bound.
  const std::string sku(trim_unicode_whitespace(product.sku));
  const std::string name(trim_unicode_whitespace(product.name));
  const auto& id = context.target_id;
  if (!editing) {
    TRY(map_error(db::execute(context.db,
                              "INSERT INTO inventory_products(id,sku,name,unit,minimum_milli,product_type,category,"
                              "manufacturer_reference,location,acquisition_cost_cents,suggested_price_cents) "
                              "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                              {id, sku, name, product.unit, product.minimum_milli, product_type, category, reference,
                               location, cost, price}),
                  [](db::DbError error) {
                    return is_unique_failure(error) ? std::string(kProductCodeTaken)
                                                    : db::db_error_message(std::move(error));
                  }));
  } else {
    // Version and archive state are checked on the row already loaded. An archived product cannot
    // be edited until it is restored.
    TRY(check_record_version(*stored, command.expected_version));
    TRY(require_not_archived(*stored));
    // `before` is recorded ahead of the UPDATE so it reflects the row as it was.
    context.detail["before"] = *stored;
    TRY(map_error(db::execute(context.db,
                              "UPDATE inventory_products SET sku=?2,name=?3,unit=?4,minimum_milli=?5,product_type=?6,"
                              "category=?7,manufacturer_reference=?8,location=?9,acquisition_cost_cents=?10,"
                              "suggested_price_cents=?11,version=version+1 WHERE id=?1",
                              {id, sku, name, product.unit, product.minimum_milli, product_type, category, reference,
                               location, cost, price}),
                  [](db::DbError error) {
                    const bool refused = is_unique_failure(error) ||
                                         error.message.find("inventory_unit_frozen") != std::string::npos;
                    return refused ? std::string(kProductUpdateRefused) : db::db_error_message(std::move(error));
                  }));
  }
  context.detail["after"] = TRY(load_inventory_record(context.db, RecordKind::product, id));
  return {};
}

ActionResult supplier_save(const InventoryCommand& command, db::ChangeContext& context) {
  const auto supplier = TRY(decode_payload<Supplier>(command.payload));
  registers::PartyRecord party{std::nullopt,   supplier.name,  supplier.document, supplier.phone,
                               supplier.email, supplier.address, supplier.notes};
  // The INSERT and UPDATE bind the party's fields after validation, not the decoded supplier's.
  TRY(registers::validate_party_record(party));
  const auto& id = context.target_id;
  // A creation has no version check and no error mapping, so any database failure keeps its own
  // message.
  if (!command.entity_id) {
    TRY(db::execute(context.db,
                    "INSERT INTO suppliers(id,name,document,phone,email,address,notes) VALUES(?1,?2,?3,?4,?5,?6,?7)",
                    {id, party.name, party.document, party.phone, party.email, party.address, party.notes}));
  } else {
    // Only an edit records `before`. A creation's detail carries `after` alone.
    auto before = TRY(load_inventory_record(context.db, RecordKind::supplier, id));
    TRY(check_record_version(before, command.expected_version));
    TRY(require_not_archived(before));
    context.detail["before"] = std::move(before);
    TRY(db::execute(context.db,
                    "UPDATE suppliers SET name=?2,document=?3,phone=?4,email=?5,address=?6,notes=?7,"
                    "version=version+1 WHERE id=?1",
                    {id, party.name, party.document, party.phone, party.email, party.address, party.notes}));
  }
  context.detail["after"] = TRY(load_inventory_record(context.db, RecordKind::supplier, id));
  return {};
}

ActionResult product_archive(const InventoryCommand& command, db::ChangeContext& context) {
  return set_archived(command, context, RecordKind::product);
}

ActionResult supplier_archive(const InventoryCommand& command, db::ChangeContext& context) {
  return set_archived(command, context, RecordKind::supplier);
}

}  // namespace velno::inventory
