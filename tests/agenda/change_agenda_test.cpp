// change_agenda's appointment actions through the real dispatcher: the frame (identifiers, cap,
// repetition, acting employee, versions), `save` with its checks, overlaps and windows,
// `status` along the transitions and `note`, each with its event row.
#include <gtest/gtest.h>

#include <chrono>

#include "agenda_fixture.hpp"
#include "common/clock.hpp"
#include "common/local_time.hpp"

namespace velno::test {
namespace {

using namespace std::chrono;

class ChangeAgenda : public AgendaFixture {
 protected:
  // Wraps the payload as a `save` with no entity id, that is a new appointment, and returns only
  // the refusal sentence.
  std::string refuse_save(const json& payload) { return refusal("change_agenda", envelope("save", payload)); }
  // Returned as text because `scalar` gives text, so callers compare with strings such as "1".
  std::string event_count() { return scalar("SELECT count(*) FROM appointment_events"); }
  // The local wall-clock text of an instant in the pinned zone, to the minute, with its offset.
  static std::string local_text(sys_seconds instant) {
    // The offset is cut to whole minutes so that the wall-clock shift and `format_offset` agree on
    // the same value.
    const auto offset = duration_cast<minutes>(local_offset_at(instant));
    auto utc = format_utc_seconds(instant + offset);  // the wall clock written as if UTC
    // Keeps the date and time part, dropping the trailing UTC mark, and appends the local offset.
    // Callers pass minute-floored instants, so the seconds always read 00.
    return utc.substr(0, 19) + format_offset(offset);
  }
};

TEST_F(ChangeAgenda, CreatesAnAppointmentWithItsEvent) {
  // The day and local times go through the fixture's pinned zone. At its -03:00 offset, 08:00
  // becomes 11:00Z, as checked below.
  auto payload = appointment(10, "08:00", "09:30");
  payload["title"] = "  Revisão de freios  ";
  payload["notes"] = "  trazer a chave reserva  ";
  payload["overlap_reason"] = "sem conflito";
  const auto row = create(payload);
  EXPECT_EQ(row["number"], 1);
  // The title is stored trimmed, while the notes on the next check keep their surrounding blanks.
  EXPECT_EQ(row["title"], "Revisão de freios");
  EXPECT_EQ(row["notes"], "  trazer a chave reserva  ");
  EXPECT_EQ(row["overlap_reason"], "");  // no conflict: whatever the payload held
  EXPECT_EQ(row["starts_at"], "2030-03-10T11:00:00Z");
  EXPECT_EQ(row["ends_at"], "2030-03-10T12:30:00Z");
  EXPECT_EQ(row["start_offset_minutes"], -180);
  EXPECT_EQ(row["status"], "scheduled");
  EXPECT_EQ(row["version"], 1);
  EXPECT_EQ(row["customer_name"], "Maria Lima");
  EXPECT_EQ(row["vehicle_label"], "ABC1D23 · Fiat Uno");
  // No responsible was given, so the row carries a null name rather than an empty one.
  EXPECT_EQ(row["employee_name"], nullptr);
  EXPECT_EQ(row["resources"], json::array());

  // Only one event exists here, so the scalar query reads exactly the creation event.
  const auto detail = json::parse(scalar("SELECT detail FROM appointment_events"));
  EXPECT_EQ(detail["before"], nullptr);
  EXPECT_EQ(detail["conflicts"], json::array());
  // The event keeps the row exactly as returned, and the payload as sent, with its blanks and
  // ignored reason.
  EXPECT_EQ(detail["after"], row);
  EXPECT_EQ(detail["payload"], payload);
  // The event records the fixture's acting employee by name, not the appointment's responsible.
  EXPECT_EQ(scalar("SELECT action || '|' || employee_name FROM appointment_events"), "save|Ana Souza");
  // Numbers are assigned in creation order: the next appointment gets 2.
  EXPECT_EQ(create(appointment(11, "08:00", "09:00"))["number"], 2);
}

TEST_F(ChangeAgenda, FrameRefusals) {
  const auto id = create(appointment(10, "08:00", "09:00"))["id"].get<std::string>();
  auto bad_request = envelope("note", {{"notes", "abc"}}, id);
  // A request id that is not a UUID is refused with the same sentence as a malformed entity id.
  bad_request["request_id"] = "abc";
  auto bad_entity = envelope("note", {{"notes", "abc"}}, "{not-a-uuid}");
  // A well-formed id that names no appointment.
  auto missing = envelope("note", {{"notes", "abc"}}, new_record_id());
  // The row is at version 1, so an expected version of 2 is stale.
  auto stale = envelope("save", appointment(10, "08:00", "09:00"), id, 2);
  // Saving an existing appointment without any expected version is treated like a stale one.
  auto unversioned = envelope("save", appointment(10, "08:00", "09:00"), id);
  // An unknown action on an existing row gets the operation sentence. On a missing row, the lookup
  // refuses first, as the cases below show.
  auto unknown_existing = envelope("archive", nullptr, id, 1);
  auto unknown_missing = envelope("archive", nullptr, new_record_id(), 1);
  auto unknown_new = envelope("archive", nullptr);
  // `status` and `note` need an existing appointment, so without an entity id they are refused
  // before their payload is read.
  auto status_new = envelope("status", nullptr);
  auto note_new = envelope("note", nullptr);
  auto null_payload = envelope("save", nullptr);
  const std::string stranger = new_record_id();
  auto by_stranger = envelope("save", appointment(12, "08:00", "09:00"));
  // A well-formed employee id that names nobody is refused as an inactive selection.
  by_stranger["employee_id"] = stranger;
  const struct {
    json input;
    const char* sentence;
  } cases[] = {
      {bad_request, "Identificador inválido."},
      {bad_entity, "Identificador inválido."},
      {missing, "Agendamento não encontrado."},
      {stale, "Agendamento atualizado em outra janela. Atualize antes de confirmar."},
      {unversioned, "Agendamento atualizado em outra janela. Atualize antes de confirmar."},
      {unknown_existing, "Operação da agenda inválida."},
      {unknown_missing, "Agendamento não encontrado."},
      {unknown_new, "Operação da agenda inválida."},
      {status_new, "Selecione atendimento existente."},
      {note_new, "Selecione atendimento existente."},
      {null_payload, "Campos da agenda inválidos."},
      {by_stranger, "Selecione funcionário ativo. A seleção não constitui autenticação."},
  };
  // The dumped envelope labels whichever case fails.
  for (const auto& c : cases) EXPECT_EQ(refusal("change_agenda", c.input), c.sentence) << c.input.dump();
  // Only the creation event exists, so none of the refusals wrote an event row.
  EXPECT_EQ(event_count(), "1");

  // An archived acting employee is refused before any action's own check, units included.
  const auto other = add_employee("Bruno Reis");
  ok("set_employee_archived", {{"id", other}, {"archived", true}});
  // This payload, with its empty name, would fail `resource_save`'s own check. Getting the
  // employee sentence instead shows which check runs first.
  auto archived = envelope("resource_save", {{"name", ""}, {"kind", "x"}, {"notes", ""}});
  archived["employee_id"] = other;
  EXPECT_EQ(refusal("change_agenda", archived), "Selecione funcionário ativo. A seleção não constitui autenticação.");
}

TEST_F(ChangeAgenda, PayloadChecksInOrder) {
  // Builds a valid one-hour payload and overrides only the listed keys, so each case breaks a
  // single field.
  const auto with = [&](std::initializer_list<std::pair<const char*, json>> changes) {
    auto payload = appointment(10, "08:00", "09:00");
    for (const auto& [key, value] : changes) payload[key] = value;
    return payload;
  };
  auto extra = appointment(10, "08:00", "09:00");
  // `start_choice` is not a declared payload key, so its presence alone makes the payload invalid.
  extra["start_choice"] = "-03:00";
  auto no_overlap_flag = appointment(10, "08:00", "09:00");
  // `allow_overlap` is required even when nothing overlaps.
  no_overlap_flag.erase("allow_overlap");
  const std::string lengths_2000(2000, 'a');
  const struct {
    json payload;
    const char* sentence;
  } cases[] = {
      {extra, "Campos da agenda inválidos."},
      {no_overlap_flag, "Campos da agenda inválidos."},
      {with({{"employee_id", 7}}), "Campos da agenda inválidos."},
      {with({{"resource_ids", json::array({1})}}), "Campos da agenda inválidos."},
      {with({{"customer_id", "c1"}}), "Identificador inválido."},
      {with({{"order_id", "o1"}}), "Identificador inválido."},
      {with({{"title", "   "}}), "Informe entre 1 e 160 caracteres."},
      {with({{"title", std::string(161, 't')}}), "Informe entre 1 e 160 caracteres."},
      // Notes are stored as sent, so blanks around 2000 characters count (the column's measure).
      {with({{"notes", lengths_2000 + " "}}), "Informe entre 0 e 2000 caracteres."},
      {with({{"overlap_reason", std::string(2001, 'r')}}), "Informe entre 0 e 2000 caracteres."},
      {with({{"priority", "Normal"}}), "Prioridade/especialidade inválida."},
      {with({{"specialty", "mechanica"}}), "Prioridade/especialidade inválida."},
      {with({{"specialty", "custom"}, {"specialty_label", std::string(81, 'e')}}), "Informe entre 1 e 80 caracteres."},
      {with({{"starts_at", "2030-03-10T08:00:00"}}), "Informe data/hora com fuso explícito."},
      {with({{"starts_at", "2030-03-10T11:00:00Z"}}),
       "O horário/fuso não corresponde a este computador nesta data. Revise o horário, inclusive eventual mudança de horário "
       "de verão."},
      {with({{"ends_at", "2030-03-10T09:00:30-03:00"}}), "Use horário com precisão de minuto, sem segundos ou fração."},
      {with({{"ends_at", at(10, "08:00")}}), "Fim deve ser posterior ao início, com duração máxima de sete dias."},
      {with({{"ends_at", at(17, "08:01")}}), "Fim deve ser posterior ao início, com duração máxima de sete dias."},
      {with({{"vehicle_id", new_record_id()}}), "Selecione cliente e veículo ativos e vinculados."},
      {with({{"employee_id", new_record_id()}}), "Responsável arquivado ou inexistente."},
      {with({{"order_id", new_record_id()}}), "OS deve corresponder ao cliente/veículo e estar ativa."},
  };
  for (const auto& c : cases) EXPECT_EQ(refuse_save(c.payload), c.sentence) << c.payload.dump();
  // No refused payload left an event.
  EXPECT_EQ(event_count(), "0");

  // Exactly seven days, 2000 characters of notes and a custom label pass.
  const auto row = create(with({{"ends_at", at(17, "08:00")}, {"notes", lengths_2000}, {"specialty", "custom"},
                                {"specialty_label", " Polimento "}}));
  // The custom label is trimmed, although notes are not.
  EXPECT_EQ(row["specialty_label"], "Polimento");
}

TEST_F(ChangeAgenda, LinksAndIdentity) {
  const auto order = new_record_id();
  // Inserted directly, linked to the fixture's own customer and vehicle, so it is a valid link for
  // the payload.
  exec("INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, vehicle_id, identity) "
       "VALUES ('" + order + "', 1, 'r1', '{}', '" + customer_ + "', '" + vehicle_ + "', '{}')");
  const auto responsible = add_employee("Carla Dias");
  auto payload = appointment(10, "08:00", "09:00");
  payload["order_id"] = order;
  payload["employee_id"] = responsible;
  const auto row = create(payload);
  EXPECT_EQ(row["order_id"], order);
  EXPECT_EQ(row["employee_name"], "Carla Dias");
  const auto id = row["id"].get<std::string>();

  // Customer and vehicle are fixed; the frozen names do not follow the registers.
  const auto second = add_vehicle(customer_, "XYZ9W87");
  auto moved = payload;
  moved["vehicle_id"] = second;
  // Changing the vehicle of an existing appointment is refused, even for a vehicle of the same
  // customer.
  EXPECT_EQ(refusal("change_agenda", envelope("save", moved, id, 1)),
            "Cliente e veículo são fixos; cancele e registre outro atendimento para corrigir a identidade.");
  ok("save_customer", {{"id", customer_}, {"name", "Maria Lima Souza"}, {"document", ""}, {"phone", ""},
                       {"email", ""}, {"address", ""}, {"notes", ""}});
  payload["title"] = "Revisão completa";
  const auto edited = ok("change_agenda", envelope("save", payload, id, 1));
  // The customer was renamed to "Maria Lima Souza", but the appointment keeps the name it was
  // saved with.
  EXPECT_EQ(edited["customer_name"], "Maria Lima");
  EXPECT_EQ(edited["version"], 2);

  // A save that changes nothing still counts.
  EXPECT_EQ(ok("change_agenda", envelope("save", payload, id, 2))["version"], 3);
  // Creation plus two edits, each with its own event.
  EXPECT_EQ(event_count(), "3");

  // A closed order and an archived customer are no longer valid links.
  exec("UPDATE service_orders SET status='cancelled' WHERE id='" + order + "'");
  // The refusal left the version at 3, which the next attempt still uses.
  EXPECT_EQ(refusal("change_agenda", envelope("save", payload, id, 3)),
            "OS deve corresponder ao cliente/veículo e estar ativa.");
  // The customer's vehicles are archived along with the customer, so the link check sees both as
  // inactive.
  exec("UPDATE vehicles SET archived_at='2030-01-01T00:00:00.000Z' WHERE customer_id='" + customer_ + "'");
  exec("UPDATE customers SET archived_at='2030-01-01T00:00:00.000Z' WHERE id='" + customer_ + "'");
  EXPECT_EQ(refusal("change_agenda", envelope("save", payload, id, 3)),
            "Selecione cliente e veículo ativos e vinculados.");
}

TEST_F(ChangeAgenda, OverlapsNeedAConfirmedReason) {
  const auto responsible = add_employee("Carla Dias");
  auto first = appointment(10, "08:00", "10:00");
  // The responsible is shared with the clash below; the vehicle is not.
  first["employee_id"] = responsible;
  create(first);
  // Back to back: no overlap.
  create(appointment(10, "10:00", "11:00"));

  // Another vehicle with the same responsible overlaps.
  const auto car = add_vehicle(customer_, "XYZ9W87");
  // 09:00 to 09:30 lies inside the first appointment's 08:00 to 10:00, through the shared
  // responsible only.
  auto clash = appointment(10, "09:00", "09:30");
  clash["vehicle_id"] = car;
  clash["employee_id"] = responsible;
  const std::string sentence =
      "Conflito com 1 atendimento(s) de veículo/responsável/recurso. Recursos: nenhum recurso físico coincidente. "
      "Confirme a sobreposição e informe o motivo.";
  EXPECT_EQ(refuse_save(clash), sentence);
  clash["allow_overlap"] = true;
  clash["overlap_reason"] = "  ok  ";
  // A reason that trims to "ok" still gets the full conflict sentence; a short reason has no
  // message of its own.
  EXPECT_EQ(refuse_save(clash), sentence);
  clash["overlap_reason"] = "  Encaixe  ";
  const auto accepted = create(clash);
  EXPECT_EQ(accepted["overlap_reason"], "Encaixe");
  // The latest event is the accepted clash's creation.
  const auto detail = json::parse(scalar("SELECT detail FROM appointment_events ORDER BY sequence DESC LIMIT 1"));
  ASSERT_EQ(detail["conflicts"].size(), 1u);
  // The conflict listed is appointment #1, the one sharing the responsible.
  EXPECT_EQ(detail["conflicts"][0]["number"], 1);
  // No physical unit is shared, so the matching-resources text is empty.
  EXPECT_EQ(detail["conflicts"][0]["matching_resources"], "");

  // A cancelled appointment conflicts with nothing.
  const auto id = create(appointment(12, "08:00", "09:00"))["id"].get<std::string>();
  ok("change_agenda", envelope("status", {{"status", "cancelled"}, {"notes", "Cliente desmarcou"}, {"confirmed", true}},
                               id, 1));
  // The same default vehicle, half an hour into the cancelled slot, is accepted without
  // confirmation.
  create(appointment(12, "08:30", "09:30"));
}

TEST_F(ChangeAgenda, ConflictSentenceListsFiveOfSevenSharedUnits) {
  std::vector<std::string> units;
  for (int n = 1; n <= 7; ++n) units.push_back(add_resource("Box " + std::to_string(n))["id"].get<std::string>());
  for (int n = 0; n < 7; ++n) {
    const auto car = add_vehicle(customer_, "CAR" + std::to_string(n) + "A00");
    // Each appointment starts at 08:00 plus n minutes and ends at 12:00, with its own vehicle and
    // unit. Every one covers the probe's 09:00 to 10:00.
    auto payload = appointment(10, "08:0" + std::to_string(n), "12:00");
    payload["vehicle_id"] = car;
    payload["resource_ids"] = json::array({units[static_cast<std::size_t>(n)]});
    create(payload);
  }
  auto all = appointment(10, "09:00", "10:00");
  all["resource_ids"] = units;
  // All seven count as conflicts, but the resource list names only the first five units.
  EXPECT_EQ(refuse_save(all),
            "Conflito com 7 atendimento(s) de veículo/responsável/recurso. Recursos: #1: Box 1; #2: Box 2; #3: Box 3; "
            "#4: Box 4; #5: Box 5. Confirme a sobreposição e informe o motivo.");
  all["allow_overlap"] = true;
  all["overlap_reason"] = "Mutirão";
  const auto row = create(all);
  // Once confirmed, every one of the seven units is attached.
  EXPECT_EQ(row["resources"].size(), 7u);
}

TEST_F(ChangeAgenda, StatusTransitionsAndNotes) {
  const auto id = create(appointment(10, "08:00", "09:00"))["id"].get<std::string>();
  // Builds a confirmed status change with a valid reason unless told otherwise.
  const auto status = [&](std::string_view to, std::int64_t version, std::string notes = "Motivo registrado",
                          bool confirmed = true) {
    return envelope("status", {{"status", to}, {"notes", notes}, {"confirmed", confirmed}}, id, version);
  };
  // "ok" has two characters, below the minimum of three.
  EXPECT_EQ(refusal("change_agenda", status("arrived", 1, "ok")), "Informe entre 3 e 2000 caracteres.");
  EXPECT_EQ(refusal("change_agenda", status("arrived", 1, "Chegou", false)), "Confirme a mudança de situação.");
  auto unconfirmed = status("arrived", 1);
  // Without the `confirmed` key, the payload is malformed rather than unconfirmed.
  unconfirmed["payload"].erase("confirmed");
  EXPECT_EQ(refusal("change_agenda", unconfirmed), "Campos da agenda inválidos.");
  // From `scheduled`, the appointment cannot jump straight to `in_progress`.
  EXPECT_EQ(refusal("change_agenda", status("in_progress", 1)), "Agendamento encerrado ou transição inválida.");
  // Moving to the current status is refused like moving out of a closed one.
  EXPECT_EQ(refusal("change_agenda", status("scheduled", 1)), "Situação encerrada ou já registrada.");
  // This change raises the version to 2, which the next calls expect.
  EXPECT_EQ(ok("change_agenda", status("arrived", 1))["status"], "arrived");
  EXPECT_EQ(refusal("change_agenda", status("arrived", 2)), "Situação encerrada ou já registrada.");

  // Arrived can still be rescheduled; in progress cannot.
  const auto later = ok("change_agenda", envelope("save", appointment(10, "08:00", "10:00"), id, 2));
  EXPECT_EQ(later["ends_at"], "2030-03-10T13:00:00Z");
  EXPECT_EQ(ok("change_agenda", status("in_progress", 3))["version"], 4);
  EXPECT_EQ(refusal("change_agenda", envelope("save", appointment(10, "08:00", "10:00"), id, 4)),
            "Reagendamento/edição disponível antes do atendimento começar.");

  // A note takes any version and changes nothing in the row, also once the appointment ended.
  EXPECT_EQ(ok("change_agenda", status("completed", 4))["status"], "completed");
  // `completed` is final: no status change follows it.
  EXPECT_EQ(refusal("change_agenda", status("cancelled", 5)), "Situação encerrada ou já registrada.");
  // The note's length check still applies, even with the stale version 1.
  EXPECT_EQ(refusal("change_agenda", envelope("note", {{"notes", "ab"}}, id, 1)), "Informe entre 3 e 2000 caracteres.");
  const auto noted = ok("change_agenda", envelope("note", {{"notes", "Cliente elogiou"}}, id, 1));
  // The note is accepted with version 1, yet the row stays at 5.
  EXPECT_EQ(noted["version"], 5);
  EXPECT_EQ(scalar("SELECT action FROM appointment_events ORDER BY sequence DESC LIMIT 1"), "note");
  // The first status event is the move to `arrived`. Unlike save events, it has no conflicts key.
  const auto detail =
      json::parse(scalar("SELECT detail FROM appointment_events WHERE action='status' ORDER BY sequence LIMIT 1"));
  EXPECT_FALSE(detail.contains("conflicts"));
  EXPECT_EQ(detail["before"]["status"], "scheduled");
  EXPECT_EQ(detail["after"]["status"], "arrived");
}

TEST_F(ChangeAgenda, NoShowOnlyOnceTheEndHasPassed) {
  // Times of today, so that the end lies a minute ahead of or at the present minute.
  const auto minute = floor<minutes>(system_clock::now());
  int plates = 0;
  // Each appointment lasts one hour and ends at `end`. It gets a fresh vehicle so that successive
  // ones do not overlap.
  const auto make = [&](sys_seconds end) {
    auto payload = appointment(10, "08:00", "09:00");
    payload["starts_at"] = local_text(end - hours(1));
    payload["ends_at"] = local_text(end);
    payload["vehicle_id"] = add_vehicle(customer_, "NOW100" + std::to_string(++plates));
    return create(payload)["id"].get<std::string>();
  };
  const auto no_show = [&](const std::string& id) {
    return envelope("status", {{"status", "no_show"}, {"notes", "Não veio"}, {"confirmed", true}}, id, 1);
  };
  // An end one minute ahead of the present minute has not passed yet.
  const auto early = make(minute + minutes(1));
  EXPECT_EQ(refusal("change_agenda", no_show(early)), "Não comparecimento só pode ser registrado após o fim agendado.");
  // An end at the present minute counts as passed.
  const auto ended = make(minute);
  EXPECT_EQ(ok("change_agenda", no_show(ended))["status"], "no_show");
}

TEST_F(ChangeAgenda, RepeatedRequestsAndTheCommandText) {
  const auto payload = appointment(10, "08:00", "09:00");
  const auto first = envelope("save", payload);
  const auto created = ok("change_agenda", first);
  // The same envelope again: one appointment, one event, the row as it is now.
  EXPECT_EQ(ok("change_agenda", first), created);
  EXPECT_EQ(count("SELECT count(*) FROM appointments"), 1);
  EXPECT_EQ(event_count(), "1");

  // The stored command text depends only on the decoded values.
  std::string reordered = R"({"input":{"payload":{)";
  // Writes the payload keys in reverse order and the top-level keys in a different order. The same
  // decoded values must still match the stored text.
  for (auto it = payload.rbegin(); it != payload.rend(); ++it) {
    if (it != payload.rbegin()) reordered += ",";
    reordered += json(it.key()).dump() + ":" + it.value().dump();
  }
  // `entity_id` and `expected_version` are left out entirely here, yet this still matches the
  // first envelope.
  reordered += R"(},"action":"save","employee_id":")" + employee_ + R"(","request_id":")" +
               first["request_id"].get<std::string>() + R"("}})";
  // The raw call answers the same row and adds no event, so it was taken as the same repetition.
  EXPECT_EQ(call("change_agenda", reordered), "ok:" + created.dump());
  EXPECT_EQ(event_count(), "1");

  auto changed = first;
  changed["payload"]["title"] = "Outra";
  // The same request id with a different title is refused instead of replayed.
  EXPECT_EQ(refusal("change_agenda", changed), "Chave de repetição reutilizada com outros campos.");
  changed = first;
  // Adding a version to an envelope that had none also counts as different fields.
  changed["expected_version"] = 1;
  EXPECT_EQ(refusal("change_agenda", changed), "Chave de repetição reutilizada com outros campos.");

  // After a later change the repetition answers the row as it is then, applying nothing.
  ok("change_agenda", envelope("save", payload, created["id"].get<std::string>(), 1));
  // The replay reports version 2, from the later save, and still writes no event.
  EXPECT_EQ(ok("change_agenda", first)["version"], 2);
  EXPECT_EQ(event_count(), "2");
}

