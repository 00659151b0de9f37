// Compile-time checks of the abort-code list: a repeated or malformed code fails the build.
#include "db/abort_codes.hpp"

#include <algorithm>

namespace velno::db {
namespace {

constexpr bool is_snake_case(std::string_view code) {
  if (code.empty() || code.front() == '_' || code.back() == '_') return false;
  return std::ranges::all_of(code, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

constexpr bool all_distinct_snake_case() {
  for (std::size_t i = 0; i < kAbortCodes.size(); ++i) {
    if (!is_snake_case(kAbortCodes[i])) return false;
    for (std::size_t j = i + 1; j < kAbortCodes.size(); ++j) {
      if (kAbortCodes[i] == kAbortCodes[j]) return false;
    }
  }
  return true;
}

static_assert(all_distinct_snake_case(), "abort codes must be distinct snake_case texts");

}  // namespace
}  // namespace velno::db
