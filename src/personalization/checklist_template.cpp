// Reading and writing checklist templates.
#include "personalization/checklist_template.hpp"

#include "personalization/record_io.hpp"

namespace velno::personalization {

// Unknown keys are skipped for all three checklist records, so stored texts with extra keys still
// read.
const json::RecordSpec<TemplateItem>& TemplateItem::spec() {
  static const json::RecordSpec<TemplateItem> spec{"TemplateItem", json::UnknownKeys::ignore, {
      json::field("key", &TemplateItem::key),
      json::field("label", &TemplateItem::label),
      json::field("category", &TemplateItem::category),
  }};
  return spec;
}

const json::RecordSpec<ChecklistTemplate>& ChecklistTemplate::spec() {
  static const json::RecordSpec<ChecklistTemplate> spec{"ChecklistTemplate", json::UnknownKeys::ignore, {
      json::field("code", &ChecklistTemplate::code),
      json::field("name", &ChecklistTemplate::name),
      json::field("version", &ChecklistTemplate::version),
      json::field("items", &ChecklistTemplate::items),
  }};
  return spec;
}

const json::RecordSpec<TemplateRef>& TemplateRef::spec() {
  static const json::RecordSpec<TemplateRef> spec{"TemplateRef", json::UnknownKeys::ignore, {
      json::field("code", &TemplateRef::code),
      json::field("version", &TemplateRef::version),
  }};
  return spec;
}

// Reads a JSON array of templates. The error text carries the reader's position suffix.
std::expected<std::vector<ChecklistTemplate>, std::string> parse_checklist_templates(std::string_view text) {
  return json::read_stored_text<std::vector<ChecklistTemplate>>(text);
}

std::expected<ChecklistTemplate, std::string> parse_checklist_template(std::string_view text) {
  return json::read_stored_text<ChecklistTemplate>(text);
}

nlohmann::ordered_json checklist_template_to_json(const ChecklistTemplate& checklist) {
  // ordered_json keeps insertion order, which fixes the key order of the written text.
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["code"] = checklist.code;
  value["name"] = checklist.name;
  value["version"] = checklist.version;
  // Set to an empty array first, so a template without items writes "items":[] and not null.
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
  // The JSON is built as above and then made compact by compact_json.
  return compact_json(checklist_template_to_json(checklist));
}

nlohmann::ordered_json template_ref_to_value(const TemplateRef& reference) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["code"] = reference.code;
  value["version"] = reference.version;
  return value;
}

}  // namespace velno::personalization
