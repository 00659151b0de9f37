// The inventory input records: the three command inputs and the payloads of the actions of
// `change_inventory`, declared once for the shared record reader. Every record refuses keys it
// does not declare and also reads from an array of its field values in declaration order.
// Decoding checks shape and JSON types only; the rules live with the actions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/envelope.hpp"
#include "json/record_reader.hpp"

namespace velno::inventory {

// Input of `change_inventory`: the change envelope (request_id, employee_id, action,
// entity_id, expected_version, payload); a null payload is a present one.
struct InventoryCommand : db::CommandEnvelope {
  static const json::RecordSpec<InventoryCommand>& spec();
};

// Input of `load_inventory`; every field defaulted, so {} and [] read the first page.
struct InventoryRead {
  std::string query;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;  // 0: the default page size
  std::optional<std::string> reservation_order_id;

  static const json::RecordSpec<InventoryRead>& spec();
};

// Input of `load_inventory_history`: the events of one record (or all), one page.
struct InventoryHistory {
  std::optional<std::string> entity_id;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;

  static const json::RecordSpec<InventoryHistory>& spec();
};

// Payload of `product_save`. The four texts and the two costs keep a stored value when the
// payload leaves them out, which only the payload itself tells (product_fields).
struct Product {
  std::string sku;
  std::string name;
  std::string unit;
  std::int64_t minimum_milli = 0;
  std::string product_type;
  std::string category;
  std::string manufacturer_reference;
  std::string location;
  std::optional<std::int64_t> acquisition_cost_cents;
  std::optional<std::int64_t> suggested_price_cents;

  static const json::RecordSpec<Product>& spec();
};

// Payload of `supplier_save`: every field required.
struct Supplier {
  std::string name;
  std::string document;
  std::string phone;
  std::string email;
  std::string address;
  std::string notes;

  static const json::RecordSpec<Supplier>& spec();
};

// Payload of `product_archive` and `supplier_archive`: true archives, false restores.
struct Archive {
  bool archived = false;

  static const json::RecordSpec<Archive>& spec();
};

// Payload of `movement_create`; `entity_id` names the product.
struct Movement {
  std::string kind;
  std::int64_t quantity_milli = 0;
  std::string notes;
  std::optional<std::string> order_id;
  std::optional<std::string> material_id;

  static const json::RecordSpec<Movement>& spec();
};

// Payload of `movement_reverse`; `entity_id` names the movement.
struct Reversal {
  std::string notes;
  std::optional<std::int64_t> purchase_expected_version;

  static const json::RecordSpec<Reversal>& spec();
};

struct PurchaseItem {
  std::string product_id;
  std::int64_t quantity_milli = 0;
  std::int64_t unit_cost_cents = 0;

  static const json::RecordSpec<PurchaseItem>& spec();
};

// Payload of `purchase_save`; `entity_id` names the draft to rewrite, or none for a new order.
struct Purchase {
  std::string supplier_id;
  std::string due_date;
  std::string notes;
  std::vector<PurchaseItem> items;

  static const json::RecordSpec<Purchase>& spec();
};

// Payload of `purchase_status`.
struct PurchaseStatus {
  std::string status;
  std::string notes;

  static const json::RecordSpec<PurchaseStatus>& spec();
};

struct ReceiptItem {
  std::string item_id;
  std::int64_t quantity_milli = 0;

  static const json::RecordSpec<ReceiptItem>& spec();
};

// Payload of `purchase_receive`; `entity_id` names the purchase order.
struct Receipt {
  std::string notes;
  std::vector<ReceiptItem> items;

  static const json::RecordSpec<Receipt>& spec();
};

// Payload of `reservation_create`; `entity_id` names the product.
struct Reserve {
  std::string order_id;
  std::optional<std::string> material_id;
  std::int64_t quantity_milli = 0;
  std::string notes;

  static const json::RecordSpec<Reserve>& spec();
};

// Payload of `reservation_release` and `reservation_consume`; `entity_id` names the reservation.
struct Operation {
  std::int64_t quantity_milli = 0;
  std::string notes;
  std::int64_t product_expected_version = 0;

  static const json::RecordSpec<Operation>& spec();
};

}  // namespace velno::inventory
