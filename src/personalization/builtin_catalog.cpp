// Reading the embedded built-in catalogue document.
#include "personalization/builtin_catalog.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "common/embedded_file.hpp"
#include "personalization/record_io.hpp"

namespace velno::embedded {
// Built-in data documents (generated at build time from data/).
std::span<const EmbeddedFile> data_files();
}  // namespace velno::embedded

namespace velno::personalization {

namespace {

constexpr std::array<FieldSpec, 6> kCatalogFields{{{"checklist_templates"}, {"services"}, {"service_categories"},
                                                   {"specialties"}, {"profiles"}, {"views"}}};
constexpr std::array<FieldSpec, 2> kLabelledFields{{{"code"}, {"label"}}};
constexpr std::array<FieldSpec, 3> kSpecialtyFields{{{"code"}, {"label"}, {"report_label"}}};
constexpr std::array<FieldSpec, 5> kProfileFields{{{"code"}, {"name"}, {"description"}, {"icon"}, {"specialties"}}};

ReadResult<LabelledCode> read_labelled(const JsonNode& node) {
  LabelledCode entry;
  auto ok = read_record(node, {"LabelledCode", kLabelledFields},
                        [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
                          return assign(field == 0 ? entry.code : entry.label, read_text(value));
                        });
  if (!ok) return std::unexpected(std::move(ok).error());
  return entry;
}

ReadResult<SpecialtyEntry> read_specialty(const JsonNode& node) {
  SpecialtyEntry entry;
  auto ok = read_record(node, {"SpecialtyEntry", kSpecialtyFields},
                        [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
                          std::string* targets[] = {&entry.code, &entry.label, &entry.report_label};
                          return assign(*targets[field], read_text(value));
                        });
  if (!ok) return std::unexpected(std::move(ok).error());
  return entry;
}

ReadResult<Profile> read_profile(const JsonNode& node) {
  Profile profile;
  auto ok = read_record(node, {"Profile", kProfileFields},
                        [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
                          if (field == 4) return assign(profile.specialties, read_text_list(value));
                          std::string* targets[] = {&profile.code, &profile.name, &profile.description, &profile.icon};
                          return assign(*targets[field], read_text(value));
                        });
  if (!ok) return std::unexpected(std::move(ok).error());
  return profile;
}

ReadResult<BuiltinCatalog> read_catalog(const JsonNode& node) {
  BuiltinCatalog catalog;
  auto ok = read_record(
      node, {"BuiltinCatalog", kCatalogFields},
      [&](std::size_t field, const JsonNode& value) -> ReadResult<void> {
        switch (field) {
          case 0: return assign(catalog.checklist_templates, read_list<ChecklistTemplate>(value, read_checklist_template));
          case 1:
            return assign(catalog.services, read_list<Service>(value, [](const JsonNode& item) {
                            return read_service(item);
                          }));
          case 2: return assign(catalog.service_categories, read_list<LabelledCode>(value, read_labelled));
          case 3: return assign(catalog.specialties, read_list<SpecialtyEntry>(value, read_specialty));
          case 4: return assign(catalog.profiles, read_list<Profile>(value, read_profile));
          default: return assign(catalog.views, read_list<LabelledCode>(value, read_labelled));
        }
      });
  if (!ok) return std::unexpected(std::move(ok).error());
  return catalog;
}

BuiltinCatalog load_embedded_catalog() {
  for (const auto& file : embedded::data_files()) {
    if (file.name != "builtin_catalog.json") continue;
    auto catalog = parse_builtin_catalog(file.bytes);
    if (catalog) return std::move(*catalog);
    std::fprintf(stderr, "builtin_catalog.json: %s\n", catalog.error().c_str());
    std::abort();
  }
  std::fputs("builtin_catalog.json is not embedded\n", stderr);
  std::abort();
}

}  // namespace

std::expected<BuiltinCatalog, std::string> parse_builtin_catalog(std::string_view text) {
  return read_stored_text<BuiltinCatalog>(text, read_catalog);
}

const BuiltinCatalog& builtin_catalog() {
  static const BuiltinCatalog catalog = load_embedded_catalog();
  return catalog;
}

std::span<const ChecklistTemplate> builtin_checklist_templates() { return builtin_catalog().checklist_templates; }

std::expected<ChecklistTemplate, std::string> find_checklist_template(const TemplateRef& reference) {
  for (const auto& candidate : builtin_checklist_templates()) {
    if (candidate.code == reference.code && candidate.version == reference.version) return candidate;
  }
  return std::unexpected(std::string(kTemplateUnavailable));
}

}  // namespace velno::personalization
