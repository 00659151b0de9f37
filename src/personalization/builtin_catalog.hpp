// The built-in document shared with the page (data/builtin_catalog.json, embedded at build):
// checklist templates, the service catalogue, service categories, specialties with their
// labels, main-activity profiles and view codes. Read once, on first use.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "personalization/checklist_template.hpp"
#include "personalization/records.hpp"

namespace velno::personalization {

struct LabelledCode {
  std::string code;
  std::string label;

  static const json::RecordSpec<LabelledCode>& spec();
};

struct SpecialtyEntry {
  std::string code;
  std::string label;
  std::string report_label;

  static const json::RecordSpec<SpecialtyEntry>& spec();
};

struct Profile {
  std::string code;
  std::string name;
  std::string description;
  std::string icon;
  std::vector<std::string> specialties;

  static const json::RecordSpec<Profile>& spec();
};

struct BuiltinCatalog {
  std::vector<ChecklistTemplate> checklist_templates;
  std::vector<Service> services;
  std::vector<LabelledCode> service_categories;
  std::vector<SpecialtyEntry> specialties;
  std::vector<Profile> profiles;
  std::vector<LabelledCode> views;

  static const json::RecordSpec<BuiltinCatalog>& spec();
};

// Reads a catalogue document; the error carries the reading message and its place.
std::expected<BuiltinCatalog, std::string> parse_builtin_catalog(std::string_view text);

// The embedded document, read on first use. It is part of the build: a document that does
// not read is a fault of the program, which stops with the reading message.
const BuiltinCatalog& builtin_catalog();

std::span<const ChecklistTemplate> builtin_checklist_templates();

inline constexpr std::string_view kTemplateUnavailable = "Modelo de checklist indisponível.";

// The first template whose code and version both equal the reference, byte for byte.
std::expected<ChecklistTemplate, std::string> find_checklist_template(const TemplateRef& reference);

}  // namespace velno::personalization
