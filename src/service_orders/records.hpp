// The service-order input records as the shared record reader reads them: `CreateOrder` and
// `OrderChange` (the command inputs, whose canonical texts live with the change envelopes in
// db/envelope.hpp) and the typed payloads of the change actions. Decoding checks shape only;
// the rules live with the commands.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "db/envelope.hpp"
#include "json/record_reader.hpp"

namespace velno::service_orders {

// Input of `create_service_order`.
struct CreateOrderInput : db::CreateOrder {
  static const json::RecordSpec<CreateOrderInput>& spec();
};

// Input of `change_service_order`. In the array form an absent trailing `source` is null.
struct OrderChangeInput : db::OrderChange {
  static const json::RecordSpec<OrderChangeInput>& spec();
};

// Payload of "task": one task, inserted or edited by `id`.
struct OrderTask {
  std::string id;
  std::string description;
  std::string specialty;
  std::optional<std::string> employee_id;
  std::string priority;
  std::string status;
  std::string due_date;
  std::string notes;

  static const json::RecordSpec<OrderTask>& spec();
};

// Payload of "material": one material line, inserted or edited by `id`.
struct OrderMaterial {
  std::string id;
  std::string description;
  std::int64_t quantity_milli = 0;
  std::string unit;
  std::string notes;
  std::string status;

  static const json::RecordSpec<OrderMaterial>& spec();
};

// Payload of "header": the order's responsible, due date and notes.
struct Header {
  std::optional<std::string> employee_id;
  std::string due_date;
  std::string notes;

  static const json::RecordSpec<Header>& spec();
};

// Payload of "status": the new status, the operator's confirmation, a note and, for the
// delivery, its instant.
struct Status {
  std::string status;
  bool confirmed = false;
  std::string notes;
  std::string delivered_at;

  static const json::RecordSpec<Status>& spec();
};

// Payload of "note" and "correction" (also the agenda's note record).
struct Note {
  std::string notes;

  static const json::RecordSpec<Note>& spec();
};

// Reads a held JSON value (a change's payload) as the record R by the request rules: object
// or array form, undeclared keys as R's declaration says. Failure: the reader's message.
template <json::InputRecord R>
std::expected<R, std::string> read_payload(const nlohmann::json& payload);

// The payload of an order action as its record, or "Campos inválidos para esta operação.".
inline constexpr std::string_view kInvalidPayload = "Campos inválidos para esta operação.";
template <json::InputRecord R>
std::expected<R, std::string> decode_order_payload(const nlohmann::json& payload) {
  auto record = read_payload<R>(payload);
  if (!record) return std::unexpected(std::string(kInvalidPayload));
  return record;
}

// The canonical text of a held value, parsed again as a request, for read_payload.
std::expected<json::JsonDocument, std::string> payload_document(const nlohmann::json& payload);

template <json::InputRecord R>
std::expected<R, std::string> read_payload(const nlohmann::json& payload) {
  const auto document = TRY(payload_document(payload));
  return R::spec().read(document.root());
}

}  // namespace velno::service_orders
