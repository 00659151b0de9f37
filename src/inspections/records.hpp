// The inspection input records as decoded from a command's `input`: plain values, fields in
// declaration order, undeclared keys skipped. Decoding checks shape only (any text, any signed
// 64-bit integer); the rules live in validation.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record_reader.hpp"
#include "personalization/checklist_template.hpp"

namespace velno::inspections {

using personalization::TemplateRef;

struct ChecklistItem {
  std::string item_key;
  std::string state;
  std::string notes;

  static const json::RecordSpec<ChecklistItem>& spec();
};

struct Damage {
  std::optional<std::string> body_panel_code;  // positional default: an array may end before it
  std::optional<std::string> severity;         // likewise
  std::string id;
  std::string region;
  std::string kind;
  std::string description;
  std::string notes;

  static const json::RecordSpec<Damage>& spec();
};

struct PhotoMeta {
  std::string id;
  std::string region;
  std::optional<std::string> damage_id;
  std::string caption;
  std::int64_t position = 0;

  static const json::RecordSpec<PhotoMeta>& spec();
};

// Input of `save_inspection`: the whole inspection as the screen edits it.
struct InspectionInput {
  std::optional<TemplateRef> checklist_template;  // positional default
  std::optional<std::string> id;                  // absent: a new inspection
  std::optional<std::int64_t> expected_version;
  std::string vehicle_id;
  std::string inspected_at;
  std::string responsible;
  std::optional<std::string> employee_id;  // positional default
  std::optional<std::int64_t> mileage;
  std::string fuel;
  std::string notes;
  std::vector<ChecklistItem> checklist;
  std::vector<Damage> damages;
  std::vector<PhotoMeta> photos;

  static const json::RecordSpec<InspectionInput>& spec();
};

// Input of `transition_inspection`.
struct Transition {
  std::string id;
  std::int64_t expected_version = 0;
  std::string status;
  std::string actor;
  std::string reason;

  static const json::RecordSpec<Transition>& spec();
};

// Input of `add_inspection_photo`: one image file as the page read it, with its metadata.
struct AddPhoto {
  std::string inspection_id;
  std::int64_t expected_version = 0;
  std::string region;
  std::optional<std::string> damage_id;  // absent or null: not linked to a damage
  std::string caption;
  std::vector<std::uint8_t> bytes;

  static const json::RecordSpec<AddPhoto>& spec();
};

// Input of `remove_inspection_photo`.
struct RemovePhoto {
  std::string inspection_id;
  std::int64_t expected_version = 0;
  std::string photo_id;

  static const json::RecordSpec<RemovePhoto>& spec();
};

// Input of `read_inspection_photo`: the thumbnail when `thumbnail`, else the optimised photo.
struct ReadPhoto {
  std::string photo_id;
  bool thumbnail = false;

  static const json::RecordSpec<ReadPhoto>& spec();
};

}  // namespace velno::inspections
