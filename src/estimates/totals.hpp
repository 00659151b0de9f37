// The totals of an estimate revision: line totals, the four category groups, discount, total,
// known cost, gross profit and margin, in integer cents with 128-bit intermediates.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "estimates/records.hpp"

namespace velno::estimates {

// The largest amount in cents that any total, price, cost or fixed discount may reach.
inline constexpr std::int64_t kFinancialLimit = 9'000'000'000'000;
inline constexpr auto kFinancialLimitExceeded = "Valor excede o limite financeiro permitido.";
inline constexpr std::size_t kMaxEstimateItems = 200;

// Fields in the order of the page's answers.
struct EstimateTotals {
  std::vector<std::int64_t> lines;
  std::int64_t labor = 0;
  std::int64_t parts = 0;
  std::int64_t materials = 0;
  std::int64_t other = 0;
  std::int64_t subtotal = 0;
  std::int64_t discount = 0;
  std::int64_t total = 0;
  std::int64_t known_cost = 0;
  bool partial_cost = false;
  std::int64_t gross_profit = 0;      // may be negative
  std::optional<std::string> margin_bps;  // decimal text; none when the total is 0
};

// The totals of `items` under the discount, or the first refusal: "Limite de 200 itens ou
// desconto inválido.", "Quantidade ou valor unitário inválido.", "Valor excede o limite
// financeiro permitido.", "Categoria inválida.", "Desconto inválido.", "O desconto não pode
// superar o subtotal.". Every line rounds to the nearest cent, halves upwards; so do the
// percent discount and the margin (halves away from zero). Pure.
std::expected<EstimateTotals, std::string> compute_estimate_totals(std::span<const EstimateItem> items,
                                                                   std::string_view discount_kind,
                                                                   std::int64_t discount_value);

// The price of `quantity_milli` thousandths at `unit_cents`, rounded to the nearest cent
// (halves upwards), computed exactly; none when it passes the financial limit.
std::optional<std::int64_t> line_amount(std::int64_t quantity_milli, std::int64_t unit_cents);

// The steps after the items, on `totals` whose `subtotal` and `known_cost` are summed: the
// discount, the total, the gross profit and the margin, or the discount's refusal. The list
// of estimates runs it on sums taken in SQL.
std::expected<void, std::string> settle_estimate_totals(EstimateTotals& totals, std::string_view discount_kind,
                                                        std::int64_t discount_value);

}  // namespace velno::estimates
