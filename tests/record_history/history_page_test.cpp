// Page selection over unordered history keys.
#include "record_history/history_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velno::record_history {
namespace {

// Offers eight keys out of order and returns the selected page as "kind:id". total counts every
// key offered, whatever the page. Keys go newest day first and undated last; ties go by kind, so
// "appointment" comes before "order", then by id, so "a", "ab", "b".
std::vector<std::string> page_of(std::uint64_t offset, std::uint64_t limit) {
  PageSelector selector(offset, limit);
  // Offered in no particular order: newest day first, undated keys last, ties by kind then id.
  selector.offer("order", "b", 2460000.5);
  selector.offer("finance", "z", std::nullopt);
  selector.offer("appointment", "c", 2460000.5);
  selector.offer("order", "a", 2460000.5);
  selector.offer("inspection", "a", 2460001.0);
  selector.offer("estimate", "y", std::nullopt);
  selector.offer("order", "ab", 2460000.5);
  selector.offer("estimate", "a", 2459999.0);
  EXPECT_EQ(selector.total(), 8u);
  std::vector<std::string> keys;
  for (const auto& key : selector.take_page()) keys.push_back(key.kind + ":" + key.id);
  return keys;
}

// Every page is a slice of the full order. An offset at or past the eight keys gives an empty
// page.
TEST(HistoryPage, KeepsThePageInHistoryOrder) {
  const std::vector<std::string> all = {"inspection:a", "appointment:c", "order:a", "order:ab",
                                        "order:b",      "estimate:a",    "estimate:y", "finance:z"};
  EXPECT_EQ(page_of(0, 100), all);
  EXPECT_EQ(page_of(0, 3), std::vector<std::string>(all.begin(), all.begin() + 3));
  EXPECT_EQ(page_of(2, 3), std::vector<std::string>(all.begin() + 2, all.begin() + 5));
  EXPECT_EQ(page_of(6, 5), std::vector<std::string>(all.begin() + 6, all.end()));
  EXPECT_TRUE(page_of(8, 5).empty());
  EXPECT_TRUE(page_of(1000000, 100).empty());
}

}  // namespace
}  // namespace velno::record_history
