// catalog_key against the cases shared with the page.
#include "registers/catalog_key.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace velno::registers {
namespace {

// Each fixture entry pairs a raw name with the key expected for it.
TEST(CatalogKey, MatchesSharedFixture) {
  std::ifstream file(VELNO_TEST_FIXTURES "/catalog_keys.json");
  ASSERT_TRUE(file) << "fixture missing";
  const auto cases = nlohmann::json::parse(file);
  // An empty array would let the loop below pass without checking a single name.
  ASSERT_FALSE(cases.empty());
  for (const auto& entry : cases) {
    const auto name = entry.at("name").get<std::string>();
    // A failed conversion becomes "(failed)", so it still shows up as a mismatch labelled with its
    // name.
    EXPECT_EQ(catalog_key(name).value_or("(failed)"), entry.at("key").get<std::string>()) << name;
  }
}

}  // namespace
}  // namespace velno::registers
