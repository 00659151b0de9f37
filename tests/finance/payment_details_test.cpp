// Effective instants of payments and authorizations under pinned zones: the zone's own offset at
// that instant, whole seconds, from 2000 on, never in the future, on the day given.
#include "finance/payment_details.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "finance/finance_world.hpp"
#include "support/scoped_time_zone.hpp"

namespace velno::finance {
namespace {

template <class T>
std::string outcome(const std::expected<T, std::string>& result) { return result ? "ok" : result.error(); }

// Effective instants: the zone's own offset at that instant, whole seconds, the day given.
TEST(PaymentDetails, EffectiveInstantsInFourZones) {
  constexpr auto kRefused = "Data/hora efetiva inválida, futura ou incompatível com o dia/fuso deste computador.";
  constexpr auto kNoOffset = "Informe data/hora efetiva com fuso horário.";
  const struct {
    const char* zone;
    const char* text;
    const char* day;  // "" for none
    std::string expected;
  } cases[] = {
      {"America/Sao_Paulo", "2025-03-10T14:30:00-03:00", "2025-03-10", "ok"},
      {"America/Sao_Paulo", "2025-03-10T17:30:00Z", "", kRefused},  // the same instant, not the zone's offset
      {"America/Sao_Paulo", "2025-03-10T14:30:00-03:00", "2025-03-11", kRefused},
      {"America/Sao_Paulo", "2025-03-10T14:30:00", "", kNoOffset},
      {"America/Sao_Paulo", "2025-03-10t14:30:00-03:00", "", kNoOffset},
      {"America/Sao_Paulo", "2025-03-10 14:30:00-03:00", "", kNoOffset},
      {"America/Sao_Paulo", "2025-03-10T14:30-03:00", "", kNoOffset},
      {"America/Sao_Paulo", "2025-03-10T14:30:00.5-03:00", "", kRefused},
      {"America/Sao_Paulo", "2025-03-10T14:30:00.000-03:00", "", "ok"},
      {"America/Sao_Paulo", "2025-03-10T14:30:60-03:00", "", kRefused},  // a leap second counts as a fraction
      // Daylight saving time of 2018/2019: -02:00 in January, -03:00 again from 2019-02-16 23:00.
      {"America/Sao_Paulo", "2019-01-15T10:00:00-02:00", "2019-01-15", "ok"},
      {"America/Sao_Paulo", "2019-01-15T10:00:00-03:00", "", kRefused},
      {"America/Sao_Paulo", "2019-02-16T23:30:00-02:00", "", "ok"},  // the repeated hour, both readings
      {"America/Sao_Paulo", "2019-02-16T23:30:00-03:00", "", "ok"},
      {"America/Sao_Paulo", "1999-12-31T22:00:00-02:00", "1999-12-31", "ok"},  // 2000-01-01T00:00:00Z
      {"America/Sao_Paulo", "1999-12-31T21:59:59-02:00", "", kRefused},
      {"UTC", "2000-01-01T00:00:00Z", "2000-01-01", "ok"},
      {"UTC", "1999-12-31T23:59:59Z", "", kRefused},
      {"UTC", "2000-01-01T00:00:00+00:00", "", "ok"},
      {"America/New_York", "2026-03-08T01:59:59-05:00", "", "ok"},
      {"America/New_York", "2026-03-08T03:00:00-04:00", "", "ok"},
      {"America/New_York", "2026-03-08T02:30:00-05:00", "", kRefused},  // skipped: that instant reads 03:30 -04:00
      {"America/New_York", "2025-11-02T01:30:00-04:00", "", "ok"},
      {"America/New_York", "2025-11-02T01:30:00-05:00", "", "ok"},
      {"Australia/Lord_Howe", "2025-01-10T12:00:00+11:00", "", "ok"},  // half an hour of summer time
      {"Australia/Lord_Howe", "2025-07-10T12:00:00+10:30", "", "ok"},
      {"Australia/Lord_Howe", "2025-07-10T12:00:00+11:00", "", kRefused},
      {"Asia/Kathmandu", "2025-03-10T14:30:00+05:45", "2025-03-10", "ok"},
      {"Asia/Kathmandu", "2025-03-10T14:30:00+05:30", "", kRefused},
  };
  for (const auto& c : cases) {
    test::ScopedTimeZone zone(c.zone);
    const auto day = *c.day ? std::optional<std::string_view>(c.day) : std::nullopt;
    EXPECT_EQ(outcome(validate_effective_datetime(c.text, day)), c.expected) << c.zone << " " << c.text;
  }
  // Up to the current second, not one second after.
  test::ScopedTimeZone zone("America/Sao_Paulo");
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  EXPECT_EQ(outcome(validate_effective_datetime(format_local_rfc3339(now), std::nullopt)), "ok");
  EXPECT_EQ(outcome(validate_effective_datetime(format_local_rfc3339(now + std::chrono::seconds{2}), std::nullopt)),
            kRefused);
}

}  // namespace
}  // namespace velno::finance
