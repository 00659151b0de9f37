// Readers and writers of the personalization records.
#include "personalization/record_io.hpp"

#include "registers/workshop_json.hpp"

namespace velno::personalization {

// The json reader is named only the target type Settings; a parse or shape failure comes back as a
// message string instead of a Settings.
std::expected<Settings, std::string> parse_settings(std::string_view text) {
  return json::read_stored_text<Settings>(text);
}

std::expected<PersonalizationDraft, std::string> parse_personalization_draft(std::string_view text) {
  return json::read_stored_text<PersonalizationDraft>(text);
}

std::expected<std::vector<Service>, std::string> parse_service_catalog(std::string_view text) {
  return json::read_stored_text<std::vector<Service>>(text);
}

// ordered_json keeps keys in insertion order, so the written text follows the order of these
// assignments; reordering them changes the stored bytes.
nlohmann::ordered_json service_to_json(const Service& service) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["id"] = service.id;
  value["category"] = service.category;
  value["description"] = service.description;
  value["category_label"] = service.category_label;
  return value;
}

nlohmann::ordered_json settings_to_json(const Settings& settings) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  // An absent profile is written as an explicit null rather than left out, so the key is present
  // in every written Settings.
  value["profile"] = settings.profile ? nlohmann::ordered_json(*settings.profile) : nlohmann::ordered_json(nullptr);
  // The array is made before the loop because operator[] alone would leave a null here; an empty
  // service list must still be written as [].
  value["services"] = nlohmann::ordered_json::array();
  for (const auto& service : settings.services) value["services"].push_back(service_to_json(service));
  value["favorite_ids"] = settings.favorite_ids;
  value["home"] = settings.home;
  value["shortcuts"] = settings.shortcuts;
  value["highlights"] = settings.highlights;
  value["checklist"] = settings.checklist;
  value["map_first"] = settings.map_first;
  return value;
}

nlohmann::ordered_json draft_to_json(const PersonalizationDraft& draft) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  // The workshop's written form is whatever the registers serializer produces, not decided in this
  // file.
  value["workshop"] = registers::serialize_workshop(draft.workshop);
  value["specialties"] = draft.specialties;
  value["settings"] = settings_to_json(draft.settings);
  return value;
}

nlohmann::ordered_json personalization_state_to_json(const PersonalizationState& state) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["installation_kind"] = state.installation_kind;
  value["status"] = state.status;
  value["step"] = state.step;
  value["settings"] = settings_to_json(state.settings);
  // An absent draft becomes null; a present one is nested with the same key order as a stored
  // draft.
  value["draft"] = state.draft ? draft_to_json(*state.draft) : nlohmann::ordered_json(nullptr);
  value["specialties"] = state.specialties;
  value["version"] = state.version;
  value["completed_at"] = state.completed_at ? nlohmann::ordered_json(*state.completed_at) : nlohmann::ordered_json(nullptr);
  return value;
}

std::string compact_json(const nlohmann::ordered_json& value) {
  // An indent of -1 gives one line with no added spaces; false for ensure_ascii keeps non-ASCII
  // text as raw UTF-8; the replace handler substitutes U+FFFD for invalid UTF-8 instead of
  // throwing.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string serialize_settings(const Settings& settings) { return compact_json(settings_to_json(settings)); }

std::string serialize_personalization_draft(const PersonalizationDraft& draft) {
  return compact_json(draft_to_json(draft));
}

}  // namespace velno::personalization
