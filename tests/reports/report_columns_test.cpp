// The report columns the page's PDF tests lay out (tests/fixtures/report_columns.json) are the
// catalogue's own: every kind, its columns in order, with their labels and formats.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "reports/catalogue.hpp"

namespace velno::test {
namespace {

TEST(ReportColumnsFixture, IsTheCataloguesColumnsOfEveryKind) {
  std::ifstream file(VELNO_TEST_FIXTURES "/report_columns.json");
  ASSERT_TRUE(file);
  const auto fixture = nlohmann::ordered_json::parse(file);
  nlohmann::ordered_json catalogue = nlohmann::ordered_json::object();
  for (const auto kind : reports::report_kinds()) {
    const auto definition = reports::report_definition(kind);
    ASSERT_TRUE(definition.has_value()) << kind;
    auto& columns = catalogue[std::string(kind)] = nlohmann::ordered_json::array();
    for (const auto& column : definition->columns) {
      columns.push_back({{"key", column.key}, {"label", column.label}, {"format", column.format}});
    }
  }
  EXPECT_EQ(fixture, catalogue);
}

}  // namespace
}  // namespace velno::test
