// change_agenda's unit actions and the booking of units by appointments, through the real
// dispatcher: names, kinds, versions, archiving and restoring, the booking check and its
// limits, frozen booking names, and the request ids shared with the appointment log.
#include <gtest/gtest.h>

#include "agenda_fixture.hpp"

namespace velno::test {
namespace {

class AgendaResources : public AgendaFixture {
 protected:
  json save_unit(const json& payload, std::optional<std::string> id = std::nullopt,
                 std::optional<std::int64_t> version = std::nullopt) {
    return envelope("resource_save", payload, std::move(id), version);
  }
  json archive_unit(const json& unit, bool archived, std::string reason = "Em manutenção") {
    return envelope("resource_archive", {{"archived", archived}, {"notes", reason}}, unit["id"].get<std::string>(),
                    unit["version"].get<std::int64_t>());
  }
  static json unit_payload(std::string name, std::string kind = "box", std::string notes = "") {
    return {{"name", std::move(name)}, {"kind", std::move(kind)}, {"notes", std::move(notes)}};
  }
  // A save payload of the fixture's vehicle booking `units`.
  json booking(int day, std::string_view start, std::string_view end, const std::vector<std::string>& units) {
    auto payload = appointment(day, start, end);
    payload["resource_ids"] = units;
    return payload;
  }
};

constexpr auto kBookedOrArchived =
    "Recurso possui atendimento ativo futuro ou está arquivado. Remaneje/cancele as reservas antes de arquivar; "
    "restaure antes de editar.";

// Unit names are trimmed but notes are stored verbatim. A new unit starts at version 1, with no
// future bookings and no archived_at. Each save writes one agenda_resource_events row and nothing
// to appointment_events. The newest event holds the row before the save, the row after it and the
// exact payload; the creating event's before is null.
TEST_F(AgendaResources, SavesUnitsWithTheirEvents) {
  const auto unit = ok("change_agenda", save_unit(unit_payload("  Box 1  ", "box", "  perto do portão  ")));
  EXPECT_EQ(unit["name"], "Box 1");
  EXPECT_EQ(unit["notes"], "  perto do portão  ");
  EXPECT_EQ(unit["version"], 1);
  EXPECT_EQ(unit["future_bookings"], 0);
  EXPECT_EQ(unit["archived_at"], nullptr);
  const auto id = unit["id"].get<std::string>();
  // The edit passes version 1, as returned by creation, and gets version 2 back; a save must carry
  // the version it last saw.
  const auto edited = ok("change_agenda", save_unit(unit_payload("Box 1", "lift"), id, 1));
  EXPECT_EQ(edited["kind"], "lift");
  EXPECT_EQ(edited["version"], 2);

  // Two events: one for the creation and one for the edit.
  EXPECT_EQ(count("SELECT count(*) FROM agenda_resource_events WHERE resource_id='" + id + "'"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM appointment_events"), 0);
  const auto detail = json::parse(scalar("SELECT detail FROM agenda_resource_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["before"], unit);
  EXPECT_EQ(detail["after"], edited);
  EXPECT_EQ(detail["payload"], unit_payload("Box 1", "lift"));
  EXPECT_EQ(json::parse(scalar("SELECT detail FROM agenda_resource_events ORDER BY sequence LIMIT 1"))["before"],
            nullptr);
}

// Every case must be refused with its exact sentence and write nothing. The name clash is
// case-insensitive ("BOX 1" against "Box 1") and holds across kinds. "Box" as a kind is refused,
// so kinds are matched case-sensitively. An edit with an id and no version, or with version 2
// against a stored 1, is treated as a stale window.
TEST_F(AgendaResources, Refusals) {
  const auto unit = add_resource("Box 1");
  const auto id = unit["id"].get<std::string>();
  // An unknown key is refused with the same sentence as a missing one, so a unit payload must have
  // exactly name, kind and notes.
  auto extra = unit_payload("Box 2");
  extra["x"] = 1;
  const struct {
    json input;
    const char* sentence;
  } cases[] = {
      {save_unit(unit_payload("BOX 1", "booth")), "Já existe recurso ativo com esse nome."},
      {save_unit(unit_payload(std::string(121, 'b'))), "Informe entre 1 e 120 caracteres."},
      {save_unit(unit_payload(" \t ")), "Informe entre 1 e 120 caracteres."},
      // Notes are stored as sent: 2000 characters and a blank are more than the column holds.
      {save_unit(unit_payload("Box 2", "box", std::string(2000, 'n') + " ")), "Informe entre 0 e 2000 caracteres."},
      {save_unit(unit_payload("Box 2", "Box")), "Tipo de recurso inválido."},
      {save_unit(extra), "Campos da agenda inválidos."},
      {save_unit({{"name", "Box 2"}, {"kind", "box"}}), "Campos da agenda inválidos."},
      {save_unit(unit_payload("Box 1"), id), "Recurso alterado em outra janela. Atualize antes de confirmar."},
      {save_unit(unit_payload("Box 1"), id, 2), "Recurso alterado em outra janela. Atualize antes de confirmar."},
      {save_unit(unit_payload("Box 1"), new_record_id(), 1), "Recurso não encontrado."},
      {envelope("resource_archive", {{"archived", true}, {"notes", "Quebrado"}}), "Selecione recurso existente."},
      {archive_unit(unit, true, "ok"), "Informe entre 3 e 2000 caracteres."},
      {archive_unit(unit, false), "O recurso já está nessa situação."},
      {envelope("resource_archive", {{"archived", "true"}, {"notes", "Quebrado"}}, id, 1), "Campos da agenda inválidos."},
  };
  // The input dump is printed on failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(refusal("change_agenda", c.input), c.sentence) << c.input.dump();
  // The only event is the one written by add_resource; none of the refused inputs logged anything.
  EXPECT_EQ(count("SELECT count(*) FROM agenda_resource_events"), 1);
  // 2000 characters with blanks inside them pass.
  const auto notes = " " + std::string(1998, 'n') + " ";
  EXPECT_EQ(ok("change_agenda", save_unit(unit_payload("Box 2", "box", notes)))["notes"], notes);
}

// The unit payloads refuse a key given twice, even when its last value would do.
TEST_F(AgendaResources, ARepeatedPayloadKeyIsRefused) {
  const auto unit = add_resource("Box 1");
  // The input is dumped inside {"input":...}. `"notes":"antes",` is then inserted right after the
  // first `"payload":{`, so the payload carries notes twice with the inserted value first. This
  // relies on dump() writing compact text with no blanks, so that find() locates the opening.
  const auto repeating_notes = [](const json& input) {
    std::string text = json{{"input", input}}.dump();
    const std::string opening = R"("payload":{)";
    text.insert(text.find(opening) + opening.size(), R"("notes":"antes",)");
    return text;
  };
  // One create and one archive, covering both unit actions; both payloads already hold notes, so
  // the insertion always repeats a key.
  const json inputs[] = {save_unit(unit_payload("Box 2")), archive_unit(unit, true)};
  for (const auto& input : inputs) {
    EXPECT_EQ(call("change_agenda", repeating_notes(input)), "err:Campos da agenda inválidos.") << input.dump();
  }
  // Still one event: neither call with the duplicated key wrote anything.
  EXPECT_EQ(count("SELECT count(*) FROM agenda_resource_events"), 1);
  // The same inputs without the duplicate succeed, so only the repeated key caused the refusal.
  // The create does not touch the unit, so the archive's version 1 is still current.
  for (const auto& input : inputs) EXPECT_TRUE(call("change_agenda", input).starts_with("ok:")) << input.dump();
}

TEST_F(AgendaResources, ActiveNamesArchiveAndRestore) {
  const auto first = add_resource("Box 1");
  // Archiving bumps the version from 1 to 2 and sets archived_at.
  const auto archived = ok("change_agenda", archive_unit(first, true));
  EXPECT_NE(archived["archived_at"], nullptr);
  EXPECT_EQ(archived["version"], 2);
  // Version 2 is current, so the refusal comes from the archived state, not from staleness: an
  // archived unit can't be edited.
  EXPECT_EQ(refusal("change_agenda", save_unit(unit_payload("Box 1", "booth"), first["id"].get<std::string>(), 2)),
            "Restaure o recurso antes de editar.");
  EXPECT_EQ(refusal("change_agenda", archive_unit(archived, true)), "O recurso já está nessa situação.");
  // The name is free again while the first unit is archived, so restoring it clashes.
  add_resource("box 1");
  // The archived json carries the current version 2, so the only reason for refusal left is the
  // name clash on restore.
  EXPECT_EQ(refusal("change_agenda", archive_unit(archived, false, "Voltou da manutenção")),
            "Já existe recurso ativo com esse nome.");
  // Exactly one resource_archive row exists, because the refused restore wrote no event, so scalar
  // reads a single detail.
  const auto detail =
      json::parse(scalar("SELECT detail FROM agenda_resource_events WHERE action='resource_archive'"));
  EXPECT_EQ(detail["before"]["version"], 1);
  EXPECT_EQ(detail["after"]["version"], 2);
}

TEST_F(AgendaResources, ArchivingWaitsForFutureBookings) {
  const auto unit = add_resource("Elevador", "lift");
  const auto appointment = ok("change_agenda", envelope("save", booking(10, "08:00", "09:00", {unit["id"].get<std::string>()})));
  EXPECT_EQ(appointment["resources"][0]["resource_name"], "Elevador");
  // The read over the booked day lists the units with their future_bookings count; a limit of 0
  // still returns the resources list.
  const auto booked = ok("load_agenda", {{"from", "2030-03-10T00:00:00-03:00"}, {"until", "2030-03-11T00:00:00-03:00"},
                                         {"specialty", ""}, {"status", ""}, {"query", ""}, {"offset", 0}, {"limit", 0}});
  EXPECT_EQ(booked["resources"][0]["future_bookings"], 1);
  EXPECT_EQ(refusal("change_agenda", archive_unit(unit, true)), kBookedOrArchived);
  // Version 1 is the appointment as created. Cancelling it, with notes and confirmed, removes the
  // only future booking.
  ok("change_agenda", envelope("status", {{"status", "cancelled"}, {"notes", "Desmarcado"}, {"confirmed", true}},
                               appointment["id"].get<std::string>(), 1));
  // The same unit json, at version 1, is still current because the refused archive changed
  // nothing.
  EXPECT_NE(ok("change_agenda", archive_unit(unit, true))["archived_at"], nullptr);
}

TEST_F(AgendaResources, BookingCheck) {
  std::vector<std::string> units;
  // Twenty-one units, one over the limit checked first.
  for (int n = 1; n <= 21; ++n) units.push_back(add_resource("Box " + std::to_string(n))["id"].get<std::string>());
  EXPECT_EQ(refusal("change_agenda", envelope("save", booking(10, "08:00", "09:00", units))),
            "Selecione até vinte unidades físicas por atendimento.");
  // units[0] appears at positions 0 and 2.
  const std::vector<std::string> twice = {units[0], units[1], units[0]};
  EXPECT_EQ(refusal("change_agenda", envelope("save", booking(10, "08:00", "09:00", twice))),
            "Recurso repetido no atendimento.");
  // "box" is not a record id, so it is refused as malformed, while a well-formed id that names no
  // unit is refused as not found.
  EXPECT_EQ(refusal("change_agenda", envelope("save", booking(10, "08:00", "09:00", {units[0], "box"}))),
            "Identificador inválido.");
  EXPECT_EQ(refusal("change_agenda", envelope("save", booking(10, "08:00", "09:00", {new_record_id()}))),
            "Recurso não encontrado.");
  // Dropping the last id leaves exactly 20, the largest list accepted.
  units.pop_back();
  const auto row = ok("change_agenda", envelope("save", booking(10, "08:00", "09:00", units)));
  EXPECT_EQ(row["resources"].size(), 20u);
  const auto id = row["id"].get<std::string>();

  // Null keeps the bookings; a list replaces them; an empty list removes them all.
  auto keep = appointment(10, "08:00", "09:00");
  EXPECT_EQ(ok("change_agenda", envelope("save", keep, id, 1))["resources"].size(), 20u);
  EXPECT_EQ(ok("change_agenda", envelope("save", booking(10, "08:00", "09:00", {units[3], units[1]}), id, 2))
                ["resources"].size(),
            2u);
  EXPECT_EQ(ok("change_agenda", envelope("save", booking(10, "08:00", "09:00", {}), id, 3))["resources"],
            json::array());
  // This is the only appointment, so after the empty list no appointment_resources rows remain at
  // all.
  EXPECT_EQ(count("SELECT count(*) FROM appointment_resources"), 0);
}

TEST_F(AgendaResources, FrozenNamesAndArchivedBookings) {
  const auto unit = add_resource("Box antigo");
  const auto unit_id = unit["id"].get<std::string>();
  // A past appointment, still scheduled, keeps the unit it booked after the unit is archived.
  auto past = appointment(10, "08:00", "09:00");
  // Dates in 2020 make the appointment past. ArchivingWaitsForFutureBookings shows that only
  // future bookings block archiving, so the unit can be archived while still booked here.
  past["starts_at"] = "2020-06-10T08:00:00-03:00";
  past["ends_at"] = "2020-06-10T09:00:00-03:00";
  past["resource_ids"] = json::array({unit_id});
  const auto row = ok("change_agenda", envelope("save", past));
  const auto id = row["id"].get<std::string>();
  // The rename uses version 1; archive_unit then takes the renamed row at version 2.
  const auto renamed = ok("change_agenda", save_unit(unit_payload("Box reformado"), unit_id, 1));
  const auto archived = ok("change_agenda", archive_unit(renamed, true));

  past["notes"] = "Aguardando troca do box";
  // Changing only the notes keeps times and units as they were, so the save on version 1 is
  // accepted and yields version 2.
  const auto kept = ok("change_agenda", envelope("save", past, id, 1));
  // resource_name stays as it was when booked, while current_name follows the unit's renames and
  // archived_at shows its state.
  EXPECT_EQ(kept["resources"][0]["resource_name"], "Box antigo");
  EXPECT_EQ(kept["resources"][0]["current_name"], "Box reformado");
  EXPECT_NE(kept["resources"][0]["archived_at"], nullptr);

  const std::string archived_unit = "Recurso arquivado não pode receber nova atribuição ou reagendamento.";
  auto moved = past;
  moved["ends_at"] = "2020-06-10T09:30:00-03:00";
  // Moving ends_at counts as rescheduling onto the archived unit and is refused.
  EXPECT_EQ(refusal("change_agenda", envelope("save", moved, id, 2)), archived_unit);
  // A new appointment booking the archived unit is refused as a new assignment.
  EXPECT_EQ(refusal("change_agenda", envelope("save", booking(11, "08:00", "09:00", {unit_id}))), archived_unit);
  // Advancing is refused by the rebook guard; leaving the agenda is not.
  EXPECT_EQ(refusal("change_agenda",
                    envelope("status", {{"status", "arrived"}, {"notes", "Chegou"}, {"confirmed", true}}, id, 2)),
            "Há conflito de veículo, responsável ou recurso físico. Confirme a sobreposição e informe o motivo; "
            "recurso arquivado exige substituição.");
  // The refused advance left the version at 2, so no_show is applied on version 2.
  EXPECT_EQ(ok("change_agenda",
               envelope("status", {{"status", "no_show"}, {"notes", "Não veio"}, {"confirmed", true}}, id, 2))
                ["status"],
            "no_show");
  EXPECT_NE(archived["archived_at"], nullptr);
}

TEST_F(AgendaResources, RequestIdsAreSharedByBothLogs) {
  // The envelope and its request_id are kept so the very same request can be sent again below.
  const auto request = envelope("resource_save", unit_payload("Cabine", "booth"));
  const auto unit = ok("change_agenda", request);
  // Sent again unchanged: the unit as it is now, nothing applied.
  ok("change_agenda", save_unit(unit_payload("Cabine de pintura", "booth"), unit["id"].get<std::string>(), 1));
  const auto repeated = ok("change_agenda", request);
  EXPECT_EQ(repeated["name"], "Cabine de pintura");
  // Two events, for the creation and the rename: the replay applied nothing and logged nothing.
  EXPECT_EQ(count("SELECT count(*) FROM agenda_resource_events"), 2);
  // The same request id for an appointment is another command.
  auto other = envelope("save", appointment(10, "08:00", "09:00"));
  // The unit request's id is copied onto an appointment save, which is a different command under
  // the same key.
  other["request_id"] = request["request_id"];
  EXPECT_EQ(refusal("change_agenda", other), "Chave de repetição reutilizada com outros campos.");
  // And the reverse.
  const auto created = envelope("save", appointment(10, "08:00", "09:00"));
  ok("change_agenda", created);
  auto unit_again = envelope("resource_save", unit_payload("Box 9"));
  unit_again["request_id"] = created["request_id"];
  EXPECT_EQ(refusal("change_agenda", unit_again), "Chave de repetição reutilizada com outros campos.");
  // Replaying the appointment still answers its first result, number 1; the refused unit save did
  // not take over its key.
  EXPECT_EQ(ok("change_agenda", created)["number"], 1);
}

TEST_F(AgendaResources, DoubleBookingNeedsAReason) {
  const auto unit = add_resource("Box 1")["id"].get<std::string>();
  ok("change_agenda", envelope("save", booking(10, "08:00", "10:00", {unit})));
  auto second = booking(10, "09:00", "11:00", {unit});
  // A second vehicle, so in the overlap only the unit clashes.
  second["vehicle_id"] = add_vehicle(customer_, "XYZ9W87");
  // The sentence counts the conflicting appointments and lists each shared unit as #number: name.
  EXPECT_EQ(refusal("change_agenda", envelope("save", second)),
            "Conflito com 1 atendimento(s) de veículo/responsável/recurso. Recursos: #1: Box 1. Confirme a sobreposição "
            "e informe o motivo.");
  // Back to back on the same unit is no overlap.
  auto after = booking(10, "10:00", "11:00", {unit});
  // The vehicle of the unsaved second appointment; 10:00 to 11:00 only touches the first's end, so
  // the intervals are half-open.
  after["vehicle_id"] = second["vehicle_id"];
  EXPECT_EQ(ok("change_agenda", envelope("save", after))["resources"].size(), 1u);
}

}  // namespace
}  // namespace velno::test
