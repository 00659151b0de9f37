// Choosing one page of history keys out of an unordered stream of them, in history order:
// newest first by the instant's Julian day (rows whose instant does not read as a date last),
// then by kind and id in byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velno::record_history {

struct HistoryKey {
  std::string kind;
  std::string id;
  std::optional<double> day;  // julianday(created_at); none when it does not read as a date
};

// Keeps the keys of rows offset .. offset+limit-1 of the history order while counting every
// key offered; holds at most offset+limit keys at any time.
class PageSelector {
 public:
  PageSelector(std::uint64_t offset, std::uint64_t limit);

  void offer(std::string_view kind, std::string_view id, std::optional<double> day);

  std::uint64_t total() const { return total_; }

  // The page's keys in history order. Call once, after the last offer.
  std::vector<HistoryKey> take_page();

 private:
  std::uint64_t offset_;
  std::size_t keep_;
  std::uint64_t total_ = 0;
  std::vector<HistoryKey> kept_;  // a heap whose front is the latest kept key in history order
};

}  // namespace velno::record_history
