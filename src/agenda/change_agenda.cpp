// `change_agenda` (see change_agenda.hpp): the agenda's rules for the shared change-command
// frame and its table of actions; the appointment actions live here, the unit actions in
// resources.cpp.
#include "agenda/change_agenda.hpp"

#include <chrono>

#include "agenda/appointments.hpp"
#include "agenda/resources.hpp"
#include "agenda/rules.hpp"
#include "common/clock.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/change_command.hpp"
#include "db/statement.hpp"
#include "registers/employees.hpp"

namespace velno::agenda {
namespace {

// Answered when the caller's expected_version no longer matches the stored row.
constexpr auto kAppointmentChanged = "Agendamento atualizado em outra janela. Atualize antes de confirmar.";
constexpr auto kSelectAppointment = "Selecione atendimento existente.";

// Unit actions skip start_detail; finish_resource_event fills their payload and `before` instead.
bool is_resource_action(std::string_view action) {
  return action == "resource_save" || action == "resource_archive";
}

// The frame's check of the acting employee. A missing or archived employee gets this sentence.
std::expected<std::string, std::string> acting_employee(sqlite3* db, std::string_view employee_id) {
  return registers::require_active_employee(db, employee_id,
                                            "Selecione funcionário ativo. A seleção não constitui autenticação.");
}

// Before any appointment action, also an unknown one: the detail starts with the payload and
// `before`, the appointment named by `entity_id` with its version checked (a note checks none).
// The unit actions read their unit themselves.
std::expected<void, std::string> start_detail(const AgendaCommand& command, db::ChangeContext& context) {
  // Returning before anything is set leaves the detail for the unit action to fill.
  if (is_resource_action(command.action)) return {};
  context.detail["payload"] = command.payload;
  context.detail["before"] = nullptr;
  // Without entity_id there is nothing to read. `before` stays null, which save_appointment reads
  // as creating.
  if (!command.entity_id) return {};
  auto before = TRY(load_appointment(context.db, context.target_id));
  // Every action but note needs expected_version equal to the stored version, so a missing version
  // is refused like a stale one.
  if (command.action != "note" && (!command.expected_version || before["version"] != *command.expected_version)) {
    return std::unexpected(kAppointmentChanged);
  }
  context.detail["before"] = std::move(before);
  return {};
}

// The appointment as written, read again inside the transaction: the event's `after` and the
// answer.
std::expected<void, std::string> finish_appointment_event(db::ChangeContext& context) {
  // Reading the row back after the write makes `after` carry what the database now holds,
  // including the incremented version and the bookings.
  context.detail["after"] = TRY(load_appointment(context.db, context.target_id));
  return {};
}

// The checked values of a `save` payload, in the form they are written.
struct CheckedAppointment {
  // These views point into the decoded Appointment's strings, so that record must outlive this
  // one, as `input` does in save_appointment.
  std::string_view title;
  std::string_view specialty_label;
  AgendaInstant starts_at;
  AgendaInstant ends_at;
};

// Steps 1 to 7 of `save`: what the payload alone can tell.
std::expected<CheckedAppointment, std::string> check_payload(const Appointment& input) {
  // Identifiers are checked only for form here; whether they exist is checked against the database
  // later.
  TRY(parse_record_id(input.customer_id));
  TRY(parse_record_id(input.vehicle_id));
  if (input.employee_id) TRY(parse_record_id(*input.employee_id));
  if (input.order_id) TRY(parse_record_id(*input.order_id));
  TRY(check_text_length(input.title, 1, 160));
  TRY(check_untrimmed_length(input.notes, 0, 2000));  // stored as sent
  TRY(check_text_length(input.overlap_reason, 0, 2000));  // stored trimmed
  // Both fields are checked in one step and share one sentence.
  if (!is_priority(input.priority) || !is_appointment_specialty(input.specialty)) {
    return std::unexpected("Prioridade/especialidade inválida.");
  }
  TRY(check_text_length(input.specialty_label, 1, 80));
  // Each instant comes back with its UTC text and its offset in minutes, and both are written
  // below.
  auto starts_at = TRY(validate_agenda_datetime(input.starts_at, InstantUse::appointment_time));
  auto ends_at = TRY(validate_agenda_datetime(input.ends_at, InstantUse::appointment_time));
  // Holding an appointment to at most seven days is what lets the overlap search and the booking
  // count read only the last seven days of starts.
  TRY(check_seven_day_window(starts_at, ends_at));
  return CheckedAppointment{.title = trim_unicode_whitespace(input.title),
                            .specialty_label = trim_unicode_whitespace(input.specialty_label),
                            .starts_at = std::move(starts_at),
                            .ends_at = std::move(ends_at)};
}

// The customer's name when the customer and the vehicle are active and linked.
std::expected<std::string, std::string> linked_customer_name(sqlite3* db, const Appointment& input) {
  // A row comes back only when the vehicle belongs to this customer and neither is archived.
  auto lookup = TRY(db::Statement::prepare(
      db,
      "SELECT c.name FROM customers c JOIN vehicles v ON v.customer_id=c.id WHERE c.id=?1 AND v.id=?2 AND "
      "c.archived_at IS NULL AND v.archived_at IS NULL",
      {input.customer_id, input.vehicle_id}));
  if (!TRY(lookup.step())) return std::unexpected("Selecione cliente e veículo ativos e vinculados.");
  // The name is copied into the appointment row.
  return lookup.text(0);
}

std::expected<std::string, std::string> vehicle_label(sqlite3* db, std::string_view vehicle_id) {
  // trim drops the separator spaces when brand or model is empty.
  auto lookup = TRY(
      db::Statement::prepare(db, "SELECT trim(plate||' · '||brand||' '||model) FROM vehicles WHERE id=?1", {vehicle_id}));
  // The step's result goes unchecked because linked_customer_name has already found this vehicle.
  TRY(lookup.step());
  return lookup.text(0);
}

std::expected<void, std::string> check_order(sqlite3* db, const Appointment& input) {
  // An order is optional. When one is given, it must belong to the same customer and vehicle and
  // must not be delivered or cancelled.
  if (!input.order_id) return {};
  auto lookup = TRY(db::Statement::prepare(
      db,
      "SELECT EXISTS(SELECT 1 FROM service_orders WHERE id=?1 AND customer_id=?2 AND vehicle_id=?3 AND status NOT "
      "IN('delivered','cancelled'))",
      {input.order_id, input.customer_id, input.vehicle_id}));
  TRY(lookup.step());
  if (lookup.integer(0) == 0) return std::unexpected("OS deve corresponder ao cliente/veículo e estar ativa.");
  return {};
}

// The next number is one past the largest, or 1 for an empty table. It is read inside the frame's
// write transaction.
std::expected<std::int64_t, std::string> next_number(sqlite3* db) {
  auto max = TRY(db::Statement::prepare(db, "SELECT COALESCE(max(number),0)+1 FROM appointments"));
  TRY(max.step());
  return max.integer(0);
}

// Every check, lookup and the overlap decision run before the first write.
std::expected<void, std::string> save_appointment(const AgendaCommand& command, db::ChangeContext& context) {
  sqlite3* const db = context.db;
  const auto input = TRY(decode_payload<Appointment>(command.payload));
  const auto checked = TRY(check_payload(input));
  const nlohmann::json& before = context.detail["before"];
  // `before` is null exactly when start_detail had no entity_id.
  const bool creating = before.is_null();
  if (!creating) {
    const auto& status = before["status"].get_ref<const std::string&>();
    // Once an appointment is in progress or closed, it can no longer be rescheduled or edited.
    if (status != "scheduled" && status != "arrived") {
      return std::unexpected("Reagendamento/edição disponível antes do atendimento começar.");
    }
    // Customer and vehicle stay as first saved; only an exact match with the stored ids passes.
    if (before["customer_id"] != input.customer_id || before["vehicle_id"] != input.vehicle_id) {
      return std::unexpected(
          "Cliente e veículo são fixos; cancele e registre outro atendimento para corrigir a identidade.");
    }
  }
  const auto customer_name = TRY(linked_customer_name(db, input));
  const auto label = TRY(vehicle_label(db, input.vehicle_id));
  std::optional<std::string> employee_name;
  if (input.employee_id) {
    employee_name = TRY(registers::require_active_employee(db, *input.employee_id, "Responsável arquivado ou inexistente."));
  }
  TRY(check_order(db, input));

  // A change of offset alone, with the same UTC instants, is not a move. Only an existing
  // appointment that has not moved may keep an archived unit it already holds.
  const bool moved = creating || before["starts_at"] != checked.starts_at.utc || before["ends_at"] != checked.ends_at.utc;
  // A new appointment has no bookings, so an absent resource_ids gives an empty list.
  const auto units = TRY(check_appointment_resources(db, context.target_id, input.resource_ids, moved));
  std::optional<std::string_view> employee_id;
  if (input.employee_id) employee_id = *input.employee_id;
  // target_id is excluded from the search, so the appointment's own stored slot never conflicts
  // with its new one.
  auto conflicts = TRY(find_conflicting_appointments(
      db, {.appointment_id = context.target_id,
           .starts_at = checked.starts_at.utc,
           .ends_at = checked.ends_at.utc,
           .vehicle_id = input.vehicle_id,
           .employee_id = employee_id,
           .resource_ids = units}));
  // A refused overlap stops here, before any row is written.
  const auto overlap_reason = TRY(decide_overlap(conflicts, input.allow_overlap, input.overlap_reason));
  // The conflicts stay in the event even when the overlap was accepted.
  context.detail["conflicts"] = std::move(conflicts);

  // The offsets are written beside the UTC instants; the conflict search uses only the UTC texts.
  const std::int64_t start_offset = checked.starts_at.offset_minutes, end_offset = checked.ends_at.offset_minutes;
  if (creating) {
    // The number is read just before the insert, in the same transaction.
    const auto number = TRY(next_number(db));
    TRY(map_error(db::execute(db,
                              "INSERT INTO appointments(id,number,title,customer_id,vehicle_id,customer_name,"
                              "vehicle_label,employee_id,employee_name,order_id,specialty,specialty_label,starts_at,"
                              "ends_at,start_offset_minutes,end_offset_minutes,priority,notes,overlap_reason) "
                              "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19)",
                              {context.target_id, number, checked.title, input.customer_id, input.vehicle_id,
                               customer_name, label, input.employee_id, employee_name, input.order_id,
                               input.specialty, checked.specialty_label, checked.starts_at.utc, checked.ends_at.utc,
                               start_offset, end_offset, input.priority, input.notes, overlap_reason}),
                  agenda_constraint_message));
  } else {
    // Units left out go first, so that the update's guards no longer see them.
    TRY(prune_appointment_resources(db, context.target_id, units));
    // Customer, vehicle and number are not in the SET list. The version rises by one on each save.
    TRY(map_error(db::execute(db,
                              "UPDATE appointments SET title=?2,employee_id=?3,employee_name=?4,order_id=?5,"
                              "specialty=?6,specialty_label=?7,starts_at=?8,ends_at=?9,start_offset_minutes=?10,"
                              "end_offset_minutes=?11,priority=?12,notes=?13,overlap_reason=?14,version=version+1,"
                              "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                              {context.target_id, checked.title, input.employee_id, employee_name, input.order_id,
                               input.specialty, checked.specialty_label, checked.starts_at.utc, checked.ends_at.utc,
                               start_offset, end_offset, input.priority, input.notes, overlap_reason}),
                  agenda_constraint_message));
  }
  // Units already booked are skipped by the insert's NOT EXISTS, so they keep their booked name
  // and kind.
  TRY(insert_appointment_resources(db, context.target_id, units));
  return finish_appointment_event(context);
}

std::expected<void, std::string> change_status(const AgendaCommand& command, db::ChangeContext& context) {
  // A status change needs an existing appointment.
  if (!command.entity_id) return std::unexpected(kSelectAppointment);
  const auto transition = TRY(decode_payload<Transition>(command.payload));
  // The notes are required here, with at least 3 characters.
  TRY(check_text_length(transition.notes, 3, 2000));
  if (!transition.confirmed) return std::unexpected("Confirme a mudança de situação.");
  const nlohmann::json& before = context.detail["before"];
  if (transition.status == "no_show") {
    // `now` is built in the stored UTC second form, so the text comparison below follows time
    // order.
    const auto now = format_utc_seconds(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    // An appointment that ends exactly now already allows a no-show.
    if (before["ends_at"].get_ref<const std::string&>() > now) {
      return std::unexpected("Não comparecimento só pode ser registrado após o fim agendado.");
    }
  }
  const auto& status = before["status"].get_ref<const std::string&>();
  // A closed status cannot change, and repeating the current status is refused.
  if (!is_active_status(status) || transition.status == status) {
    return std::unexpected("Situação encerrada ou já registrada.");
  }
  // The target status is not checked against a list here. A database refusal of the update is
  // turned into a sentence by agenda_constraint_message.
  TRY(map_error(db::execute(context.db,
                            "UPDATE appointments SET status=?2,version=version+1,"
                            "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                            {context.target_id, transition.status}),
                agenda_constraint_message));
  return finish_appointment_event(context);
}

// A note lives only in its event: the appointment keeps its version and `updated_at`.
std::expected<void, std::string> add_note(const AgendaCommand& command, db::ChangeContext& context) {
  // A note needs an existing appointment. Its version is not checked.
  if (!command.entity_id) return std::unexpected(kSelectAppointment);
  const auto note = TRY(decode_payload<Note>(command.payload));
  TRY(check_text_length(note.notes, 3, 2000));
  // Nothing is written to the appointment. The payload with the note goes into the event's detail.
  return finish_appointment_event(context);
}

// The answer: the changed record; for a repeated request, the target as it is now.
std::expected<nlohmann::json, std::string> changed_record(const AgendaCommand&, db::ChangeContext& context) {
  // A fresh request answers the `after` that its action left.
  if (!context.repeated) return context.detail["after"];
  // A repeated request ran no action and has no `after`, so its target is read as it is now, by
  // its kind.
  if (context.target_kind == "resource") return load_agenda_resource(context.db, context.target_id);
  return load_appointment(context.db, context.target_id);
}

// The frame picks the handler by the command's action. Names not listed get unknown_action.
const db::ChangeAction<AgendaCommand> kActions[] = {
    {"save", save_appointment},
    {"status", change_status},
    {"note", add_note},
    {"resource_save", save_resource},
    {"resource_archive", archive_resource},
};

const db::ChangeRules<AgendaCommand>& rules() {
  // Built on the first call and reused afterwards.
  static const db::ChangeRules<AgendaCommand> rules{
      .area = db::ChangeArea::agenda,
      .events = db::EventTable::appointments,
      .check = [](const AgendaCommand& command) { return db::check_envelope_ids(command); },
      .acting_employee = acting_employee,
      .prepare = start_detail,
      .actions = kActions,
      .unknown_action = "Operação da agenda inválida.",
      .map_error = agenda_constraint_message,
      .answer = changed_record,
      // A repeated request reads its target before the commit that ends its transaction.
      .answer_before_commit = true,
  };
  return rules;
}

}  // namespace

std::expected<nlohmann::json, std::string> change_agenda(const AgendaCommand& command, sqlite3* db) {
  // All validation, repetition handling, the event row and the transaction are handled by the
  // frame with these rules.
  return db::run_change_command(db, command, rules());
}

}  // namespace velno::agenda
