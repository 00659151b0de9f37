// Readers and writers of the personalization records.
#include "personalization/record_io.hpp"

#include <array>

#include "registers/workshop_json.hpp"

namespace velno::personalization {

namespace {

constexpr std::array<FieldSpec, 5> kWorkshopFields{{
    {"name"}, {"phone"}, {"email"}, {"address"}, {"logo", false}}};
constexpr std::array<FieldSpec, 4> kServiceFields{{{"id"}, {"category"}, {"description"}, {"category_label"}}};
constexpr std::array<FieldSpec, 8> kSettingsFields{{{"profile", false}, {"services", false}, {"favorite_ids", false},
                                                    {"home", false}, {"shortcuts", false}, {"highlights", false},
                                                    {"checklist", false}, {"map_first", false}}};
constexpr std::array<FieldSpec, 3> kDraftFields{{{"workshop"}, {"specialties"}, {"settings"}}};

}  // namespace

ReadResult<registers::Workshop> read_workshop(const JsonNode& node) {
  registers::Workshop workshop;
  const RecordShape shape{"Workshop", kWorkshopFields};
  auto ok = read_record(node, shape, [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
    switch (field) {
      case 0: return assign(workshop.name, read_text(value));
      case 1: return assign(workshop.phone, read_text(value));
      case 2: return assign(workshop.email, read_text(value));
      case 3: return assign(workshop.address, read_text(value));
      default: return assign(workshop.logo, read_optional_text(value));
    }
  });
  if (!ok) return std::unexpected(std::move(ok).error());
  return workshop;
}

ReadResult<Service> read_service(const JsonNode& node) {
  Service service;
  const RecordShape shape{"Service", kServiceFields};
  auto ok = read_record(node, shape, [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
    switch (field) {
      case 0: return assign(service.id, read_text(value));
      case 1: return assign(service.category, read_text(value));
      case 2: return assign(service.description, read_text(value));
      default: return assign(service.category_label, read_text(value));
    }
  });
  if (!ok) return std::unexpected(std::move(ok).error());
  return service;
}

ReadResult<Settings> read_settings(const JsonNode& node) {
  Settings settings = default_settings();
  const RecordShape shape{"Settings", kSettingsFields, false, true};
  auto ok = read_record(node, shape, [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
    switch (field) {
      case 0: return assign(settings.profile, read_optional_text(value));
      case 1:
        return assign(settings.services, read_list<Service>(value, [&](const JsonNode& item) { return read_service(item); }));
      case 2: return assign(settings.favorite_ids, read_text_list(value));
      case 3: return assign(settings.home, read_text(value));
      case 4: return assign(settings.shortcuts, read_text_list(value));
      case 5: return assign(settings.highlights, read_text_list(value));
      case 6: return assign(settings.checklist, read_text(value));
      default: return assign(settings.map_first, read_bool(value));
    }
  });
  if (!ok) return std::unexpected(std::move(ok).error());
  return settings;
}

ReadResult<PersonalizationDraft> read_personalization_draft(const JsonNode& node) {
  PersonalizationDraft draft;
  const RecordShape shape{"PersonalizationDraft", kDraftFields};
  auto ok = read_record(node, shape, [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
    switch (field) {
      case 0: return assign(draft.workshop, read_workshop(value));
      case 1: return assign(draft.specialties, read_text_list(value));
      default: return assign(draft.settings, read_settings(value));
    }
  });
  if (!ok) return std::unexpected(std::move(ok).error());
  return draft;
}

std::expected<Settings, std::string> parse_settings(std::string_view text) {
  return read_stored_text<Settings>(text, [](const JsonNode& node) { return read_settings(node); });
}

std::expected<PersonalizationDraft, std::string> parse_personalization_draft(std::string_view text) {
  return read_stored_text<PersonalizationDraft>(
      text, [](const JsonNode& node) { return read_personalization_draft(node); });
}

std::expected<std::vector<Service>, std::string> parse_service_catalog(std::string_view text) {
  return read_stored_text<std::vector<Service>>(text, [](const JsonNode& node) {
    return read_list<Service>(node, [](const JsonNode& item) { return read_service(item); });
  });
}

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
  value["profile"] = settings.profile ? nlohmann::ordered_json(*settings.profile) : nlohmann::ordered_json(nullptr);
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
  value["draft"] = state.draft ? draft_to_json(*state.draft) : nlohmann::ordered_json(nullptr);
  value["specialties"] = state.specialties;
  value["version"] = state.version;
  value["completed_at"] = state.completed_at ? nlohmann::ordered_json(*state.completed_at) : nlohmann::ordered_json(nullptr);
  return value;
}

std::string compact_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string serialize_settings(const Settings& settings) { return compact_json(settings_to_json(settings)); }

std::string serialize_personalization_draft(const PersonalizationDraft& draft) {
  return compact_json(draft_to_json(draft));
}

}  // namespace velno::personalization
