// The flat text table agrees with a plain map through many growths, keeps the order keys were
// added in, and tells keys apart that share a prefix or differ only in length.
#include "common/text_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velno {
namespace {

TEST(TextTable, SumsAsAMapDoesThroughEveryGrowth) {
  TextTable<std::int64_t> table;
  std::map<std::string, std::int64_t> reference;
  std::vector<std::string> added;
  for (int row = 0; row < 20000; ++row) {
    // Ids repeat, share prefixes and differ in length, as record ids of a long table do.
    const auto id = "id-" + std::to_string(row * 7919 % 5003) + (row % 3 == 0 ? "" : "-x");
    if (!reference.contains(id)) added.push_back(id);
    table[id] += row;
    reference[id] += row;
  }
  EXPECT_EQ(table.size(), reference.size());
  for (const auto& [id, sum] : reference) {
    const auto* found = table.find(id);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ(*found, sum) << id;
  }
  for (const char* missing : {"", "id-", "id-1-", "id-1-xx", "other"}) EXPECT_EQ(table.find(missing), nullptr) << missing;
  std::vector<std::string> visited;
  table.for_each([&](std::string_view id, std::int64_t sum) {
    visited.emplace_back(id);
    EXPECT_EQ(sum, reference.at(std::string(id)));
  });
  EXPECT_EQ(visited, added);
}

TEST(TextTable, AnEmptyTableFindsNothing) {
  const TextTable<std::string> table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find("x"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
}

}  // namespace
}  // namespace velno
