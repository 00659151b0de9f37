// Saving an inspection (see save.hpp).
#include "inspections/save.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "inspections/detail.hpp"
#include "inspections/edit_guard.hpp"
#include "inspections/history_details.hpp"
#include "inspections/validation.hpp"
#include "personalization/builtin_catalog.hpp"

namespace velno::inspections {

using db::Statement;

namespace {

// Refusal sentences that the steps below return as their error text.
constexpr auto kVersionMissing = "Versão ausente.";
constexpr auto kEmployeeNotActive = "Selecione um funcionário ativo cadastrado.";
constexpr auto kResponsibleFromRegister = "O responsável deve ser selecionado no cadastro de funcionários.";
constexpr auto kVehicleNotActive =
    "Selecione um veículo e proprietário ativos. O histórico continua disponível para arquivados.";
constexpr auto kStoredTemplateInvalid = "Modelo inválido.";
constexpr auto kTemplateFrozen = "O modelo da vistoria já foi fixado. Crie outra vistoria para outro modelo.";
constexpr auto kPhotosDiverge = "Fotografias divergentes. Reabra a vistoria.";
constexpr auto kDamageElsewhere = "Avaria pertence a outra vistoria ou foi removida. Reabra o registro.";
constexpr auto kUnlinkPhotosFirst = "Desvincule as fotografias ativas antes de remover a avaria.";

using Outcome = std::expected<void, std::string>;

// The stored row's employee and responsible name (inspection_employee_row).
struct StoredResponsible {
  // Null in the stored row means the draft was saved without a registered employee.
  std::optional<std::string> employee_id;
  std::string responsible;
};

// Answers nullopt when no row has the id. This is always the case for a new inspection, because
// the save reads this before inserting its row.
std::expected<std::optional<StoredResponsible>, std::string> inspection_employee_row(sqlite3* db, std::string_view id) {
  auto row = TRY(Statement::prepare(db, "SELECT employee_id,responsible FROM inspections WHERE id=?1", {id}));
  if (!TRY(row.step())) return std::nullopt;
  return StoredResponsible{row.optional_text(0), row.text(1)};
}

// The responsible name the save writes: an active employee's registered name; an archived
// employee only when the draft already has it (its stored name is kept); without employee, the
// stored free text unchanged or nothing at all.
std::expected<std::string, std::string> resolve_responsible(sqlite3* db, const InspectionInput& input,
                                                            const std::optional<StoredResponsible>& stored) {
  // Example: employee E named "Ana" is later archived. A draft already stored with E keeps
  // answering its stored "Ana", while a new draft, or one stored with a different employee, gets
  // kEmployeeNotActive.
  if (input.employee_id) {
    auto row = TRY(Statement::prepare(db, "SELECT name,archived_at FROM employees WHERE id=?1", {*input.employee_id}));
    if (!TRY(row.step())) return std::unexpected(kEmployeeNotActive);
    if (row.is_null(1)) return row.text(0);
    if (stored && stored->employee_id == input.employee_id) return stored->responsible;
    return std::unexpected(kEmployeeNotActive);
  }
  // Without an employee, free text passes only when it equals the stored text of a draft that also
  // had no employee. Otherwise only an empty name passes, so a new inspection cannot set free
  // text.
  if (stored && !stored->employee_id && stored->responsible == input.responsible) return input.responsible;
  if (input.responsible.empty()) return std::string();
  return std::unexpected(kResponsibleFromRegister);
}

Outcome check_active_vehicle_owner(sqlite3* db, std::string_view vehicle_id) {
  auto row = TRY(Statement::prepare(db,
                                    "SELECT EXISTS(SELECT 1 FROM vehicles v JOIN customers c ON c.id=v.customer_id "
                                    "WHERE v.id=?1 AND v.archived_at IS NULL AND c.archived_at IS NULL)",
                                    {vehicle_id}));
  // EXISTS always yields one row, so the step's row flag is not checked; the 0 or 1 result alone
  // decides.
  TRY(row.step());
  if (row.integer(0) == 0) return std::unexpected(kVehicleNotActive);
  return {};
}

// A new inspection freezes the referenced built-in template (or none); an existing one must name
// exactly the template it froze.
Outcome freeze_or_compare_template(sqlite3* db, const InspectionInput& input, std::string_view id, bool is_new) {
  // The row must already exist, so for a new inspection the caller inserts it before this call. A
  // missing row is answered as an internal error, not as a refusal.
  auto row = TRY(Statement::prepare(db, "SELECT checklist_template FROM inspections WHERE id=?1", {id}));
  if (!TRY(row.step())) return std::unexpected(db::db_error_message(db::other_error("modelo: nenhuma linha")));
  std::optional<personalization::ChecklistTemplate> stored;
  if (!row.is_null(0)) {
    auto parsed = personalization::parse_checklist_template(row.text_view(0));
    if (!parsed) return std::unexpected(kStoredTemplateInvalid);
    stored = std::move(*parsed);
  }
  if (is_new) {
    std::optional<std::string> frozen;
    if (input.checklist_template) {
      const auto found = TRY(personalization::find_checklist_template(*input.checklist_template));
      frozen = personalization::serialize_checklist_template(found);
    }
    TRY(db::execute(db, "UPDATE inspections SET checklist_template=?2 WHERE id=?1", {id, frozen}));
    return {};
  }
  // Only code and version are compared. Example: a stored X at version 2 with a reference to X at
  // version 3 is refused, while no template stored and none referenced is accepted.
  const auto& reference = input.checklist_template;
  const bool same = (!stored && !reference) || (stored && reference && stored->code == reference->code &&
                                                stored->version == reference->version);
  if (!same) return std::unexpected(kTemplateFrozen);
  return {};
}

// The record's photos must be exactly the active photos (ids are unique after validation).
Outcome check_photos_match(sqlite3* db, const InspectionInput& input, std::string_view id) {
  // Set equality by size plus containment. Example: active {a,b} against sent {a,c} has equal
  // sizes, but b is not sent, so it is refused. The views in sent point into input.photos.
  const auto active = TRY(active_photo_ids(db, id));
  std::unordered_set<std::string_view> sent;
  for (const auto& photo : input.photos) sent.insert(photo.id);
  const bool match = active.size() == input.photos.size() &&
                     std::ranges::all_of(active, [&](const std::string& photo_id) { return sent.contains(photo_id); });
  if (!match) return std::unexpected(kPhotosDiverge);
  return {};
}

// Runs a prepared statement once with `values` and makes it ready for the next run.
Outcome run(Statement& statement, std::initializer_list<db::SqlValue> values) {
  // The step's result is kept so that the reset runs before a step failure is returned, leaving
  // the statement ready for the next bind.
  TRY(statement.bind_all(std::span<const db::SqlValue>(values.begin(), values.size())));
  const auto stepped = statement.step();
  statement.reset();
  TRY(stepped);
  return {};
}

Outcome replace_checklist(sqlite3* db, const InspectionInput& input, std::string_view id) {
  // The whole checklist is replaced: every row is deleted, then one insert runs per item in input
  // order. An empty checklist leaves no rows.
  TRY(db::execute(db, "DELETE FROM inspection_checklist WHERE inspection_id=?1", {id}));
  auto insert = TRY(Statement::prepare(
      db, "INSERT INTO inspection_checklist(inspection_id,item_key,state,notes) VALUES(?1,?2,?3,?4)"));
  for (const auto& item : input.checklist) TRY(run(insert, {id, item.item_key, item.state, item.notes}));
  return {};
}

// The active damages as stored before the save, in the order read (read_saved_damage_row).
std::expected<std::vector<Damage>, std::string> saved_damages(sqlite3* db, std::string_view id) {
  auto rows = TRY(Statement::prepare(db,
                                     "SELECT id,region,kind,description,notes,body_panel_code,severity "
                                     "FROM inspection_damages WHERE inspection_id=?1 AND removed_at IS NULL",
                                     {id}));
  std::vector<Damage> damages;
  while (TRY(rows.step())) {
    // The braces follow Damage's declaration order, so columns 5 and 6 (panel and severity) come
    // first, then columns 0 to 4.
    damages.push_back({rows.optional_text(5), rows.optional_text(6), rows.text(0), rows.text(1), rows.text(2),
                       rows.text(3), rows.text(4)});
  }
  return damages;
}

// The history rows of one save, all under the resolved responsible name.
struct History {
  // id and actor are views into save_in_transaction's locals, so a History must not outlive that
  // call.
  sqlite3* db;
  std::string_view id;
  std::string_view actor;
  Outcome append(std::string_view action, std::string_view detail) const {
    return append_inspection_history(db, id, action, actor, detail);
  }
};

Outcome write_damages(sqlite3* db, const InspectionInput& input, const History& history,
                      const std::vector<Damage>& stored) {
  auto elsewhere = TRY(Statement::prepare(
      db, "SELECT EXISTS(SELECT 1 FROM inspection_damages WHERE id=?1 AND (inspection_id<>?2 OR removed_at IS NOT NULL))"));
  auto upsert = TRY(Statement::prepare(
      db,
      "INSERT INTO inspection_damages(id,inspection_id,region,kind,description,notes,body_panel_code,severity) "
      "VALUES(?1,?2,?3,?4,?5,?6,?7,?8) ON CONFLICT(id) DO UPDATE SET region=excluded.region,kind=excluded.kind,"
      "description=excluded.description,notes=excluded.notes,body_panel_code=excluded.body_panel_code,"
      "severity=excluded.severity"));
  for (const auto& damage : input.damages) {
    // damage_elsewhere_row: the id belongs to another inspection or to a removed damage.
    TRY(elsewhere.bind_all(std::array<db::SqlValue, 2>{damage.id, history.id}));
    TRY(elsewhere.step());
    const bool taken = elsewhere.integer(0) != 0;
    elsewhere.reset();
    // The refusal comes before the upsert because ON CONFLICT(id) would otherwise overwrite the
    // fields of another inspection's damage or of a removed one.
    if (taken) return std::unexpected(kDamageElsewhere);

    // before is the stored copy with the same id. A new id, or any difference between the two
    // damage_to_value forms, makes changed true.
    const auto before = std::ranges::find(stored, damage.id, &Damage::id);
    const bool changed = before == stored.end() || damage_to_value(damage) != damage_to_value(*before);
    // A damage sent back as stored is not written again: the row would not change.
    if (changed) {
      TRY(run(upsert, {damage.id, history.id, damage.region, damage.kind, damage.description, damage.notes,
                       damage.body_panel_code, damage.severity}));
    }
    // no_value is the previous panel and severity of a new damage. Example: a new damage with
    // severity "high" appends damage_added and then severity_changed. An existing damage whose
    // only change is its severity appends damage_updated and then severity_changed.
    const std::optional<std::string> no_value;
    const auto& panel_before = before == stored.end() ? no_value : before->body_panel_code;
    const auto& severity_before = before == stored.end() ? no_value : before->severity;
    if (before == stored.end()) {
      TRY(history.append("damage_added", damage_record_detail(damage)));
    } else if (changed) {
      TRY(history.append("damage_updated", damage_updated_detail(damage, *before)));
    }
    if (damage.body_panel_code != panel_before) {
      TRY(history.append("body_panel_changed", value_change_detail(damage.body_panel_code, panel_before, damage.id)));
    }
    if (damage.severity != severity_before) {
      TRY(history.append("severity_changed", value_change_detail(damage.severity, severity_before, damage.id)));
    }
  }
  return {};
}

Outcome write_photos(sqlite3* db, const InspectionInput& input, const History& history) {
  // The previous link is read before the update overwrites it. An id that is not a photo of this
  // inspection stops the save as an internal error.
  auto link = TRY(Statement::prepare(db, "SELECT damage_id FROM inspection_photos WHERE id=?1 AND inspection_id=?2"));
  auto update = TRY(Statement::prepare(db,
                                       "UPDATE inspection_photos SET region=?3,damage_id=?4,caption=?5,position=?6 "
                                       "WHERE id=?1 AND inspection_id=?2 AND removed_at IS NULL"));
  for (const auto& photo : input.photos) {
    TRY(link.bind_all(std::array<db::SqlValue, 2>{photo.id, history.id}));
    if (!TRY(link.step())) return std::unexpected(db::db_error_message(db::other_error("fotografia: nenhuma linha")));
    const auto stored_link = link.optional_text(0);
    link.reset();
    TRY(run(update, {photo.id, history.id, photo.region, photo.damage_id, photo.caption, photo.position}));
    // Moving a photo from damage A to damage B appends an unlink for A and then a link for B. An
    // unchanged link appends nothing.
    if (stored_link && stored_link != photo.damage_id) {
      TRY(history.append("damage_photo_unlinked", photo_link_detail(*stored_link, photo.id)));
    }
    if (photo.damage_id && photo.damage_id != stored_link) {
      TRY(history.append("damage_photo_linked", photo_link_detail(*photo.damage_id, photo.id)));
    }
  }
  return {};
}

Outcome remove_dropped_damages(sqlite3* db, const InspectionInput& input, const History& history,
                               const std::vector<Damage>& stored) {
  // stored is the list read before write_damages, so damages added by this save are never
  // candidates. A damage is dropped when it is present there but absent from input.
  for (const auto& damage : stored) {
    if (std::ranges::find(input.damages, damage.id, &Damage::id) != input.damages.end()) continue;
    // An active photo still pointing at the damage makes the schema refuse the removal.
    const auto removed = db::execute(
        db, "UPDATE inspection_damages SET removed_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND inspection_id=?2",
        {damage.id, history.id});
    // Any failure of this update is answered with kUnlinkPhotosFirst, whatever its cause.
    if (!removed) return std::unexpected(kUnlinkPhotosFirst);
    TRY(history.append("damage_removed", damage_record_detail(damage)));
  }
  return {};
}

Outcome save_in_transaction(sqlite3* db, const InspectionInput& input, std::string_view id, bool is_new) {
  if (!is_new) {
    // Only an existing inspection needs a version, and the edit guard checks it before anything
    // else is read or written.
    if (!input.expected_version) return std::unexpected(kVersionMissing);
    TRY(check_editable_inspection(db, id, *input.expected_version));
  }
  const auto stored = TRY(inspection_employee_row(db, id));
  const std::string responsible = TRY(resolve_responsible(db, input, stored));
  TRY(check_active_vehicle_owner(db, input.vehicle_id));
  // The responsible name is resolved before this insert, so a new inspection finds no stored row.
  // The insert must still come before the template step, which needs the row.
  if (is_new) {
    TRY(db::execute(db, "INSERT INTO inspections(id,vehicle_id,inspected_at) VALUES(?1,?2,?3)",
                    {id, input.vehicle_id, input.inspected_at}));
  }
  TRY(freeze_or_compare_template(db, input, id, is_new));
  TRY(check_photos_match(db, input, id));
  // This single update bumps the version once per save, whether the inspection is new or existing.
  TRY(db::execute(db,
                  "UPDATE inspections SET vehicle_id=?2,inspected_at=?3,responsible=?4,mileage=?5,fuel=?6,notes=?7,"
                  "employee_id=?8,version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                  {id, input.vehicle_id, input.inspected_at, responsible, input.mileage, input.fuel, input.notes,
                   input.employee_id}));
  TRY(replace_checklist(db, input, id));
  const auto damages_before = TRY(saved_damages(db, id));
  const History history{db, id, responsible};
  // Order matters here. Damages are written before photos so that a photo can link to a damage
  // added in this save. Photos are relinked before dropped damages are removed, so unlinking a
  // photo and removing its damage in the same save can both succeed.
  TRY(write_damages(db, input, history, damages_before));
  TRY(write_photos(db, input, history));
  TRY(remove_dropped_damages(db, input, history, damages_before));
  TRY(history.append(is_new ? "created" : "saved", save_summary_detail(input, responsible)));
  return {};
}

}  // namespace

std::expected<bridge::RawJson, std::string> save_inspection(const InspectionInput& input, sqlite3* db) {
  TRY(validate_inspection_input(input));
  // A record without an id is a new inspection. Its id is generated here, and is_new is derived
  // from the same absence.
  const std::string id = input.id ? *input.id : new_record_id();
  {
    // Leaving this block early through TRY drops the transaction without a commit. The answer is
    // read only after the block closes, outside the transaction.
    auto transaction = TRY(db::Transaction::begin(db));
    TRY(save_in_transaction(db, input, id, !input.id));
    TRY(transaction.commit());
  }
  return inspection_answer(db, id);
}

}  // namespace velno::inspections
