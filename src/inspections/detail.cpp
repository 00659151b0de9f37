// Reading one inspection whole and writing it as InspectionDetail (see detail.hpp).
#include "inspections/detail.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "inspections/object_writer.hpp"
#include "json/canonical_json.hpp"
#include "json/json_document.hpp"
#include "json/record_reader.hpp"

namespace velno::inspections {

using db::Statement;

namespace {

// A stored JSON text re-read as a value, objects with their keys in ascending order (a
// repeated key keeps its last value); none when the text is not JSON.
std::optional<std::string> json_value_text(std::string_view text) {
  // Text that does not parse gives none, so a damaged snapshot is answered as null instead of
  // failing the whole load.
  const auto document = json::parse_json(text);
  if (!document) return std::nullopt;
  std::string out;
  // A value that cannot be written back as canonical JSON also gives none.
  if (!json::append_canonical_json(out, json::to_nlohmann(document->root()))) return std::nullopt;
  return out;
}

// SQLite integers are 64-bit; a stored width or height outside 0 to 4294967295 fails the whole
// load instead of being truncated. For example, -1 in column 5 gives "coluna 5: -1 fora do
// intervalo de 32 bits".
std::expected<std::uint32_t, db::DbError> pixel_size(const Statement& row, int column) {
  const std::int64_t value = row.integer(column);
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(db::other_error("coluna " + std::to_string(column) + ": " + std::to_string(value) +
                                           " fora do intervalo de 32 bits"));
  }
  return static_cast<std::uint32_t>(value);
}

// The column indexes read below follow this SELECT's order; changing the column list means
// shifting every index after the change.
std::expected<InspectionDetail, db::DbError> read_inspection_row(sqlite3* db, std::string_view id) {
  auto row = TRY(Statement::prepare(db,
                                    "SELECT id,number,vehicle_id,inspected_at,responsible,mileage,fuel,notes,status,"
                                    "version,created_at,updated_at,completed_at,snapshot,employee_id "
                                    "FROM inspections WHERE id=?1",
                                    {id}));
  // An id that names no inspection comes back as a database error, not as a not-found refusal.
  if (!TRY(row.step())) return std::unexpected(db::other_error("vistoria não encontrada: nenhuma linha"));
  InspectionDetail detail;
  detail.id = row.text(0);
  detail.number = row.integer(1);
  detail.vehicle_id = row.text(2);
  detail.inspected_at = row.text(3);
  detail.responsible = row.text(4);
  // A NULL mileage leaves the field empty, so it is answered as null.
  if (!row.is_null(5)) detail.mileage = row.integer(5);
  detail.fuel = row.text(6);
  detail.notes = row.text(7);
  detail.status = row.text(8);
  detail.version = row.integer(9);
  detail.created_at = row.text(10);
  detail.updated_at = row.text(11);
  detail.completed_at = row.optional_text(12);
  // A NULL snapshot and one that is not JSON both leave the field empty.
  if (!row.is_null(13)) detail.snapshot = json_value_text(row.text_view(13));
  detail.employee_id = row.optional_text(14);
  return detail;
}

// A NULL column leaves checklist_template empty; a stored text that does not parse is refused with
// kTemplateUnreadable and stops the load.
std::expected<void, std::string> read_template(sqlite3* db, InspectionDetail& detail) {
  auto row = TRY(Statement::prepare(db, "SELECT checklist_template FROM inspections WHERE id=?1", {detail.id}));
  if (!TRY(row.step())) return std::unexpected(db::db_error_message(db::other_error("modelo: nenhuma linha")));
  if (row.is_null(0)) return {};
  auto parsed = personalization::parse_checklist_template(row.text_view(0));
  if (!parsed) return std::unexpected(kTemplateUnreadable);
  detail.checklist_template = std::move(*parsed);
  return {};
}

// Each of the four lists is read in a fixed order so the answer is repeatable; damages and photos
// whose removed_at is set are left out.
std::expected<void, db::DbError> read_lists(sqlite3* db, InspectionDetail& detail) {
  const std::string_view id = detail.id;
  auto checklist =
      TRY(Statement::prepare(db, "SELECT item_key,state,notes FROM inspection_checklist WHERE inspection_id=?1 ORDER BY item_key", {id}));
  while (TRY(checklist.step())) {
    detail.checklist.push_back({checklist.text(0), checklist.text(1), checklist.text(2)});
  }
  auto damages = TRY(Statement::prepare(db,
                                        "SELECT id,region,kind,description,notes,body_panel_code,severity "
                                        "FROM inspection_damages WHERE inspection_id=?1 AND removed_at IS NULL ORDER BY rowid",
                                        {id}));
  while (TRY(damages.step())) {
    // The braced initializer places columns 5 and 6 (body_panel_code, severity) first, ahead of
    // the id and the other text columns.
    detail.damages.push_back({damages.optional_text(5), damages.optional_text(6), damages.text(0), damages.text(1),
                              damages.text(2), damages.text(3), damages.text(4)});
  }
  auto photos = TRY(Statement::prepare(db,
                                       "SELECT id,region,damage_id,caption,position,width,height,bytes "
                                       "FROM inspection_photos WHERE inspection_id=?1 AND removed_at IS NULL ORDER BY position,id",
                                       {id}));
  while (TRY(photos.step())) {
    // A width or height outside 32 bits fails the whole load through TRY.
    detail.photos.push_back({photos.text(0), photos.text(1), photos.optional_text(2), photos.text(3),
                             photos.integer(4), TRY(pixel_size(photos, 5)), TRY(pixel_size(photos, 6)),
                             photos.integer(7)});
  }
  auto history = TRY(Statement::prepare(
      db, "SELECT sequence,action,actor,detail,created_at FROM inspection_history WHERE inspection_id=?1 ORDER BY sequence",
      {id}));
  while (TRY(history.step())) {
    detail.history.push_back({history.integer(0), history.text(1), history.text(2), history.text(3), history.text(4)});
  }
  return {};
}

// Writes the template as code, name, version and an items array of key, label and category
// objects, each item written by its own writer.
void append_template(std::string& out, const personalization::ChecklistTemplate& checklist) {
  ObjectWriter object(out);
  object.text("code", checklist.code).text("name", checklist.name).integer("version", checklist.version);
  std::string& items = object.value("items");
  items += '[';
  for (std::size_t i = 0; i < checklist.items.size(); ++i) {
    if (i > 0) items += ',';
    const auto& item = checklist.items[i];
    ObjectWriter(items).text("key", item.key).text("label", item.label).text("category", item.category);
  }
  items += ']';
}

// Commas go only between elements, so an empty list is written as [].
template <class T, class Write>
void append_list(std::string& out, const std::vector<T>& list, Write write) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    ObjectWriter element(out);
    write(element, list[i]);
  }
  out += ']';
}

}  // namespace

