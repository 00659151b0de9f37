// Reading the embedded built-in catalogue document.
#include "personalization/builtin_catalog.hpp"

#include <cstdio>
#include <cstdlib>

#include "common/embedded_file.hpp"
#include "json/record_reader.hpp"

namespace velno::embedded {
// Built-in data documents (generated at build time from data/).
std::span<const EmbeddedFile> data_files();
}  // namespace velno::embedded

namespace velno::personalization {

namespace {

// The first embedded file with that exact name is parsed. A reading failure prints the message to
// stderr and aborts, and so does a missing file. The function never returns without a catalogue.
BuiltinCatalog load_embedded_catalog() {
  for (const auto& file : embedded::data_files()) {
    if (file.name != "builtin_catalog.json") continue;
    auto catalog = parse_builtin_catalog(file.bytes);
    // Moves the value out of the expected, which is dropped right after.
    if (catalog) return std::move(*catalog);
    std::fprintf(stderr, "builtin_catalog.json: %s\n", catalog.error().c_str());
    std::abort();
  }
  std::fputs("builtin_catalog.json is not embedded\n", stderr);
  std::abort();
}

}  // namespace

// The built-in records refuse unknown keys, unlike the checklist records, which skip them. A stray
// key in the embedded document therefore stops the program on first use.
const json::RecordSpec<LabelledCode>& LabelledCode::spec() {
  static const json::RecordSpec<LabelledCode> spec{"LabelledCode", json::UnknownKeys::refuse, {
      json::field("code", &LabelledCode::code),
      json::field("label", &LabelledCode::label),
  }};
  return spec;
}

const json::RecordSpec<SpecialtyEntry>& SpecialtyEntry::spec() {
  static const json::RecordSpec<SpecialtyEntry> spec{"SpecialtyEntry", json::UnknownKeys::refuse, {
      json::field("code", &SpecialtyEntry::code),
      json::field("label", &SpecialtyEntry::label),
      json::field("report_label", &SpecialtyEntry::report_label),
  }};
  return spec;
}

const json::RecordSpec<Profile>& Profile::spec() {
  static const json::RecordSpec<Profile> spec{"Profile", json::UnknownKeys::refuse, {
      json::field("code", &Profile::code),
      json::field("name", &Profile::name),
      json::field("description", &Profile::description),
      json::field("icon", &Profile::icon),
      json::field("specialties", &Profile::specialties),
  }};
  return spec;
}

// Every catalogue list comes from its own key. The element records are read by their own specs.
const json::RecordSpec<BuiltinCatalog>& BuiltinCatalog::spec() {
  static const json::RecordSpec<BuiltinCatalog> spec{"BuiltinCatalog", json::UnknownKeys::refuse, {
      json::field("checklist_templates", &BuiltinCatalog::checklist_templates),
      json::field("services", &BuiltinCatalog::services),
      json::field("service_categories", &BuiltinCatalog::service_categories),
      json::field("specialties", &BuiltinCatalog::specialties),
      json::field("profiles", &BuiltinCatalog::profiles),
      json::field("views", &BuiltinCatalog::views),
  }};
  return spec;
}

std::expected<BuiltinCatalog, std::string> parse_builtin_catalog(std::string_view text) {
  return json::read_stored_text<BuiltinCatalog>(text);
}

const BuiltinCatalog& builtin_catalog() {
  // A function-local static: the document is read and checked on the first call only, and C++
  // makes that first initialization safe across threads.
  static const BuiltinCatalog catalog = load_embedded_catalog();
  return catalog;
}

// The span views the static catalogue's vector, so it stays valid for the rest of the program.
std::span<const ChecklistTemplate> builtin_checklist_templates() { return builtin_catalog().checklist_templates; }

// A linear scan in document order. The match is returned as a copy, so callers may change it
// freely.
std::expected<ChecklistTemplate, std::string> find_checklist_template(const TemplateRef& reference) {
  for (const auto& candidate : builtin_checklist_templates()) {
    if (candidate.code == reference.code && candidate.version == reference.version) return candidate;
  }
  return std::unexpected(std::string(kTemplateUnavailable));
}

}  // namespace velno::personalization
