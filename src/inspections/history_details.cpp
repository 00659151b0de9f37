// The detail texts of a save's history rows (see history_details.hpp).
#include "inspections/history_details.hpp"

namespace velno::inspections {
namespace {

using Json = nlohmann::json;

// Compact; a text read back from the database that is not UTF-8 is written with U+FFFD rather
// than failing the save.
template <class Value>
std::string compact(const Value& value) {
  // An indent of -1 writes compact text with no spaces; with ensure_ascii false, non-ASCII text
  // stays as UTF-8, and invalid bytes become U+FFFD.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An empty optional becomes JSON null, so the key is kept.
Json optional_value(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

// nlohmann::json keeps its object keys sorted, so this value is written alphabetically whatever
// the order listed here.
Json damage_to_value(const Damage& damage) {
  return Json{{"body_panel_code", optional_value(damage.body_panel_code)},
              {"severity", optional_value(damage.severity)},
              {"id", damage.id},
              {"region", damage.region},
              {"kind", damage.kind},
              {"description", damage.description},
              {"notes", damage.notes}};
}

// ordered_json keeps insertion order, so this record's keys come out exactly as assigned below,
// with body_panel_code first, unlike the sorted objects elsewhere in this file.
std::string damage_record_detail(const Damage& damage) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["body_panel_code"] = damage.body_panel_code ? nlohmann::ordered_json(*damage.body_panel_code) : nullptr;
  record["severity"] = damage.severity ? nlohmann::ordered_json(*damage.severity) : nullptr;
  record["id"] = damage.id;
  record["region"] = damage.region;
  record["kind"] = damage.kind;
  record["description"] = damage.description;
  record["notes"] = damage.notes;
  return compact(record);
}

// Both sides are full damage values; sorted keys put after before before.
std::string damage_updated_detail(const Damage& after, const Damage& before) {
  return compact(Json{{"after", damage_to_value(after)}, {"before", damage_to_value(before)}});
}

// An absent side is null; for example, setting a severity on a damage that had none gives before
// null.
std::string value_change_detail(const std::optional<std::string>& after, const std::optional<std::string>& before,
                                std::string_view damage_id) {
  return compact(Json{{"after", optional_value(after)}, {"before", optional_value(before)}, {"damage_id", damage_id}});
}

std::string photo_link_detail(std::string_view damage_id, std::string_view photo_id) {
  return compact(Json{{"damage_id", damage_id}, {"photo_id", photo_id}});
}

// damage_id is null for a photo not linked to any damage.
std::string photo_added_detail(const AddPhoto& input, std::string_view photo_id) {
  return compact(
      Json{{"caption", input.caption}, {"damage_id", optional_value(input.damage_id)}, {"id", photo_id}, {"region", input.region}});
}

// responsible comes from the caller, not from the input, and the checklist, damages and photos are
// written exactly as submitted.
std::string save_summary_detail(const InspectionInput& input, std::string_view responsible) {
  Json checklist = Json::array();
  for (const auto& item : input.checklist) {
    checklist.push_back({{"item_key", item.item_key}, {"notes", item.notes}, {"state", item.state}});
  }
  Json damages = Json::array();
  for (const auto& damage : input.damages) damages.push_back(damage_to_value(damage));
  Json photos = Json::array();
  for (const auto& photo : input.photos) {
    photos.push_back({{"caption", photo.caption},
                      {"damage_id", optional_value(photo.damage_id)},
                      {"id", photo.id},
                      {"position", photo.position},
                      {"region", photo.region}});
  }
  // The template is reduced to a reference of code and version, or null when the save has none; a
  // missing mileage is also null.
  Json reference = nullptr;
  if (input.checklist_template) {
    reference = Json{{"code", input.checklist_template->code}, {"version", input.checklist_template->version}};
  }
  return compact(Json{{"checklist", std::move(checklist)},
                      {"checklist_template", std::move(reference)},
                      {"damages", std::move(damages)},
                      {"employee_id", optional_value(input.employee_id)},
                      {"fuel", input.fuel},
                      {"inspected_at", input.inspected_at},
                      {"mileage", input.mileage ? Json(*input.mileage) : Json(nullptr)},
                      {"notes", input.notes},
                      {"photos", std::move(photos)},
                      {"responsible", responsible},
                      {"vehicle_id", input.vehicle_id}});
}

}  // namespace velno::inspections
