// The agenda's input records as decoded from a command's `input` or an envelope's `payload`:
// plain values, fields in declaration order, undeclared keys refused. Decoding checks shape
// only; the rules live with the commands.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/envelope.hpp"
#include "json/record_reader.hpp"

namespace velno::agenda {

// The whole `input` of `change_agenda`.
struct AgendaCommand : db::CommandEnvelope {
  static const json::RecordSpec<AgendaCommand>& spec();
};

// Payload of `save`.
struct Appointment {
  std::string title;
  std::string customer_id;
  std::string vehicle_id;
  std::optional<std::string> employee_id;
  std::optional<std::string> order_id;
  std::string specialty;
  std::string specialty_label;
  std::string starts_at;
  std::string ends_at;
  std::string priority;
  std::string notes;
  bool allow_overlap = false;
  std::string overlap_reason;
  std::optional<std::vector<std::string>> resource_ids;  // none: keep the current bookings

  static const json::RecordSpec<Appointment>& spec();
};

// Payload of `status`.
struct Transition {
  std::string status;
  std::string notes;
  bool confirmed = false;

  static const json::RecordSpec<Transition>& spec();
};

// Payload of `note`.
struct Note {
  std::string notes;

  static const json::RecordSpec<Note>& spec();
};

// Payload of `resource_save`.
struct Resource {
  std::string name;
  std::string kind;
  std::string notes;

  static const json::RecordSpec<Resource>& spec();
};

// Payload of `resource_archive`: true archives, false restores; `notes` is the reason.
struct Archive {
  bool archived = false;
  std::string notes;

  static const json::RecordSpec<Archive>& spec();
};

// The input of `load_agenda`.
struct AgendaRead {
  std::string from;
  std::string until;
  std::optional<std::string> employee_id;
  std::optional<std::string> resource_id;
  std::string specialty;
  std::string status;
  std::string query;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;  // 0 means 100

  static constexpr bool kRefusesRepeatedKeys = true;  // a key given twice is refused
  static const json::RecordSpec<AgendaRead>& spec();
};

// The input of `load_agenda_history` and `load_agenda_resource_history`.
struct AgendaHistory {
  std::string id;
  std::uint64_t offset = 0;

  static const json::RecordSpec<AgendaHistory>& spec();
};

inline constexpr auto kInvalidAgendaFields = "Campos da agenda inválidos.";

// The payload as a request document, the form the record reader reads.
std::expected<json::JsonDocument, std::string> payload_document(const nlohmann::json& payload);

// Decodes an action's payload (an object or the array of its values in declaration order) as
// R, or answers "Campos da agenda inválidos." whatever the fault.
template <json::InputRecord R>
std::expected<R, std::string> decode_payload(const nlohmann::json& payload) {
  const auto document = payload_document(payload);
  if (!document) return std::unexpected(kInvalidAgendaFields);
  auto record = R::spec().read(document->root());
  if (!record) return std::unexpected(kInvalidAgendaFields);
  return std::move(*record);
}

// decode_payload for the resource payloads, which also refuse a key given twice.
template <json::InputRecord R>
std::expected<R, std::string> decode_strict_payload(const AgendaCommand& command) {
  if (command.payload_repeats_key) return std::unexpected(kInvalidAgendaFields);
  return decode_payload<R>(command.payload);
}

}  // namespace velno::agenda
