// Inspection input validation (see validation.hpp).
#include "inspections/validation.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "inspections/vocabulary.hpp"
#include "personalization/builtin_catalog.hpp"

namespace velno::inspections {
namespace {

constexpr auto kInvalidMileage = "Quilometragem inválida.";
constexpr auto kCountsExceeded = "Quantidade de itens excedida ou checklist incompleto.";
constexpr auto kDuplicateItem = "Item duplicado.";
constexpr auto kInvalidDamage = "Descreva a avaria e evite IDs duplicados.";
constexpr auto kInvalidPhoto = "Fotografia inválida.";
constexpr auto kPhotoDamageMissing = "A fotografia referencia uma avaria ausente.";

constexpr std::size_t kMaxDamages = 50;
constexpr std::size_t kMaxPhotos = 30;
constexpr std::int64_t kMaxMileage = 9'999'999;

Check check_optional_id(const std::optional<std::string>& id) {
  if (id) return parse_record_id(*id);
  return {};
}

bool is_leap_year(std::uint32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::uint32_t month_length(std::uint32_t year, std::uint32_t month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return is_leap_year(year) ? 29 : 28;
    default: return 0;
  }
}

// A local wall-clock minute written "YYYY-MM-DDTHH:MM", stored as sent.
Check check_inspected_at(std::string_view text) {
  const auto invalid = [] { return std::unexpected(std::string(kInvalidDateTime)); };
  // Sixteen bytes is exactly the length of "YYYY-MM-DDTHH:MM", so a text with seconds or a zone
  // suffix is refused here.
  if (text.size() != 16) return invalid();
  // Refusing every byte of 0x80 or above makes each of the 16 positions one character, so the
  // separator positions below hold for the whole text.
  if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return invalid();
  // Only the separators are checked here; parse_datetime_fields refuses signs, blanks and other
  // non-digits in the runs between them.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') return invalid();
  const auto fields =
      TRY(parse_datetime_fields(text.substr(0, 4), text.substr(5, 2), text.substr(8, 2), text.substr(11, 2),
                                text.substr(14, 2)));
  if (fields.year < 2000 || fields.year > 2100) return invalid();
  // month_length gives 0 for a month outside 1 to 12, so no day fits and month 00 or 13 is refused
  // by this same test. Example: "2023-02-29T10:00" gives 28 days and is refused, while
  // "2024-02-29T10:00" passes.
  if (fields.day < 1 || fields.day > month_length(fields.year, fields.month)) return invalid();
  // The fields are unsigned, so only the upper bounds need checking: hour 24 or minute 60 is
  // refused.
  if (fields.hour > 23 || fields.minute > 59) return invalid();
  return {};
}

// The keys the checklist must answer: the template's items, or the default keys.
std::expected<std::vector<std::string>, std::string> expected_checklist_keys(const InspectionInput& input) {
  std::vector<std::string> keys;
  // With a template, the keys come from the catalogue lookup in the template's item order. Its
  // refusal sentence is passed up unchanged.
  if (input.checklist_template) {
    const auto found = TRY(personalization::find_checklist_template(*input.checklist_template));
    for (const auto& item : found.items) keys.push_back(item.key);
  } else {
    keys.assign(kDefaultChecklistKeys.begin(), kDefaultChecklistKeys.end());
  }
  return keys;
}

}  // namespace

Check check_choice(std::string_view text, std::span<const std::string_view> allowed) {
  if (std::ranges::find(allowed, text) == allowed.end()) return std::unexpected(kInvalidChoice);
  return {};
}

Check check_text_limit(std::string_view text, std::size_t limit) {
  // The limit counts scalar values as count_scalar_values reports them, not bytes. A NUL anywhere
  // refuses even a short text.
  if (text.find('\0') != std::string_view::npos || count_scalar_values(text) > limit) {
    return std::unexpected("Texto inválido: limite de " + std::to_string(limit) + " caracteres.");
  }
  return {};
}

std::expected<DateTimeFields, std::string> parse_datetime_fields(std::string_view year, std::string_view month,
                                                                 std::string_view day, std::string_view hour,
                                                                 std::string_view minute) {
  // Digits only: a sign or a blank would be stored as sent and the screen could no longer
  // read the inspection back.
  const auto read = [](std::string_view text, std::uint32_t& value) {
    // At most 9 digits keeps the value at or below 999,999,999, so value*10+digit never overflows
    // 32 bits. An empty run is refused.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      // Example: "07" gives 0*10+0 = 0, then 0*10+7 = 7.
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
  };
  DateTimeFields fields{};
  // The || chain stops at the first field that fails, which is the order the header promises.
  if (!read(year, fields.year) || !read(month, fields.month) || !read(day, fields.day) || !read(hour, fields.hour) ||
      !read(minute, fields.minute)) {
    return std::unexpected(kInvalidDateTime);
  }
  return fields;
}

Check validate_inspection_input(const InspectionInput& input) {
  // The vehicle id is mandatory. The employee id and the record id are checked only when present.
  TRY(check_optional_id(input.employee_id));
  TRY(parse_record_id(input.vehicle_id));
  TRY(check_optional_id(input.id));
  TRY(check_inspected_at(input.inspected_at));
  TRY(check_text_limit(input.responsible, 120));
  TRY(check_text_limit(input.notes, 4000));
  // An absent mileage passes. A sent one must lie in 0..9,999,999 inclusive.
  if (input.mileage && (*input.mileage < 0 || *input.mileage > kMaxMileage)) return std::unexpected(kInvalidMileage);
  TRY(check_choice(input.fuel, kFuelLevels));

  // The template lookup comes after all the field checks, so an unknown template is reported only
  // when everything before it passes.
  const auto keys = TRY(expected_checklist_keys(input));
  // The item count must equal the key count exactly. Combined with the membership and uniqueness
  // tests below, this means each expected key is answered once. Example: with the 13 default keys,
  // 12 items are refused here, while 13 items that repeat a key reach kDuplicateItem.
  if (input.checklist.size() != keys.size() || input.damages.size() > kMaxDamages || input.photos.size() > kMaxPhotos) {
    return std::unexpected(kCountsExceeded);
  }
  // key_views points into keys, and seen_keys points into the input items. Both vectors must
  // outlive these sets.
  const std::vector<std::string_view> key_views(keys.begin(), keys.end());
  std::unordered_set<std::string_view> seen_keys;
  for (const auto& item : input.checklist) {
    TRY(check_choice(item.item_key, key_views));
    TRY(check_choice(item.state, kChecklistStates));
    TRY(check_text_limit(item.notes, 500));
    if (!seen_keys.insert(item.item_key).second) return std::unexpected(kDuplicateItem);
  }

  std::unordered_set<std::string_view> damage_ids;
  for (const auto& damage : input.damages) {
    TRY(parse_record_id(damage.id));
    TRY(check_choice(damage.region, kRegions));
    // The panel code and severity are optional. Only a value that is present must belong to its
    // list.
    if (damage.body_panel_code) TRY(check_choice(*damage.body_panel_code, kBodyPanelCodes));
    if (damage.severity) TRY(check_choice(*damage.severity, kSeverities));
    TRY(check_choice(damage.kind, kDamageKinds));
    TRY(check_text_limit(damage.description, 1000));
    TRY(check_text_limit(damage.notes, 1000));
    // A description of only whitespace is refused even though it passed the length check. A
    // repeated damage id gets the same sentence.
    if (trim_unicode_whitespace(damage.description).empty() || !damage_ids.insert(damage.id).second) {
      return std::unexpected(kInvalidDamage);
    }
  }

  // Photos are checked after damages because each photo's damage_id is looked up in damage_ids,
  // which is filled by the damage loop.
  std::unordered_set<std::string_view> photo_ids;
  for (const auto& photo : input.photos) {
    TRY(parse_record_id(photo.id));
    TRY(check_choice(photo.region, kRegions));
    TRY(check_text_limit(photo.caption, 300));
    // Position 0 is accepted and only negative positions are refused here. A repeated photo id
    // shares this sentence.
    if (!photo_ids.insert(photo.id).second || photo.position < 0) return std::unexpected(kInvalidPhoto);
    if (photo.damage_id && !damage_ids.contains(*photo.damage_id)) return std::unexpected(kPhotoDamageMissing);
  }
  return {};
}

}  // namespace velno::inspections
