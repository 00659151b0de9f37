// Reading the personalization records from the stored texts of app_personalization and the
// built-in service list (by the same record declarations that read a request: records.cpp),
// and writing them as compact JSON with keys in declaration order.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "personalization/records.hpp"

namespace velno::personalization {

// Stored texts; errors end with " at line <l> column <c>".
std::expected<Settings, std::string> parse_settings(std::string_view text);
std::expected<PersonalizationDraft, std::string> parse_personalization_draft(std::string_view text);
std::expected<std::vector<Service>, std::string> parse_service_catalog(std::string_view text);

// Written forms: compact JSON, keys in declaration order, absent optionals as null.
nlohmann::ordered_json service_to_json(const Service& service);
nlohmann::ordered_json settings_to_json(const Settings& settings);
nlohmann::ordered_json draft_to_json(const PersonalizationDraft& draft);
nlohmann::ordered_json personalization_state_to_json(const PersonalizationState& state);

std::string serialize_settings(const Settings& settings);
std::string serialize_personalization_draft(const PersonalizationDraft& draft);

// Compact text of an ordered value (invalid UTF-8, which the readers never let in, would be
// replaced rather than thrown on).
std::string compact_json(const nlohmann::ordered_json& value);

}  // namespace velno::personalization