TEST_F(ChangeAgenda, CommandTextCap) {
  const auto id = create(appointment(10, "08:00", "09:00"))["id"].get<std::string>();
  const auto request = new_record_id();
  // The envelope as sent, with `payload_text` as its payload, in the page's own key order.
  const auto sent = [&](const std::string& payload_text) {
    return R"({"input":{"payload":)" + payload_text + R"(,"request_id":")" + request + R"(","employee_id":")" +
           employee_ + R"(","action":"note","entity_id":")" + id + R"("}})";
  };
  // The command text around a payload of {"notes":"<n>","x":<number>} is this long:
  const std::size_t frame = std::string(R"({"request_id":"","employee_id":"","action":"note","entity_id":"",)"
                                        R"("expected_version":null,"payload":{"notes":"","x":}})").size() +
                            3 * 36;
  // Puts `x` first, but the command text lists `notes` before it, matching the frame's order.
  const auto payload = [&](std::size_t text_size, std::string_view number) {
    return R"({"x":)" + std::string(number) + R"(,"notes":")" + std::string(text_size, 'n') + R"("})";
  };
  const std::string too_big = "err:Comando da agenda excede o limite.";
  const std::string fields = "err:Campos da agenda inválidos.";
  // 20000 bytes pass the cap (and the undeclared `x` then fails the payload); 20001 do not.
  EXPECT_EQ(call("change_agenda", sent(payload(20000 - frame - 3, "1.5"))), fields);
  EXPECT_EQ(call("change_agenda", sent(payload(20001 - frame - 3, "1.5"))), too_big);
  // The text is written from the values: 1.50 counts as 1.5, 1e2 as 100.0.
  EXPECT_EQ(call("change_agenda", sent(payload(20000 - frame - 3, "1.50"))), fields);
  // 1e2 is written as 100.0, five characters. With 5 subtracted the total is 20000; with 4 it is
  // 20001.
  EXPECT_EQ(call("change_agenda", sent(payload(20000 - frame - 5, "1e2"))), fields);
  EXPECT_EQ(call("change_agenda", sent(payload(20000 - frame - 4, "1e2"))), too_big);
  // Non-ASCII characters count their bytes.
  std::string accents;
  // Each "é" takes two bytes in UTF-8, so 10000 of them give 20000 bytes of notes alone.
  for (std::size_t n = 0; n < 10000; ++n) accents += "é";
  EXPECT_EQ(refusal("change_agenda", envelope("note", {{"notes", accents}}, id)), "Comando da agenda excede o limite.");
  // Only the creation event; no over-long command applied anything.
  EXPECT_EQ(event_count(), "1");
}

