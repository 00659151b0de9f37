// The inventory input records as the shared record reader reads them.
#include "inventory/records.hpp"

#include "db/envelope_record.hpp"

namespace velno::inventory {

using json::field;

// The command record's spec is built once, on first use, from the shared envelope spec, and reused
// on every later call.
const json::RecordSpec<InventoryCommand>& InventoryCommand::spec() {
  static const auto spec = db::envelope_record_spec<InventoryCommand>("InventoryCommand");
  return spec;
}

// The optional order takes its place in the array form only when given: [] reads as {}.
const json::RecordSpec<InventoryRead>& InventoryRead::spec() {
  // Every field is defaulted, so {} reads the first page with no search or filter. An unknown key
  // is refused. The list keeps the struct's member order, which the header gives as the order of
  // the array form.
  static const json::RecordSpec<InventoryRead> spec{"InventoryRead", json::UnknownKeys::refuse, {
      field("query", &InventoryRead::query).or_default(),
      field("offset", &InventoryRead::offset).or_default(),
      field("limit", &InventoryRead::limit).or_default(),
      field("reservation_order_id", &InventoryRead::reservation_order_id).or_default(),
  }};
  return spec;
}

// All three fields are defaulted: {} asks for the first page of every inventory event.
const json::RecordSpec<InventoryHistory>& InventoryHistory::spec() {
  static const json::RecordSpec<InventoryHistory> spec{"InventoryHistory", json::UnknownKeys::refuse, {
      field("entity_id", &InventoryHistory::entity_id).or_default(),
      field("offset", &InventoryHistory::offset).or_default(),
      field("limit", &InventoryHistory::limit).or_default(),
  }};
  return spec;
}

// Only the four descriptive texts have or_default. SKU, name, unit, minimum and both costs carry
// no default here.
const json::RecordSpec<Product>& Product::spec() {
  static const json::RecordSpec<Product> spec{"Product", json::UnknownKeys::refuse, {
      field("sku", &Product::sku),
      field("name", &Product::name),
      field("unit", &Product::unit),
      field("minimum_milli", &Product::minimum_milli),
      field("product_type", &Product::product_type).or_default(),
      field("category", &Product::category).or_default(),
      field("manufacturer_reference", &Product::manufacturer_reference).or_default(),
      field("location", &Product::location).or_default(),
      field("acquisition_cost_cents", &Product::acquisition_cost_cents),
      field("suggested_price_cents", &Product::suggested_price_cents),
  }};
  return spec;
}

// No field has a default, and unknown keys are refused.
const json::RecordSpec<Supplier>& Supplier::spec() {
  static const json::RecordSpec<Supplier> spec{"Supplier", json::UnknownKeys::refuse, {
      field("name", &Supplier::name),
      field("document", &Supplier::document),
      field("phone", &Supplier::phone),
      field("email", &Supplier::email),
      field("address", &Supplier::address),
      field("notes", &Supplier::notes),
  }};
  return spec;
}

// A single boolean that decides between archiving and restoring.
const json::RecordSpec<Archive>& Archive::spec() {
  static const json::RecordSpec<Archive> spec{"Archive", json::UnknownKeys::refuse, {
      field("archived", &Archive::archived),
  }};
  return spec;
}

// order_id and material_id are optional strings without or_default.
const json::RecordSpec<Movement>& Movement::spec() {
  static const json::RecordSpec<Movement> spec{"Movement", json::UnknownKeys::refuse, {
      field("kind", &Movement::kind),
      field("quantity_milli", &Movement::quantity_milli),
      field("notes", &Movement::notes),
      field("order_id", &Movement::order_id),
      field("material_id", &Movement::material_id),
  }};
  return spec;
}

// purchase_expected_version is optional, unlike the plain versions in other payloads.
const json::RecordSpec<Reversal>& Reversal::spec() {
  static const json::RecordSpec<Reversal> spec{"Reversal", json::UnknownKeys::refuse, {
      field("notes", &Reversal::notes),
      field("purchase_expected_version", &Reversal::purchase_expected_version),
  }};
  return spec;
}

// Decoding checks JSON types only. purchase_save enforces a quantity of 1 to 1,000,000,000 milli
// and a cost of 0 to 9,000,000,000 cents.
const json::RecordSpec<PurchaseItem>& PurchaseItem::spec() {
  static const json::RecordSpec<PurchaseItem> spec{"PurchaseItem", json::UnknownKeys::refuse, {
      field("product_id", &PurchaseItem::product_id),
      field("quantity_milli", &PurchaseItem::quantity_milli),
      field("unit_cost_cents", &PurchaseItem::unit_cost_cents),
  }};
  return spec;
}

// due_date and notes carry no default here, yet purchase_save accepts an empty due date. The item
// count (1 to 100) is checked there too.
const json::RecordSpec<Purchase>& Purchase::spec() {
  static const json::RecordSpec<Purchase> spec{"Purchase", json::UnknownKeys::refuse, {
      field("supplier_id", &Purchase::supplier_id),
      field("due_date", &Purchase::due_date),
      field("notes", &Purchase::notes),
      field("items", &Purchase::items),
  }};
  return spec;
}

// status is free text at this point; purchase_status accepts only "ordered" or "cancelled", and
// only from certain current statuses.
const json::RecordSpec<PurchaseStatus>& PurchaseStatus::spec() {
  static const json::RecordSpec<PurchaseStatus> spec{"PurchaseStatus", json::UnknownKeys::refuse, {
      field("status", &PurchaseStatus::status),
      field("notes", &PurchaseStatus::notes),
  }};
  return spec;
}

// item_id names a purchase_items row, and purchase_receive requires it to belong to the command's
// order.
const json::RecordSpec<ReceiptItem>& ReceiptItem::spec() {
  static const json::RecordSpec<ReceiptItem> spec{"ReceiptItem", json::UnknownKeys::refuse, {
      field("item_id", &ReceiptItem::item_id),
      field("quantity_milli", &ReceiptItem::quantity_milli),
  }};
  return spec;
}

// notes are checked by check_movement_notes, and 1 to 100 items by purchase_receive.
const json::RecordSpec<Receipt>& Receipt::spec() {
  static const json::RecordSpec<Receipt> spec{"Receipt", json::UnknownKeys::refuse, {
      field("notes", &Receipt::notes),
      field("items", &Receipt::items),
  }};
  return spec;
}

// material_id is optional, and the other three fields carry no default.
const json::RecordSpec<Reserve>& Reserve::spec() {
  static const json::RecordSpec<Reserve> spec{"Reserve", json::UnknownKeys::refuse, {
      field("order_id", &Reserve::order_id),
      field("material_id", &Reserve::material_id),
      field("quantity_milli", &Reserve::quantity_milli),
      field("notes", &Reserve::notes),
  }};
  return spec;
}

// product_expected_version is a plain integer, so it has no absent state.
const json::RecordSpec<Operation>& Operation::spec() {
  static const json::RecordSpec<Operation> spec{"Operation", json::UnknownKeys::refuse, {
      field("quantity_milli", &Operation::quantity_milli),
      field("notes", &Operation::notes),
      field("product_expected_version", &Operation::product_expected_version),
  }};
  return spec;
}

}  // namespace velno::inventory
