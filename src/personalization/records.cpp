// The personalization records as the bridge reads them from a request.
#include "personalization/records.hpp"

namespace velno::personalization {

const bridge::RecordSpec<Service>& Service::spec() {
  static const bridge::RecordSpec<Service> spec{"Service", bridge::UnknownKeys::refuse, {
      bridge::field("id", &Service::id),
      bridge::field("category", &Service::category),
      bridge::field("description", &Service::description),
      bridge::field("category_label", &Service::category_label),
  }};
  return spec;
}

// Every field has a default: absent keys and a short array keep the defaults.
const bridge::RecordSpec<Settings>& Settings::spec() {
  static const bridge::RecordSpec<Settings> spec{"Settings", bridge::UnknownKeys::refuse, {
      bridge::field("profile", &Settings::profile).or_default(),
      bridge::field("services", &Settings::services).or_default(),
      bridge::field("favorite_ids", &Settings::favorite_ids).or_default(),
      bridge::field_with_default("home", &Settings::home, Settings{}.home),
      bridge::field_with_default("shortcuts", &Settings::shortcuts, Settings{}.shortcuts),
      bridge::field("highlights", &Settings::highlights).or_default(),
      bridge::field_with_default("checklist", &Settings::checklist, Settings{}.checklist),
      bridge::field("map_first", &Settings::map_first).or_default(),
  }};
  return spec;
}

const bridge::RecordSpec<PersonalizationDraft>& PersonalizationDraft::spec() {
  static const bridge::RecordSpec<PersonalizationDraft> spec{"PersonalizationDraft", bridge::UnknownKeys::refuse, {
      bridge::field("workshop", &PersonalizationDraft::workshop),
      bridge::field("specialties", &PersonalizationDraft::specialties),
      bridge::field("settings", &PersonalizationDraft::settings),
  }};
  return spec;
}

const bridge::RecordSpec<PersonalizationInput>& PersonalizationInput::spec() {
  static const bridge::RecordSpec<PersonalizationInput> spec{"PersonalizationInput", bridge::UnknownKeys::refuse, {
      bridge::field("expected_version", &PersonalizationInput::expected_version),
      bridge::field("action", &PersonalizationInput::action),
      bridge::field("step", &PersonalizationInput::step),
      bridge::field("draft", &PersonalizationInput::draft),
  }};
  return spec;
}

}  // namespace velno::personalization
