// Exact 128-bit figures read back from their decimal texts (see money_text.hpp).
#include "reports/money_text.hpp"

namespace velno::reports {

// Digits build an unsigned magnitude one at a time; stepping past 2^127 answers none.
std::optional<db::Int128> parse_i128_text(std::string_view text) {
  __extension__ typedef unsigned __int128 UInt128;
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
  // Empty text or a lone sign has no digits.
  if (at == text.size()) return std::nullopt;
  UInt128 magnitude = 0;
  constexpr UInt128 kMax = static_cast<UInt128>(1) << 127;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<unsigned>(text[at] - '0');
    if (magnitude > kMax) return std::nullopt;
  }
  // 2^127 fits only as the negative limit: "-170141183460469231731687303715884105728" passes, the
  // same digits unsigned do not.
  if (!negative && magnitude == kMax) return std::nullopt;
  // Negating in unsigned arithmetic wraps to the two's-complement bits, so the negative limit
  // comes out without signed overflow.
  return negative ? static_cast<db::Int128>(0 - magnitude) : static_cast<db::Int128>(magnitude);
}

}  // namespace velno::reports
