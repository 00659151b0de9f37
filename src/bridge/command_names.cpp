// Lookup of command names grouped by length.
#include "bridge/command_names.hpp"

#include <algorithm>

namespace velno::bridge {

namespace {

// Command indices ordered by (name length, name), built once.
struct LengthIndex {
  // Holds each index from 0 to kCommandCount − 1 exactly once, ordered so that names of equal
  // length sit next to each other.
  std::array<std::size_t, kCommandCount> order{};

  LengthIndex() {
    for (std::size_t i = 0; i < kCommandCount; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
      const auto x = kCommandNames[a], y = kCommandNames[b];
      // Equal lengths are ordered by name, so the order is fixed even though lookup only relies on
      // the grouping by length.
      return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
  }
};

}  // namespace

std::optional<std::size_t> find_command(std::string_view name) {
  // A function-local static, so the sort runs once, on the first lookup.
  static const LengthIndex index;
  // Finds the first name at least as long as the call's; for "get_estimate" (12 bytes) the scan
  // compares act_estimate, then get_estimate, and answers index 16.
  const auto first = std::lower_bound(index.order.begin(), index.order.end(), name.size(),
                                      [](std::size_t i, std::size_t size) { return kCommandNames[i].size() < size; });
  for (auto it = first; it != index.order.end() && kCommandNames[*it].size() == name.size(); ++it) {
    if (kCommandNames[*it] == name) return *it;
  }
  // No name of this length matched; an empty name ends here as well.
  return std::nullopt;
}

}  // namespace velno::bridge
