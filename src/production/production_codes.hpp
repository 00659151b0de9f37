// The production board's codes: the stages a task moves through, in the order the stage column
// lists them, and the reasons a task is blocked.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace velno::production {

inline constexpr std::array<std::string_view, 10> kStageCodes{"reception", "diagnosis", "disassembly", "execution",
                                                              "preparation", "painting", "drying", "assembly",
                                                              "testing", "inspection"};
inline constexpr std::array<std::string_view, 3> kBlockReasons{"parts", "technical", "other"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& codes, std::string_view value) {
  return std::ranges::find(codes, value) != codes.end();
}

}  // namespace velno::production
