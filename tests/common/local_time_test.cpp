// Local time under pinned zones: offsets, local dates, wall-clock times as instants, day starts
// and the local stamps. The cases of tests/fixtures/local_time_zones.json are shared with the
// page's date helpers, so both sides read clock changes alike.
#include "common/local_time.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

#include "common/clock.hpp"
#include "common/rfc3339.hpp"
#include "support/scoped_time_zone.hpp"

namespace velno {
namespace {

using namespace std::chrono;
using test::ScopedTimeZone;

sys_seconds utc(const char* text) { return parse_rfc3339(text)->utc_seconds; }

local_seconds wall(const std::string& text) {
  return local_seconds{parse_rfc3339(text + ":00Z")->utc_seconds.time_since_epoch()};
}

// An instant as the page writes a local time: "YYYY-MM-DDTHH:MM:SS" and the zone's offset.
std::string local_text(sys_seconds instant) {
  const auto offset = local_offset_at(instant);
  return format_utc_seconds(instant + offset).substr(0, 19) + format_offset(duration_cast<minutes>(offset));
}

std::vector<std::string> candidate_texts(const std::string& local) {
  std::vector<std::string> texts;
  for (const auto instant : local_time_candidates(wall(local))) texts.push_back(local_text(instant));
  return texts;
}

nlohmann::json shared_zones() {
  std::ifstream file(VELNO_TEST_FIXTURES "/local_time_zones.json");
  EXPECT_TRUE(file) << "fixture missing";
  return file ? nlohmann::json::parse(file) : nlohmann::json::array();
}

TEST(LocalTime, MatchesTheCasesSharedWithThePage) {
  const auto zones = shared_zones();
  ASSERT_EQ(zones.size(), 5u);
  for (const auto& zone : zones) {
    const ScopedTimeZone pinned{zone.at("zone").get<std::string>()};
    SCOPED_TRACE(zone.at("zone").get<std::string>());
    for (const auto& [local, expected] : zone.at("candidates").items())
      EXPECT_EQ(candidate_texts(local), expected.get<std::vector<std::string>>()) << local;
    for (const auto& [day, start] : zone.at("day_starts").items()) {
      const auto found = civil_day_start(*parse_civil_date(day));
      ASSERT_TRUE(found.has_value()) << day;
      EXPECT_EQ(format_stored_instant(*found), start.get<std::string>()) << day;
    }
    for (const auto& [instant, expected] : zone.at("instants").items()) {
      EXPECT_EQ(format_civil_date(local_civil_date(utc(instant.c_str()))), expected.at("date")) << instant;
      EXPECT_EQ(format_offset(duration_cast<minutes>(local_offset_at(utc(instant.c_str())))), expected.at("offset"))
          << instant;
    }
  }
}

// The core accepts a time people entered when its offset is the zone's at that instant; the
// page offers the candidates of a wall-clock time. Around every change of the shared cases,
// each minute written with each offset of the zone is accepted exactly when it is offered.
TEST(LocalTime, AcceptedOffsetsAreExactlyTheCandidates) {
  for (const auto& zone : shared_zones()) {
    const ScopedTimeZone pinned{zone.at("zone").get<std::string>()};
    for (const auto& [local, expected] : zone.at("candidates").items()) {
      const auto around = sys_seconds{wall(local).time_since_epoch()};
      std::set<long> offsets;
      for (long hour = -18; hour <= 18; ++hour)
        offsets.insert(duration_cast<minutes>(local_offset_at(around + hours{hour})).count());
      for (long shift = -90; shift <= 90; ++shift) {
        const std::string probe = format_utc_seconds(around + minutes{shift}).substr(0, 19);
        const auto offered = candidate_texts(probe.substr(0, 16));
        for (const long offset : offsets) {
          const std::string text = probe + format_offset(minutes{offset});
          const auto entered = parse_rfc3339(text);
          ASSERT_TRUE(entered.has_value()) << text;
          const bool accepted = entered->offset == local_offset_at(entered->utc_seconds);
          EXPECT_EQ(accepted, std::ranges::find(offered, text) != offered.end()) << text;
        }
      }
    }
  }
}

TEST(LocalTime, DayStartIsTheFirstMinuteOnTheClock) {
  {
    // Samoa skipped 30 December 2011 whole: from 23:59:59 on the 29th (−10:00) to 00:00 on
    // the 31st (+14:00).
    const ScopedTimeZone pinned{"Pacific/Apia"};
    EXPECT_EQ(civil_day_start(year{2011} / December / 30), std::unexpected(std::string{kCivilDayMissing}));
    EXPECT_EQ(std::string{kCivilDayMissing}, "Este dia civil não existe no fuso deste computador.");
    EXPECT_EQ(civil_day_start(year{2011} / December / 29), utc("2011-12-29T10:00:00Z"));
    EXPECT_EQ(civil_day_start(year{2011} / December / 31), utc("2011-12-30T10:00:00Z"));
    EXPECT_TRUE(local_time_candidates(wall("2011-12-30T12:00")).empty());
  }
  {
    // São Paulo left its local mean time (−03:06:28) at 1914-01-01 00:00 −03:00, which the
    // clock showed as 00:06:28: 00:07 is the day's first whole minute.
    const ScopedTimeZone pinned{"America/Sao_Paulo"};
    EXPECT_EQ(civil_day_start(year{1914} / January / 1), utc("1914-01-01T03:07:00Z"));
    EXPECT_EQ(civil_day_start(year{1900} / January / 1), utc("1900-01-01T03:06:28Z"));
    EXPECT_EQ(local_offset_at(utc("1900-01-01T12:00:00Z")), seconds{-11188});
    EXPECT_EQ(civil_day_start(year{2100} / December / 31), utc("2100-12-31T03:00:00Z"));
  }
}

TEST(LocalTime, TimestampsCarryTheOffsetOfTheirInstant) {
  const struct {
    const char* zone;
    const char* instant;
    const char* timestamp;
    const char* folder_stamp;
  } cases[] = {
      {"America/Sao_Paulo", "2025-03-07T13:05:09Z", "07/03/2025 10:05:09 -03:00", "20250307-100509"},
      {"America/Sao_Paulo", "2018-12-01T12:00:00Z", "01/12/2018 10:00:00 -02:00", "20181201-100000"},
      // The repeated hour of New York is told apart by its offset.
      {"America/New_York", "2026-11-01T05:30:00Z", "01/11/2026 01:30:00 -04:00", "20261101-013000"},
      {"America/New_York", "2026-11-01T06:30:00Z", "01/11/2026 01:30:00 -05:00", "20261101-013000"},
      {"Australia/Lord_Howe", "2026-01-10T00:00:00Z", "10/01/2026 11:00:00 +11:00", "20260110-110000"},
      {"Australia/Lord_Howe", "2026-07-10T00:00:00Z", "10/07/2026 10:30:00 +10:30", "20260710-103000"},
      {"Asia/Kathmandu", "2025-12-31T18:15:00Z", "01/01/2026 00:00:00 +05:45", "20260101-000000"},
      {"Asia/Kathmandu", "2025-12-31T18:14:59Z", "31/12/2025 23:59:59 +05:45", "20251231-235959"},
  };
  for (const auto& row : cases) {
    const ScopedTimeZone pinned{row.zone};
    EXPECT_EQ(format_local_timestamp(utc(row.instant)), row.timestamp) << row.zone << " " << row.instant;
    EXPECT_EQ(format_local_folder_stamp(utc(row.instant)), row.folder_stamp) << row.zone << " " << row.instant;
    // The RFC 3339 form names the same instant, with the same wall time and offset.
    const auto rfc3339 = format_local_rfc3339(utc(row.instant));
    const auto read = parse_rfc3339(rfc3339);
    ASSERT_TRUE(read) << rfc3339;
    EXPECT_EQ(read->utc_seconds, utc(row.instant)) << rfc3339;
    EXPECT_EQ(rfc3339.substr(11, 8) + " " + rfc3339.substr(19), std::string(row.timestamp).substr(11)) << rfc3339;
  }
}

TEST(LocalTime, OffsetsAreWrittenWithSignHoursAndMinutes) {
  const struct {
    int minutes;
    const char* text;
  } cases[] = {{0, "+00:00"},   {-180, "-03:00"}, {345, "+05:45"}, {630, "+10:30"},
               {-30, "-00:30"}, {-570, "-09:30"}, {840, "+14:00"}, {-720, "-12:00"}};
  for (const auto& row : cases) EXPECT_EQ(format_offset(minutes{row.minutes}), row.text) << row.minutes;
}

TEST(LocalTime, TodayFollowsTheZone) {
  // Kiritimati (+14:00) and Pago Pago (−11:00) are 25 hours apart: their dates always differ,
  // and the UTC date lies between them.
  const auto ahead = [] {
    const ScopedTimeZone pinned{"Pacific/Kiritimati"};
    return local_today();
  }();
  const auto behind = [] {
    const ScopedTimeZone pinned{"Pacific/Pago_Pago"};
    return local_today();
  }();
  const auto today_utc = format_civil_date(CivilDate{floor<days>(system_clock::now())});
  EXPECT_TRUE(parse_civil_date(ahead) && parse_civil_date(behind)) << ahead << " " << behind;
  EXPECT_LT(behind, ahead);
  EXPECT_LE(behind, today_utc);
  EXPECT_LE(today_utc, ahead);
}

}  // namespace
}  // namespace velno
