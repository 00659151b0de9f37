// The service-order records as the shared record reader reads them.
#include "service_orders/records.hpp"

#include <nlohmann/json.hpp>

#include "db/envelope_record.hpp"
#include "json/canonical_json.hpp"

namespace velno::service_orders {
namespace {

// A field of a member declared on the db record the input derives from.
template <class Input, class Base, class M>
json::Field<Input> base_field(std::string_view name, M Base::*member) {
  // The member pointer is declared on Base (the db record). It converts implicitly to a pointer to
  // member of Input because Input derives from Base, so the derived input records can reuse the db
  // record's fields.
  return json::field<Input, M>(name, member);
}

}  // namespace

// The spec is a function-local static, built once on the first call and shared by every later
// read. UnknownKeys::refuse makes a key that is not declared fail the read.
const json::RecordSpec<CreateOrderInput>& CreateOrderInput::spec() {
  using Self = CreateOrderInput;
  using db::CreateOrder;
  static const json::RecordSpec<Self> spec{"CreateOrder", json::UnknownKeys::refuse, {
      base_field<Self>("request_id", &CreateOrder::request_id),
      base_field<Self>("source_revision_id", &CreateOrder::source_revision_id),
      base_field<Self>("customer_id", &CreateOrder::customer_id),
      base_field<Self>("vehicle_id", &CreateOrder::vehicle_id),
      base_field<Self>("employee_id", &CreateOrder::employee_id),
      base_field<Self>("inspection_id", &CreateOrder::inspection_id),
      base_field<Self>("due_date", &CreateOrder::due_date),
      base_field<Self>("notes", &CreateOrder::notes),
  }};
  return spec;
}

const json::RecordSpec<OrderChangeInput>& OrderChangeInput::spec() {
  using Self = OrderChangeInput;
  using db::OrderChange;
  // Built the same way as CreateOrder's spec, over db::OrderChange's members.
  static const json::RecordSpec<Self> spec{"OrderChange", json::UnknownKeys::refuse, {
      base_field<Self>("source", &OrderChange::source).or_default(),
      base_field<Self>("id", &OrderChange::id),
      base_field<Self>("expected_version", &OrderChange::expected_version),
      base_field<Self>("request_id", &OrderChange::request_id),
      base_field<Self>("employee_id", &OrderChange::employee_id),
      base_field<Self>("action", &OrderChange::action),
      db::payload_field<Self>(&OrderChange::payload, &OrderChange::payload_repeats_key),
  }};
  return spec;
}

const json::RecordSpec<OrderTask>& OrderTask::spec() {
  // Each payload spec refuses undeclared keys. decode_order_payload turns any read failure into
  // "Campos inválidos para esta operação.".
  static const json::RecordSpec<OrderTask> spec{"OrderTask", json::UnknownKeys::refuse, {
      json::field("id", &OrderTask::id),
      json::field("description", &OrderTask::description),
      json::field("specialty", &OrderTask::specialty),
      json::field("employee_id", &OrderTask::employee_id),
      json::field("priority", &OrderTask::priority),
      json::field("status", &OrderTask::status),
      json::field("due_date", &OrderTask::due_date),
      json::field("notes", &OrderTask::notes),
  }};
  return spec;
}

const json::RecordSpec<OrderMaterial>& OrderMaterial::spec() {
  // quantity_milli is read as a 64-bit integer; for example, 1500 here is 1.5 units.
  static const json::RecordSpec<OrderMaterial> spec{"OrderMaterial", json::UnknownKeys::refuse, {
      json::field("id", &OrderMaterial::id),
      json::field("description", &OrderMaterial::description),
      json::field("quantity_milli", &OrderMaterial::quantity_milli),
      json::field("unit", &OrderMaterial::unit),
      json::field("notes", &OrderMaterial::notes),
      json::field("status", &OrderMaterial::status),
  }};
  return spec;
}

const json::RecordSpec<Header>& Header::spec() {
  static const json::RecordSpec<Header> spec{"Header", json::UnknownKeys::refuse, {
      json::field("employee_id", &Header::employee_id),
      json::field("due_date", &Header::due_date),
      json::field("notes", &Header::notes),
  }};
  return spec;
}

const json::RecordSpec<Status>& Status::spec() {
  // `confirmed` is a bool field and `delivered_at` is a plain string, so the spec reads shape
  // only; the rules about them live with the commands.
  static const json::RecordSpec<Status> spec{"Status", json::UnknownKeys::refuse, {
      json::field("status", &Status::status),
      json::field("confirmed", &Status::confirmed),
      json::field("notes", &Status::notes),
      json::field("delivered_at", &Status::delivered_at),
  }};
  return spec;
}

const json::RecordSpec<Note>& Note::spec() {
  // The note payload's spec holds a single field, `notes`.
  static const json::RecordSpec<Note> spec{"Note", json::UnknownKeys::refuse, {json::field("notes", &Note::notes)}};
  return spec;
}

// The held nlohmann value is written out as canonical text and parsed again. This makes a payload
// go through the same reader as request text.
std::expected<json::JsonDocument, std::string> payload_document(const nlohmann::json& payload) {
  std::string text;
  // A value that cannot be written canonically is refused with db::kInvalidCommand.
  if (!json::append_canonical_json(text, payload)) return std::unexpected(std::string(db::kInvalidCommand));
  // Parse errors are returned as they are.
  return json::parse_json(text);
}

}  // namespace velno::service_orders
