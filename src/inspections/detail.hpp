// InspectionDetail: one inspection whole (its row, frozen template, checklist, active damages,
// active photos and history), the one answer of every command that reads or changes an
// inspection, and `get_inspection`, which loads and answers it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/answer.hpp"
#include "bridge/record_id.hpp"
#include "inspections/records.hpp"

namespace velno::inspections {

inline constexpr auto kTemplateUnreadable = "Modelo de checklist inválido.";

struct InspectionPhoto {
  std::string id;
  std::string region;
  std::optional<std::string> damage_id;
  std::string caption;
  std::int64_t position = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t bytes = 0;
};

struct HistoryEntry {
  std::int64_t sequence = 0;
  std::string action;
  std::string actor;
  std::string detail;  // as stored: JSON text or plain text, answered as a string
  std::string created_at;
};

struct InspectionDetail {
  std::optional<personalization::ChecklistTemplate> checklist_template;
  std::string id;
  std::int64_t number = 0;
  std::string vehicle_id;
  std::string inspected_at;
  std::string responsible;
  std::optional<std::string> employee_id;
  std::optional<std::int64_t> mileage;
  std::string fuel;
  std::string notes;
  std::string status;
  std::int64_t version = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> completed_at;
  // The stored snapshot re-read as a JSON value and written with its object keys in ascending
  // order; none when the column is NULL or does not hold JSON.
  std::optional<std::string> snapshot;
  std::vector<ChecklistItem> checklist;  // by item_key
  std::vector<Damage> damages;           // active, in order of first insertion
  std::vector<InspectionPhoto> photos;   // active, by position then id
  std::vector<HistoryEntry> history;     // every row, oldest first
};

// Reads the inspection with exactly this id (no transaction of its own; the caller holds the
// lock). Refusals: "Identificador inválido." for a text that is not a UUID, "Modelo de
// checklist inválido." for a frozen template that does not read back, and the db_error_message
// sentence for anything else, an id naming no inspection included. Reads only.
std::expected<InspectionDetail, std::string> load_inspection(sqlite3* db, std::string_view id);

// The compact JSON text of a detail, keys in their fixed order.
std::string serialize_inspection_detail(const InspectionDetail& detail);

// The answer of the commands that end by reading the inspection again: the loaded detail's
// text, or the loader's refusal.
std::expected<bridge::RawJson, std::string> inspection_answer(sqlite3* db, std::string_view id);

// Command `get_inspection`.
std::expected<bridge::RawJson, std::string> get_inspection(const bridge::RecordId& input, sqlite3* db);

}  // namespace velno::inspections
