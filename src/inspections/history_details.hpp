// The detail texts of the history rows a save or a photo import writes, as stored: compact
// JSON, objects built key by key with their keys in ascending order at every level, except the
// damage record of "damage_added" / "damage_removed", which keeps the record's field order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "inspections/records.hpp"

namespace velno::inspections {

// The damage as a value: its seven fields, absent panel or severity as null.
nlohmann::json damage_to_value(const Damage& damage);

// {body_panel_code, severity, id, region, kind, description, notes} in this order.
std::string damage_record_detail(const Damage& damage);

// {"after": …, "before": …} of "damage_updated".
std::string damage_updated_detail(const Damage& after, const Damage& before);

// {"after": …, "before": …, "damage_id": …} of "body_panel_changed" and "severity_changed".
std::string value_change_detail(const std::optional<std::string>& after, const std::optional<std::string>& before,
                                std::string_view damage_id);

// {"damage_id": …, "photo_id": …} of "damage_photo_unlinked" and "damage_photo_linked".
std::string photo_link_detail(std::string_view damage_id, std::string_view photo_id);

// {"caption": …, "damage_id": …, "id": …, "region": …} of "photo_added".
std::string photo_added_detail(const AddPhoto& input, std::string_view photo_id);

// The summary of "created" and "saved": the saved record's content with `responsible` the
// name the save wrote.
std::string save_summary_detail(const InspectionInput& input, std::string_view responsible);

}  // namespace velno::inspections