TEST_F(ChangeAgenda, DecodingTextsOfTheEnvelope) {
  const std::string prefix = "err:invalid args `input` for command `change_agenda`: ";
  // Decoding errors come back as plain "err:" text with this prefix, not as refusal sentences.
  EXPECT_EQ(call("change_agenda", std::string(R"({"input":{"zzz":1}})")),
            prefix + "unknown field `zzz`, expected one of `request_id`, `employee_id`, `action`, `entity_id`, "
                     "`expected_version`, `payload`");
  EXPECT_EQ(call("change_agenda", std::string(R"({"input":{"action":"note"}})")),
            prefix + "missing field `request_id`");
  // Only integer JSON is accepted for the version: 3.0 is refused even though it has no fraction.
  EXPECT_EQ(call("change_agenda", std::string(R"({"input":{"request_id":"a","employee_id":"b","action":"c","expected_version":3.0,"payload":1}})")),
            prefix + "invalid type: floating point `3.0`, expected i64");
  // An array is read positionally and needs all six fields.
  EXPECT_EQ(call("change_agenda", std::string(R"({"input":["a","b"]})")),
            prefix + "invalid length 2, expected struct AgendaCommand with 6 elements");
  EXPECT_EQ(call("change_agenda", std::string("{}")), prefix + "command change_agenda missing required key input");
  // A negative version decodes and then never matches.
  const auto id = create(appointment(10, "08:00", "09:00"))["id"].get<std::string>();
  // -1 decodes as a valid number and is then refused as stale.
  EXPECT_EQ(refusal("change_agenda", envelope("save", appointment(10, "08:00", "09:00"), id, -1)),
            "Agendamento atualizado em outra janela. Atualize antes de confirmar.");
  // Absent and null optional keys give the same record and the same text.
  auto absent = envelope("note", {{"notes", "abc"}}, id);
  const auto request = absent["request_id"];
  EXPECT_TRUE(call("change_agenda", absent).starts_with("ok:"));
  absent.erase("expected_version");
  EXPECT_TRUE(call("change_agenda", absent).starts_with("ok:"));
  // Creation plus one note: the second call, without the key, was replayed as the same request.
  EXPECT_EQ(event_count(), "2");
}

}  // namespace
}  // namespace velno::test
