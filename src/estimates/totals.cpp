// compute_estimate_totals: exact integer arithmetic, bounded item by item.
#include "estimates/totals.hpp"

#include <string_view>

#include "common/expected.hpp"

namespace velno::estimates {
namespace {

// Quantities reach 1'000'000'000 thousandths and prices 9'000'000'000'000 cents, so their product
// (up to 9e21) would overflow int64_t; every product and sum is taken in this 128-bit type and
// narrowed only after a limit check.
__extension__ typedef __int128 Int128;

constexpr auto kItemsOrDiscountInvalid = "Limite de 200 itens ou desconto inválido.";
constexpr auto kQuantityOrPriceInvalid = "Quantidade ou valor unitário inválido.";
constexpr auto kCategoryInvalid = "Categoria inválida.";
constexpr auto kDiscountInvalid = "Desconto inválido.";
constexpr auto kDiscountAboveSubtotal = "O desconto não pode superar o subtotal.";

// One billion thousandths, that is a quantity of at most 1'000'000 units.
constexpr std::int64_t kMaxQuantityMilli = 1'000'000'000;
constexpr std::int64_t kPercentWhole = 10'000;  // basis points of 100 %

// The amount as cents when it lies between 0 and the financial limit.
std::expected<std::int64_t, std::string> check_financial_limit(Int128 amount) {
  // The limit lies far below the int64_t maximum, so the narrowing after this check cannot lose
  // digits.
  if (amount < 0 || amount > kFinancialLimit) return std::unexpected(kFinancialLimitExceeded);
  return static_cast<std::int64_t>(amount);
}

// Adds `amount` to `sum` unless the sum would pass the financial limit.
std::expected<void, std::string> add_bounded(std::int64_t& sum, std::int64_t amount) {
  // On a refusal TRY returns before the assignment, so `sum` keeps its earlier value.
  sum = TRY(check_financial_limit(Int128{sum} + amount));
  return {};
}

// The group total a category counts in, or none for a text outside the fifteen codes.
std::int64_t* category_group(EstimateTotals& totals, std::string_view category) {
  // The ten service codes all count as labor; with parts, materials and the three codes counted as
  // other, fifteen codes are known. Matching is exact and case-sensitive.
  for (const std::string_view code : {"labor", "mechanical", "engine", "brakes", "electrical", "ac", "tires",
                                      "maintenance", "bodywork", "paint"}) {
    if (category == code) return &totals.labor;
  }
  if (category == "parts") return &totals.parts;
  if (category == "materials") return &totals.materials;
  if (category == "other" || category == "outsourced" || category == "custom") return &totals.other;
  return nullptr;
}

// Builds the digits by prepending the last one; the do-while makes zero come out as "0". Example:
// -1234 gives "1234" with a leading "-".
std::string decimal_text(Int128 value) {
  const bool negative = value < 0;
  if (negative) value = -value;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return negative ? "-" + digits : digits;
}

}  // namespace

std::optional<std::int64_t> line_amount(std::int64_t quantity_milli, std::int64_t unit_cents) {
  // Integer division truncates, so adding 500 before dividing by 1000 rounds halves up for
  // non-negative products. Example: 1500 thousandths at 333 cents is 499500, plus 500 is 500000,
  // giving 500 cents. A negative product gives none.
  const Int128 amount = (Int128{quantity_milli} * unit_cents + 500) / 1000;
  if (amount < 0 || amount > kFinancialLimit) return std::nullopt;
  return static_cast<std::int64_t>(amount);
}

std::expected<EstimateTotals, std::string> compute_estimate_totals(std::span<const EstimateItem> items,
                                                                   std::string_view discount_kind,
                                                                   std::int64_t discount_value) {
  // The item count and a negative discount are refused before any item is read.
  if (items.size() > kMaxEstimateItems || discount_value < 0) return std::unexpected(kItemsOrDiscountInvalid);
  EstimateTotals totals;
  totals.lines.reserve(items.size());
  for (const auto& item : items) {
    // An item may carry no cost; a present cost must lie within 0 and the financial limit.
    const bool cost_valid = !item.cost_cents || (*item.cost_cents >= 0 && *item.cost_cents <= kFinancialLimit);
    if (item.quantity_milli < 1 || item.quantity_milli > kMaxQuantityMilli || item.price_cents < 0 ||
        item.price_cents > kFinancialLimit || !cost_valid) {
      return std::unexpected(kQuantityOrPriceInvalid);
    }
    const auto line = line_amount(item.quantity_milli, item.price_cents);
    // A line can pass the limit even with valid inputs: 1'000'000'000 thousandths at
    // 9'000'000'000'000 cents is 9e18 cents.
    if (!line) return std::unexpected(kFinancialLimitExceeded);
    totals.lines.push_back(*line);
    // The subtotal and each group are checked item by item, so the first item that pushes a sum
    // past the limit is refused.
    TRY(add_bounded(totals.subtotal, *line));
    std::int64_t* group = category_group(totals, item.category);
    if (!group) return std::unexpected(kCategoryInvalid);
    TRY(add_bounded(*group, *line));
    if (item.cost_cents) {
      const auto cost = line_amount(item.quantity_milli, *item.cost_cents);
      if (!cost) return std::unexpected(kFinancialLimitExceeded);
      TRY(add_bounded(totals.known_cost, *cost));
    } else {
      // `known_cost` then sums only the items that carry a cost.
      totals.partial_cost = true;
    }
  }
  TRY(settle_estimate_totals(totals, discount_kind, discount_value));
  return totals;
}

std::expected<void, std::string> settle_estimate_totals(EstimateTotals& totals, std::string_view discount_kind,
                                                        std::int64_t discount_value) {
  // For "fixed" the value is cents; for "percent" it is basis points from 0 to 10'000. Any other
  // kind is refused.
  if (discount_kind == "fixed") {
    totals.discount = TRY(check_financial_limit(discount_value));
  } else if (discount_kind == "percent" && discount_value >= 0 && discount_value <= kPercentWhole) {
    totals.discount =
        TRY(check_financial_limit((Int128{totals.subtotal} * discount_value + kPercentWhole / 2) / kPercentWhole));
  } else {
    return std::unexpected(kDiscountInvalid);
  }
  // Because the discount never exceeds the subtotal, the total is never negative.
  if (totals.discount > totals.subtotal) return std::unexpected(kDiscountAboveSubtotal);
  totals.total = totals.subtotal - totals.discount;
  // Negative when the known cost exceeds the total.
  totals.gross_profit = totals.total - totals.known_cost;
  // Cleared first, so a totals value settled again keeps no earlier margin when the total is 0.
  totals.margin_bps.reset();
  if (totals.total > 0) {
    // Rounding the magnitude and then restoring the sign rounds halves away from zero. Example:
    // total 20000, profit -1 gives (10000 + 10000) / 20000 = 1, so "-1".
    const Int128 magnitude = totals.gross_profit < 0 ? -Int128{totals.gross_profit} : Int128{totals.gross_profit};
    const Int128 margin = (magnitude * kPercentWhole + totals.total / 2) / totals.total;
    totals.margin_bps = decimal_text(totals.gross_profit < 0 ? -margin : margin);
  }
  return {};
}

}  // namespace velno::estimates
