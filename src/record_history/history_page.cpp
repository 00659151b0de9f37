// Page selection over history keys (see history_page.hpp).
#include "record_history/history_page.hpp"

#include <algorithm>
#include <limits>

namespace velno::record_history {
namespace {

struct KeyView {
  std::string_view kind;
  std::string_view id;
  std::optional<double> day;
};

KeyView view(const HistoryKey& key) { return {key.kind, key.id, key.day}; }

// True when `a` comes before `b` in history order: the order of
// "ORDER BY julianday(created_at) DESC,kind,id", where SQL's NULL sorts below every number
// and texts compare byte by byte.
bool comes_before(const KeyView& a, const KeyView& b) {
  if (a.day.has_value() != b.day.has_value()) return a.day.has_value();
  if (a.day && *a.day != *b.day) return *a.day > *b.day;
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.id < b.id;
}

bool heap_order(const HistoryKey& a, const HistoryKey& b) { return comes_before(view(a), view(b)); }

}  // namespace

PageSelector::PageSelector(std::uint64_t offset, std::uint64_t limit) : offset_(offset) {
  const std::uint64_t keep = offset + limit;
  keep_ = keep > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                          : static_cast<std::size_t>(keep);
}

void PageSelector::offer(std::string_view kind, std::string_view id, std::optional<double> day) {
  ++total_;
  if (keep_ == 0) return;
  const KeyView candidate{kind, id, day};
  if (kept_.size() < keep_) {
    kept_.push_back({std::string(kind), std::string(id), day});
    std::push_heap(kept_.begin(), kept_.end(), heap_order);
    return;
  }
  // Full: the candidate replaces the latest kept key only when it comes before it.
  if (!comes_before(candidate, view(kept_.front()))) return;
  std::pop_heap(kept_.begin(), kept_.end(), heap_order);
  kept_.back() = {std::string(kind), std::string(id), day};
  std::push_heap(kept_.begin(), kept_.end(), heap_order);
}

std::vector<HistoryKey> PageSelector::take_page() {
  std::sort_heap(kept_.begin(), kept_.end(), heap_order);
  if (offset_ >= kept_.size()) return {};
  std::vector<HistoryKey> page;
  page.reserve(kept_.size() - static_cast<std::size_t>(offset_));
  for (auto it = kept_.begin() + static_cast<std::ptrdiff_t>(offset_); it != kept_.end(); ++it) {
    page.push_back(std::move(*it));
  }
  kept_.clear();
  return page;
}

}  // namespace velno::record_history