// The id is checked as a UUID before any query runs; then the main row, the template and the lists
// are read in that order, and the first failure stops the load.
std::expected<InspectionDetail, std::string> load_inspection(sqlite3* db, std::string_view id) {
  TRY(parse_record_id(id));
  auto detail = TRY(read_inspection_row(db, id));
  TRY(read_template(db, detail));
  TRY(read_lists(db, detail));
  return detail;
}

std::string serialize_inspection_detail(const InspectionDetail& detail) {
  // The reservation is only a capacity hint and does not change the output. For example, two
  // history entries, each with a 100-byte detail and a 10-byte actor, give 412, which scales to
  // 515 after the 5/4 factor.
  std::size_t history_size = 0;
  for (const auto& entry : detail.history) history_size += entry.detail.size() + entry.actor.size() + 96;
  std::string out;
  out.reserve(4096 + detail.notes.size() + (detail.snapshot ? detail.snapshot->size() : 0) + history_size * 5 / 4 +
              (detail.damages.size() + detail.photos.size()) * 256);
  {
    // The inner block ends the writer's scope before out is returned.
    ObjectWriter object(out);
    if (detail.checklist_template) {
      append_template(object.value("checklist_template"), *detail.checklist_template);
    } else {
      // A missing template is written as null, so the key is always present.
      object.null("checklist_template");
    }
    object.text("id", detail.id)
        .integer("number", detail.number)
        .text("vehicle_id", detail.vehicle_id)
        .text("inspected_at", detail.inspected_at)
        .text("responsible", detail.responsible)
        .optional_text("employee_id", detail.employee_id)
        .optional_integer("mileage", detail.mileage)
        .text("fuel", detail.fuel)
        .text("notes", detail.notes)
        .text("status", detail.status)
        .integer("version", detail.version)
        .text("created_at", detail.created_at)
        .text("updated_at", detail.updated_at)
        .optional_text("completed_at", detail.completed_at)
        .raw("snapshot", detail.snapshot ? std::string_view(*detail.snapshot) : std::string_view("null"));
    append_list(object.value("checklist"), detail.checklist, [](ObjectWriter& item, const ChecklistItem& value) {
      item.text("item_key", value.item_key).text("state", value.state).text("notes", value.notes);
    });
    append_list(object.value("damages"), detail.damages, [](ObjectWriter& item, const Damage& value) {
      item.optional_text("body_panel_code", value.body_panel_code)
          .optional_text("severity", value.severity)
          .text("id", value.id)
          .text("region", value.region)
          .text("kind", value.kind)
          .text("description", value.description)
          .text("notes", value.notes);
    });
    append_list(object.value("photos"), detail.photos, [](ObjectWriter& item, const InspectionPhoto& value) {
      item.text("id", value.id)
          .text("region", value.region)
          .optional_text("damage_id", value.damage_id)
          .text("caption", value.caption)
          .integer("position", value.position)
          .integer("width", value.width)
          .integer("height", value.height)
          .integer("bytes", value.bytes);
    });
    // A history detail is written as a string even when it holds JSON text.
    append_list(object.value("history"), detail.history, [](ObjectWriter& item, const HistoryEntry& value) {
      item.integer("sequence", value.sequence)
          .text("action", value.action)
          .text("actor", value.actor)
          .text("detail", value.detail)
          .text("created_at", value.created_at);
    });
  }
  return out;
}

// A loader refusal is passed on unchanged.
std::expected<bridge::RawJson, std::string> inspection_answer(sqlite3* db, std::string_view id) {
  const auto detail = TRY(load_inspection(db, id));
  return bridge::RawJson{serialize_inspection_detail(detail)};
}

std::expected<bridge::RawJson, std::string> get_inspection(const bridge::RecordId& input, sqlite3* db) {
  return inspection_answer(db, input.id);
}

}  // namespace velno::inspections
