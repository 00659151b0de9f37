// compute_estimate_totals against the cases shared with the page (tests/fixtures/
// estimate_totals.json, integers as decimal text), the core's wording of each refusal.
#include "estimates/totals.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <string>

namespace velno::estimates {
namespace {

// Fixture integers are decimal text, and std::stoll throws on anything that is not a number.
std::int64_t integer(const nlohmann::json& text) { return std::stoll(text.get<std::string>()); }

std::optional<std::int64_t> optional_integer(const nlohmann::json& text) {
  // A null cost means the cost is unknown, which is kept apart from zero.
  if (text.is_null()) return std::nullopt;
  return integer(text);
}

// The totals in the fixture's spelling, to compare whole.
nlohmann::json as_fixture(const EstimateTotals& totals) {
  // Every amount becomes decimal text to match the fixture. partial_cost stays a boolean, and
  // margin_bps stays a number or null.
  nlohmann::json lines = nlohmann::json::array();
  for (const auto line : totals.lines) lines.push_back(std::to_string(line));
  return {{"lines", lines},
          {"labor", std::to_string(totals.labor)},
          {"parts", std::to_string(totals.parts)},
          {"materials", std::to_string(totals.materials)},
          {"other", std::to_string(totals.other)},
          {"subtotal", std::to_string(totals.subtotal)},
          {"discount", std::to_string(totals.discount)},
          {"total", std::to_string(totals.total)},
          {"known_cost", std::to_string(totals.known_cost)},
          {"partial_cost", totals.partial_cost},
          {"gross_profit", std::to_string(totals.gross_profit)},
          {"margin_bps", totals.margin_bps ? nlohmann::json(*totals.margin_bps) : nlohmann::json(nullptr)}};
}

TEST(EstimateTotals, SharedCases) {
  // VELNO_TEST_FIXTURES is the fixture directory, given to the build as a string literal.
  std::ifstream file(VELNO_TEST_FIXTURES "/estimate_totals.json");
  ASSERT_TRUE(file) << "fixture missing";
  const auto cases = nlohmann::json::parse(file).at("cases");
  // At least 30 cases make a truncated or emptied fixture fail here.
  ASSERT_GE(cases.size(), 30u);
  for (const auto& entry : cases) {
    std::vector<EstimateItem> items;
    for (const auto& row : entry.at("items")) {
      EstimateItem item;
      item.category = row.at("category").get<std::string>();
      item.quantity_milli = integer(row.at("quantity_milli"));
      item.price_cents = integer(row.at("price_cents"));
      item.cost_cents = optional_integer(row.at("cost_cents"));
      items.push_back(item);
    }
    const auto result = compute_estimate_totals(items, entry.at("discount_kind").get<std::string>(),
                                                integer(entry.at("discount_value")));
    const auto name = entry.at("name").get<std::string>();
    if (entry.contains("refusal")) {
      ASSERT_FALSE(result) << name;
      // A refused case must match the core's own sentence, stored under refusal.core.
      EXPECT_EQ(result.error(), entry.at("refusal").at("core").get<std::string>()) << name;
    } else {
      ASSERT_TRUE(result) << name << ": " << result.error();
      // The totals are compared whole, lines and margin included.
      EXPECT_EQ(as_fixture(*result), entry.at("totals")) << name;
    }
  }
}

TEST(EstimateTotals, ItemCountAndSignComeBeforeTheItems) {
  EstimateItem faulty;
  faulty.category = "Labor";
  // 201 items with an unknown category and default values must be refused on their count alone,
  // before any item is looked at.
  std::vector<EstimateItem> items(201, faulty);
  EXPECT_EQ(compute_estimate_totals(items, "fixed", 0).error(), "Limite de 200 itens ou desconto inválido.");
  EstimateItem cent;
  cent.category = "labor";
  cent.quantity_milli = 1000;
  cent.price_cents = 1;
  items.assign(200, cent);
  // 200 one-cent labor lines pass, so the limit includes 200, and they add up to a labor of 200.
  const auto totals = compute_estimate_totals(items, "fixed", 0);
  ASSERT_TRUE(totals) << totals.error();
  EXPECT_EQ(totals->labor, 200);
  EXPECT_EQ(totals->lines.size(), 200u);
}

}  // namespace
}  // namespace velno::estimates
