// validate_estimate_input and the text check, in the order the sentences are answered.
#include "estimates/validation.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "estimates/totals.hpp"

namespace velno::estimates {
namespace {

constexpr auto kDatesInvalid = "Informe emissão e validade válidas; validade não pode anteceder a emissão.";
constexpr auto kItemIdRepeated = "Identificador de item repetido.";
constexpr auto kDescribeItems = "Descreva todos os itens.";
constexpr auto kCustomCategoryMissing = "Informe a categoria personalizada.";
constexpr auto kUnitNeedsNote = "Justifique a unidade na observação do item.";
constexpr auto kUnitInvalid = "Unidade inválida.";

// These limits are counted in Unicode scalar values by check_estimate_text.
constexpr std::size_t kNotesLimit = 4000;
constexpr std::size_t kConditionsLimit = 6000;
constexpr std::size_t kDescriptionLimit = 500;
constexpr std::size_t kCategoryLabelLimit = 80;
constexpr std::size_t kItemNotesLimit = 1000;

std::expected<void, std::string> check_optional_id(const std::optional<std::string>& id) {
  // An absent id passes; a present one must parse as a record id.
  if (id) return parse_record_id(*id);
  return {};
}

// Blank means nothing but Unicode whitespace is left after trimming.
bool is_blank(std::string_view text) { return trim_unicode_whitespace(text).empty(); }

std::expected<void, std::string> check_unit(const EstimateItem& item) {
  constexpr std::string_view kUnits[] = {"unit", "hour", "liter", "kg", "m2", "service"};
  // The six listed units pass as they are; "other" passes only with a non-blank item note.
  if (std::ranges::find(kUnits, item.unit) != std::end(kUnits)) return {};
  if (item.unit != "other") return std::unexpected(kUnitInvalid);
  if (is_blank(item.notes)) return std::unexpected(kUnitNeedsNote);
  return {};
}

// `seen_ids` holds the ids of the earlier items (a set: the count is judged only after them).
std::expected<void, std::string> check_item(EstimateItem& item, std::unordered_set<std::string_view>& seen_ids) {
  TRY(check_optional_id(item.id));
  TRY(check_optional_id(item.source_damage_id));
  // The set holds views into the items' own strings, so `input.items` must not be resized while it
  // is in use. A failed insert means an earlier item sent the same id.
  if (item.id && !seen_ids.insert(*item.id).second) return std::unexpected(kItemIdRepeated);
  // The trimmed text is stored back, so the length check and the save both see it without
  // surrounding whitespace.
  item.description = std::string(trim_unicode_whitespace(item.description));
  if (item.description.empty()) return std::unexpected(kDescribeItems);
  TRY(check_estimate_text(item.description, kDescriptionLimit));
  TRY(check_estimate_text(item.category_label, kCategoryLabelLimit));
  // Whether the category is one of the known codes is judged later, by the totals.
  if (item.category == "custom" && is_blank(item.category_label)) return std::unexpected(kCustomCategoryMissing);
  TRY(check_estimate_text(item.notes, kItemNotesLimit));
  return check_unit(item);
}

}  // namespace

std::expected<void, std::string> check_estimate_text(std::string_view text, std::size_t limit) {
  if (text.find('\0') != std::string_view::npos || count_scalar_values(text) > limit) {
    return std::unexpected(kTextInvalid);
  }
  return {};
}

std::expected<void, std::string> validate_estimate_input(EstimateInput& input) {
  TRY(check_optional_id(input.id));
  TRY(parse_record_id(input.customer_id));
  TRY(parse_record_id(input.vehicle_id));
  TRY(check_optional_id(input.employee_id));
  TRY(check_optional_id(input.inspection_id));
  // Both dates must parse before `valid_until` is compared with `issue_date`, and that comparison
  // is of the texts.
  if (!parse_civil_date(input.issue_date) || !parse_civil_date(input.valid_until) ||
      input.valid_until < input.issue_date) {
    return std::unexpected(kDatesInvalid);
  }
  TRY(check_estimate_text(input.notes, kNotesLimit));
  TRY(check_estimate_text(input.conditions, kConditionsLimit));
  std::unordered_set<std::string_view> seen_ids;
  // Items are checked in order and the first refusal is the answer; earlier items are already
  // trimmed by then.
  for (auto& item : input.items) TRY(check_item(item, seen_ids));
  // Running last means every text and item refusal comes before a quantity, category or discount
  // refusal.
  TRY(compute_estimate_totals(input.items, input.discount_kind, input.discount_value));
  return {};
}

}  // namespace velno::estimates
