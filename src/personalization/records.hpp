// The personalization records: settings, the workshop's own services, the wizard's draft, the
// input of save_personalization and the state both commands answer. Plain values; the four
// that arrive in a request are declared for the shared record reader (undeclared keys
// refused), and record_io.hpp reads and writes their stored texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record_reader.hpp"
#include "registers/records.hpp"

namespace velno::personalization {

struct Service {
  std::string id;
  std::string category;
  std::string description;
  std::string category_label;

  friend bool operator==(const Service&, const Service&) = default;

  static const json::RecordSpec<Service>& spec();
};

struct Settings {
  std::optional<std::string> profile;
  std::vector<Service> services;
  std::vector<std::string> favorite_ids;
  std::string home = "overview";
  std::vector<std::string> shortcuts = {"inspections", "estimates", "customers", "vehicles"};
  std::vector<std::string> highlights;
  std::string checklist = "general";
  bool map_first = false;

  friend bool operator==(const Settings&, const Settings&) = default;

  static const json::RecordSpec<Settings>& spec();
};

// A fresh Settings holding every default.
inline Settings default_settings() { return Settings{}; }

struct PersonalizationDraft {
  registers::Workshop workshop;
  std::vector<std::string> specialties;
  Settings settings;

  friend bool operator==(const PersonalizationDraft&, const PersonalizationDraft&) = default;

  static const json::RecordSpec<PersonalizationDraft>& spec();
};

struct PersonalizationInput {
  std::int64_t expected_version = 0;
  std::string action;
  std::int64_t step = 0;
  std::optional<PersonalizationDraft> draft;

  static const json::RecordSpec<PersonalizationInput>& spec();
};

struct PersonalizationState {
  std::string installation_kind;
  std::string status;
  std::int64_t step = 0;
  Settings settings;
  std::optional<PersonalizationDraft> draft;
  std::vector<std::string> specialties;
  std::int64_t version = 1;
  std::optional<std::string> completed_at;
};

}  // namespace velno::personalization
