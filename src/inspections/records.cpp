// The inspection input records as the shared record reader reads them.
#include "inspections/records.hpp"

namespace velno::inspections {

// Each spec() builds its table once, in a function-local static, and returns that same reference
// on every later call. The field() entries follow the member order of the struct in records.hpp,
// and keys the table does not name are ignored rather than refused.
const json::RecordSpec<ChecklistItem>& ChecklistItem::spec() {
  static const json::RecordSpec<ChecklistItem> spec{"ChecklistItem", json::UnknownKeys::ignore, {
      json::field("item_key", &ChecklistItem::item_key),
      json::field("state", &ChecklistItem::state),
      json::field("notes", &ChecklistItem::notes),
  }};
  return spec;
}

// Only the two leading optional members are marked or_default, the ones records.hpp calls
// positional defaults. The five text members that follow carry no default mark.
const json::RecordSpec<Damage>& Damage::spec() {
  static const json::RecordSpec<Damage> spec{"Damage", json::UnknownKeys::ignore, {
      json::field("body_panel_code", &Damage::body_panel_code).or_default(),
      json::field("severity", &Damage::severity).or_default(),
      json::field("id", &Damage::id),
      json::field("region", &Damage::region),
      json::field("kind", &Damage::kind),
      json::field("description", &Damage::description),
      json::field("notes", &Damage::notes),
  }};
  return spec;
}

// damage_id is an optional text without a default mark. position is a signed 64-bit integer whose
// rules, like those of every text here, are checked by validation and not by this table.
const json::RecordSpec<PhotoMeta>& PhotoMeta::spec() {
  static const json::RecordSpec<PhotoMeta> spec{"PhotoMeta", json::UnknownKeys::ignore, {
      json::field("id", &PhotoMeta::id),
      json::field("region", &PhotoMeta::region),
      json::field("damage_id", &PhotoMeta::damage_id),
      json::field("caption", &PhotoMeta::caption),
      json::field("position", &PhotoMeta::position),
  }};
  return spec;
}

// checklist_template and employee_id are the only entries here marked or_default. The three list
// members hold ChecklistItem, Damage and PhotoMeta records, which have their own tables above.
const json::RecordSpec<InspectionInput>& InspectionInput::spec() {
  static const json::RecordSpec<InspectionInput> spec{"InspectionInput", json::UnknownKeys::ignore, {
      json::field("checklist_template", &InspectionInput::checklist_template).or_default(),
      json::field("id", &InspectionInput::id),
      json::field("expected_version", &InspectionInput::expected_version),
      json::field("vehicle_id", &InspectionInput::vehicle_id),
      json::field("inspected_at", &InspectionInput::inspected_at),
      json::field("responsible", &InspectionInput::responsible),
      json::field("employee_id", &InspectionInput::employee_id).or_default(),
      json::field("mileage", &InspectionInput::mileage),
      json::field("fuel", &InspectionInput::fuel),
      json::field("notes", &InspectionInput::notes),
      json::field("checklist", &InspectionInput::checklist),
      json::field("damages", &InspectionInput::damages),
      json::field("photos", &InspectionInput::photos),
  }};
  return spec;
}

// Unlike InspectionInput, expected_version here is a plain integer with member default 0. status,
// actor and reason are plain text, and the transition code checks their allowed values, not this
// table.
const json::RecordSpec<Transition>& Transition::spec() {
  static const json::RecordSpec<Transition> spec{"Transition", json::UnknownKeys::ignore, {
      json::field("id", &Transition::id),
      json::field("expected_version", &Transition::expected_version),
      json::field("status", &Transition::status),
      json::field("actor", &Transition::actor),
      json::field("reason", &Transition::reason),
  }};
  return spec;
}

// bytes holds the whole image file as the page read it. Only its shape, a byte vector, is fixed
// here.
const json::RecordSpec<AddPhoto>& AddPhoto::spec() {
  static const json::RecordSpec<AddPhoto> spec{"AddPhoto", json::UnknownKeys::ignore, {
      json::field("inspection_id", &AddPhoto::inspection_id),
      json::field("expected_version", &AddPhoto::expected_version),
      json::field("region", &AddPhoto::region),
      json::field("damage_id", &AddPhoto::damage_id),
      json::field("caption", &AddPhoto::caption),
      json::field("bytes", &AddPhoto::bytes),
  }};
  return spec;
}

const json::RecordSpec<RemovePhoto>& RemovePhoto::spec() {
  static const json::RecordSpec<RemovePhoto> spec{"RemovePhoto", json::UnknownKeys::ignore, {
      json::field("inspection_id", &RemovePhoto::inspection_id),
      json::field("expected_version", &RemovePhoto::expected_version),
      json::field("photo_id", &RemovePhoto::photo_id),
  }};
  return spec;
}

const json::RecordSpec<ReadPhoto>& ReadPhoto::spec() {
  static const json::RecordSpec<ReadPhoto> spec{"ReadPhoto", json::UnknownKeys::ignore, {
      json::field("photo_id", &ReadPhoto::photo_id),
      json::field("thumbnail", &ReadPhoto::thumbnail),
  }};
  return spec;
}

}  // namespace velno::inspections
