// The checklist template record: the versioned item list an inspection follows and freezes.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "json/record_reader.hpp"

namespace velno::personalization {

// Stored records: undeclared keys are skipped, repeated declared keys refused.
struct TemplateItem {
  std::string key;
  std::string label;
  std::string category;

  friend bool operator==(const TemplateItem&, const TemplateItem&) = default;

  static const json::RecordSpec<TemplateItem>& spec();
};

struct ChecklistTemplate {
  std::string code;
  std::string name;
  std::int64_t version = 0;
  std::vector<TemplateItem> items;

  friend bool operator==(const ChecklistTemplate&, const ChecklistTemplate&) = default;

  static const json::RecordSpec<ChecklistTemplate>& spec();
};

// A reference to a template by code and version; as command input (an inspection's
// `checklist_template`) undeclared keys are skipped.
struct TemplateRef {
  std::string code;
  std::int64_t version = 0;

  static const json::RecordSpec<TemplateRef>& spec();
};

// Stored-text readers; messages end with " at line <l> column <c>".
std::expected<std::vector<ChecklistTemplate>, std::string> parse_checklist_templates(std::string_view text);
std::expected<ChecklistTemplate, std::string> parse_checklist_template(std::string_view text);

nlohmann::ordered_json checklist_template_to_json(const ChecklistTemplate& checklist);
// Compact text with keys code, name, version, items; items key, label, category.
std::string serialize_checklist_template(const ChecklistTemplate& checklist);

// {code, version} in this order.
nlohmann::ordered_json template_ref_to_value(const TemplateRef& reference);

}  // namespace velno::personalization
