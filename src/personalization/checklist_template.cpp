// Reading and writing checklist templates.
#include "personalization/checklist_template.hpp"

#include <array>

#include "personalization/record_io.hpp"

namespace velno::personalization {

namespace {

constexpr std::array<FieldSpec, 4> kTemplateFields{{{"code"}, {"name"}, {"version"}, {"items"}}};
constexpr std::array<FieldSpec, 3> kItemFields{{{"key"}, {"label"}, {"category"}}};

ReadResult<TemplateItem> read_item(const JsonNode& node) {
  TemplateItem item;
  const RecordShape shape{"TemplateItem", kItemFields, true};
  auto ok = read_record(node, shape, [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
    switch (field) {
      case 0: return assign(item.key, read_text(value));
      case 1: return assign(item.label, read_text(value));
      default: return assign(item.category, read_text(value));
    }
  });
  if (!ok) return std::unexpected(std::move(ok).error());
  return item;
}

}  // namespace

ReadResult<ChecklistTemplate> read_checklist_template(const JsonNode& node) {
  ChecklistTemplate checklist;
  const RecordShape shape{"ChecklistTemplate", kTemplateFields, true};
  auto ok = read_record(node, shape, [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
    switch (field) {
      case 0: return assign(checklist.code, read_text(value));
      case 1: return assign(checklist.name, read_text(value));
      case 2: return assign(checklist.version, read_i64(value));
      default: return assign(checklist.items, read_list<TemplateItem>(value, read_item));
    }
  });
  if (!ok) return std::unexpected(std::move(ok).error());
  return checklist;
}

std::expected<std::vector<ChecklistTemplate>, std::string> parse_checklist_templates(std::string_view text) {
  return read_stored_text<std::vector<ChecklistTemplate>>(
      text, [](const JsonNode& node) { return read_list<ChecklistTemplate>(node, read_checklist_template); });
}

std::expected<ChecklistTemplate, std::string> parse_checklist_template(std::string_view text) {
  return read_stored_text<ChecklistTemplate>(text, read_checklist_template);
}

nlohmann::ordered_json checklist_template_to_json(const ChecklistTemplate& checklist) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["code"] = checklist.code;
  value["name"] = checklist.name;
  value["version"] = checklist.version;
  value["items"] = nlohmann::ordered_json::array();
  for (const auto& item : checklist.items) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["key"] = item.key;
    entry["label"] = item.label;
    entry["category"] = item.category;
    value["items"].push_back(std::move(entry));
  }
  return value;
}

std::string serialize_checklist_template(const ChecklistTemplate& checklist) {
  return compact_json(checklist_template_to_json(checklist));
}

nlohmann::ordered_json template_ref_to_value(const TemplateRef& reference) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["code"] = reference.code;
  value["version"] = reference.version;
  return value;
}

}  // namespace velno::personalization
