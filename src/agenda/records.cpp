// The agenda's input records as the shared record reader reads them.
#include "agenda/records.hpp"

#include "db/envelope_record.hpp"

#include <nlohmann/json.hpp>

#include "json/canonical_json.hpp"

namespace velno::agenda {

// The command's shape is the shared envelope's, under this record's name.
const json::RecordSpec<AgendaCommand>& AgendaCommand::spec() {
  static const auto spec = db::envelope_record_spec<AgendaCommand>("AgendaCommand");
  return spec;
}

// Fields follow the header's declaration order, which is the order an array payload is read in.
// Keys not listed are refused.
const json::RecordSpec<Appointment>& Appointment::spec() {
  using A = Appointment;
  static const json::RecordSpec<A> spec{"Appointment", json::UnknownKeys::refuse, {
      json::field("title", &A::title),
      json::field("customer_id", &A::customer_id),
      json::field("vehicle_id", &A::vehicle_id),
      json::field("employee_id", &A::employee_id),
      json::field("order_id", &A::order_id),
      json::field("specialty", &A::specialty),
      json::field("specialty_label", &A::specialty_label),
      json::field("starts_at", &A::starts_at),
      json::field("ends_at", &A::ends_at),
      json::field("priority", &A::priority),
      json::field("notes", &A::notes),
      json::field("allow_overlap", &A::allow_overlap),
      json::field("overlap_reason", &A::overlap_reason),
      json::field("resource_ids", &A::resource_ids),
  }};
  return spec;
}

const json::RecordSpec<Transition>& Transition::spec() {
  // status is read as any string; change_status decides which transitions are allowed.
  static const json::RecordSpec<Transition> spec{"Transition", json::UnknownKeys::refuse, {
      json::field("status", &Transition::status),
      json::field("notes", &Transition::notes),
      json::field("confirmed", &Transition::confirmed),
  }};
  return spec;
}

const json::RecordSpec<Note>& Note::spec() {
  static const json::RecordSpec<Note> spec{"Note", json::UnknownKeys::refuse, {
      json::field("notes", &Note::notes),
  }};
  return spec;
}

const json::RecordSpec<Resource>& Resource::spec() {
  // kind is read as any string; save_resource checks it against its own list.
  static const json::RecordSpec<Resource> spec{"Resource", json::UnknownKeys::refuse, {
      json::field("name", &Resource::name),
      json::field("kind", &Resource::kind),
      json::field("notes", &Resource::notes),
  }};
  return spec;
}

const json::RecordSpec<Archive>& Archive::spec() {
  // archive_resource compares `archived` with the stored state, so true archives and false
  // restores.
  static const json::RecordSpec<Archive> spec{"Archive", json::UnknownKeys::refuse, {
      json::field("archived", &Archive::archived),
      json::field("notes", &Archive::notes),
  }};
  return spec;
}

const json::RecordSpec<AgendaRead>& AgendaRead::spec() {
  using R = AgendaRead;
  // The read filters are declared here; load_agenda applies them.
  static const json::RecordSpec<R> spec{"AgendaRead", json::UnknownKeys::refuse, {
      json::field("from", &R::from),
      json::field("until", &R::until),
      json::field("employee_id", &R::employee_id),
      json::field("resource_id", &R::resource_id),
      json::field("specialty", &R::specialty),
      json::field("status", &R::status),
      json::field("query", &R::query),
      json::field("offset", &R::offset),
      json::field("limit", &R::limit),
  }};
  return spec;
}

const json::RecordSpec<AgendaHistory>& AgendaHistory::spec() {
  // `id` names the appointment or unit whose history is read; `offset` pages through it.
  static const json::RecordSpec<AgendaHistory> spec{"AgendaHistory", json::UnknownKeys::refuse, {
      json::field("id", &AgendaHistory::id),
      json::field("offset", &AgendaHistory::offset),
  }};
  return spec;
}

// The nlohmann value is written out as canonical text and parsed again, because the record reader
// reads only a JsonDocument.
std::expected<json::JsonDocument, std::string> payload_document(const nlohmann::json& payload) {
  // The payload was written once already as part of the command text, so this succeeds.
  std::string text;
  // Any failure here ends in the agenda's single field sentence.
  if (!json::append_canonical_json(text, payload)) return std::unexpected(kInvalidAgendaFields);
  // A parse failure passes on its own sentence, which decode_payload replaces with the field
  // sentence.
  return json::parse_json(text);
}

}  // namespace velno::agenda
