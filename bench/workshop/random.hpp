// Deterministic randomness of the generator: one fixed seed per stream, the same numbers on
// every machine and every run (no std:: distributions, whose results vary by library).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velno::workshop {

class Random {
 public:
  // Streams start at scattered points of the sequence (a plain multiple of the seed would make
  // streams of nearby seeds the same sequence shifted by a few steps).
  explicit Random(std::uint64_t seed) : state_(0) {
    state_ = seed ^ 0xD1B54A32D192ED03ull;
    state_ = next() ^ (seed * 0xA0761D6478BD642Full);
  }

  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 ≤ value < bound (bound > 0).
  std::int64_t below(std::int64_t bound) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(bound)); }
  std::int64_t between(std::int64_t low, std::int64_t high) { return low + below(high - low + 1); }
  // True `per_thousand` times in a thousand.
  bool chance(int per_thousand) { return below(1000) < per_thousand; }
  // A number in [0, 1) with 53 bits.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  template <typename T>
  const T& pick(std::span<const T> values) { return values[static_cast<std::size_t>(below(static_cast<std::int64_t>(values.size())))]; }
  template <typename T, std::size_t N>
  const T& pick(const T (&values)[N]) { return values[static_cast<std::size_t>(below(static_cast<std::int64_t>(N)))]; }

  // A version-4 identifier in hyphenated lower case, as the commands make them.
  std::string uuid() {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::uint64_t high = next(), low = next();
    std::string id(36, '-');
    int nibble = 0;
    for (std::size_t i = 0; i < 36; ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) continue;
      std::uint64_t value = nibble < 16 ? (high >> (60 - 4 * nibble)) & 15 : (low >> (60 - 4 * (nibble - 16))) & 15;
      if (i == 14) value = 4;
      if (i == 19) value = 8 | (value & 3);
      id[i] = kHex[value];
      ++nibble;
    }
    return id;
  }

 private:
  std::uint64_t state_;
};

}  // namespace velno::workshop
