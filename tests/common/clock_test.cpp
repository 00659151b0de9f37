// The written forms of instants.
#include "common/clock.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace velno {
namespace {

using namespace std::chrono;

// Builds an instant from whole seconds since the Unix epoch plus extra nanoseconds. A negative
// second with positive nanoseconds lands before the epoch: at(-1, 999'000'000) is one millisecond
// before it.
SystemTime at(long long seconds, long long nanoseconds) {
  return SystemTime{std::chrono::seconds{seconds}} + std::chrono::nanoseconds{nanoseconds};
}

constexpr long long kInstant = 1772625909;  // 2026-03-04T12:05:09Z

TEST(Clock, StoredInstantHasMillisecondsAndZ) {
  // 123'999'999 ns must be written as .123, so the stored form drops the digits past the
  // millisecond instead of rounding up to .124.
  EXPECT_EQ(format_stored_instant(at(kInstant, 123'999'999)), "2026-03-04T12:05:09.123Z");
  EXPECT_EQ(format_stored_instant(at(kInstant, 0)), "2026-03-04T12:05:09.000Z");
  EXPECT_EQ(format_stored_instant(at(0, 5'000'000)), "1970-01-01T00:00:00.005Z");
  EXPECT_EQ(format_stored_instant(at(-1, 999'000'000)), "1969-12-31T23:59:59.999Z");
  EXPECT_TRUE(
      std::regex_match(stored_instant_now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

TEST(Clock, AppointmentFormIsWholeSecondsAndZ) {
  EXPECT_EQ(format_utc_seconds(sys_seconds{seconds{kInstant}}), "2026-03-04T12:05:09Z");
  EXPECT_EQ(format_utc_seconds(sys_days{year{2000} / January / 1}), "2000-01-01T00:00:00Z");
  // One second before 1900 is still written with all four year digits, so this form is not held to
  // the civil-date years.
  EXPECT_EQ(format_utc_seconds(sys_days{year{1900} / January / 1} - seconds{1}), "1899-12-31T23:59:59Z");
}

TEST(Clock, GeneratedAtUsesTheShortestExactFraction) {
  EXPECT_EQ(format_generated_at(at(kInstant, 0)), "2026-03-04T12:05:09+00:00");
  // Fraction digits are kept in groups of three: 120 ms is written as .120, not .12, and a single
  // nanosecond needs all nine digits.
  EXPECT_EQ(format_generated_at(at(kInstant, 120'000'000)), "2026-03-04T12:05:09.120+00:00");
  EXPECT_EQ(format_generated_at(at(kInstant, 123'456'000)), "2026-03-04T12:05:09.123456+00:00");
  EXPECT_EQ(format_generated_at(at(kInstant, 1)), "2026-03-04T12:05:09.000000001+00:00");
  EXPECT_EQ(format_generated_at(at(kInstant, 999'999'999)), "2026-03-04T12:05:09.999999999+00:00");
  EXPECT_TRUE(std::regex_match(
      generated_at_now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")));
}

}  // namespace
}  // namespace velno
