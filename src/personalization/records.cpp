// The personalization records as the shared reader reads them, from a request or a stored text.
#include "personalization/records.hpp"

namespace velno::personalization {

// The function-local static is built once on first call and shared by reference afterwards; refuse
// makes undeclared keys an error, and the fields follow the order service_to_json writes.
const json::RecordSpec<Service>& Service::spec() {
  static const json::RecordSpec<Service> spec{"Service", json::UnknownKeys::refuse, {
      json::field("id", &Service::id),
      json::field("category", &Service::category),
      json::field("description", &Service::description),
      json::field("category_label", &Service::category_label),
  }};
  return spec;
}

// Every field has a default: absent keys and a short array keep the defaults.
const json::RecordSpec<Settings>& Settings::spec() {
  // Defaults for home, shortcuts and checklist are copied from a fresh Settings, so they always
  // match the member initialisers ("overview", the four shortcuts, "general").
  static const json::RecordSpec<Settings> spec{"Settings", json::UnknownKeys::refuse, {
      json::field("profile", &Settings::profile).or_default(),
      json::field("services", &Settings::services).or_default(),
      json::field("favorite_ids", &Settings::favorite_ids).or_default(),
      json::field_with_default("home", &Settings::home, Settings{}.home),
      json::field_with_default("shortcuts", &Settings::shortcuts, Settings{}.shortcuts),
      json::field("highlights", &Settings::highlights).or_default(),
      json::field_with_default("checklist", &Settings::checklist, Settings{}.checklist),
      json::field("map_first", &Settings::map_first).or_default(),
  }};
  return spec;
}

const json::RecordSpec<PersonalizationDraft>& PersonalizationDraft::spec() {
  // All three fields use plain json::field, without the or_default given to Settings' fields.
  static const json::RecordSpec<PersonalizationDraft> spec{"PersonalizationDraft", json::UnknownKeys::refuse, {
      json::field("workshop", &PersonalizationDraft::workshop),
      json::field("specialties", &PersonalizationDraft::specialties),
      json::field("settings", &PersonalizationDraft::settings),
  }};
  return spec;
}

// The draft field reads into a std::optional, so an input may carry no draft.
const json::RecordSpec<PersonalizationInput>& PersonalizationInput::spec() {
  static const json::RecordSpec<PersonalizationInput> spec{"PersonalizationInput", json::UnknownKeys::refuse, {
      json::field("expected_version", &PersonalizationInput::expected_version),
      json::field("action", &PersonalizationInput::action),
      json::field("step", &PersonalizationInput::step),
      json::field("draft", &PersonalizationInput::draft),
  }};
  return spec;
}

}  // namespace velno::personalization
