// RFC 3339 date-times with an offset: the strict form people's instants must have, and the
// lenient one for windows and stored texts.
#include "common/rfc3339.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "common/clock.hpp"

namespace velno {
namespace {

using namespace std::chrono;

TEST(Rfc3339, ReadsTheInstantAndTheWrittenOffset) {
  const struct {
    const char* text;
    const char* utc;  // the instant to the second
    std::uint32_t nanosecond;
    bool has_fraction;
    int offset_minutes;
  } cases[] = {
      {"2025-03-10T14:30:00-03:00", "2025-03-10T17:30:00Z", 0, false, -180},
      {"2025-03-10T17:30:00Z", "2025-03-10T17:30:00Z", 0, false, 0},
      {"2025-03-10T17:30:00+00:00", "2025-03-10T17:30:00Z", 0, false, 0},
      {"2025-03-10T17:30:00-00:00", "2025-03-10T17:30:00Z", 0, false, 0},
      {"2026-03-11T00:00:00+05:45", "2026-03-10T18:15:00Z", 0, false, 345},
      {"2026-01-10T11:00:00+11:00", "2026-01-10T00:00:00Z", 0, false, 660},
      // The offset carries the instant across the date line.
      {"1999-12-31T23:00:00-03:00", "2000-01-01T02:00:00Z", 0, false, -180},
      {"2000-01-01T00:00:00+01:00", "1999-12-31T23:00:00Z", 0, false, 60},
      // Fractions: zeros are no fraction; digits past the ninth still make one.
      {"2025-03-10T14:30:00.000-03:00", "2025-03-10T17:30:00Z", 0, false, -180},
      {"2025-03-10T14:30:00.5-03:00", "2025-03-10T17:30:00Z", 500'000'000, true, -180},
      {"2025-03-10T14:30:00.123456789Z", "2025-03-10T14:30:00Z", 123'456'789, true, 0},
      {"2025-03-10T14:30:00.0000000001Z", "2025-03-10T14:30:00Z", 0, true, 0},
      // A leap second reads after second 59 and is never a whole second.
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:59Z", 1'000'000'000, true, 0},
      // Offsets up to 23:59 read; the rules of each use bound them further.
      {"2025-03-10T14:30:00+15:00", "2025-03-09T23:30:00Z", 0, false, 900},
      {"2025-03-10T14:30:00-23:59", "2025-03-11T14:29:00Z", 0, false, -1439},
  };
  for (const auto& row : cases) {
    for (const auto& parsed : {parse_rfc3339(row.text), parse_rfc3339_lenient(row.text)}) {
      ASSERT_TRUE(parsed.has_value()) << row.text;
      EXPECT_EQ(format_utc_seconds(parsed->utc_seconds), row.utc) << row.text;
      EXPECT_EQ(parsed->nanosecond, row.nanosecond) << row.text;
      EXPECT_EQ(parsed->has_fraction, row.has_fraction) << row.text;
      EXPECT_EQ(parsed->offset, minutes{row.offset_minutes}) << row.text;
    }
  }
}

TEST(Rfc3339, StrictFormTakesOnlyUpperCaseTAndZ) {
  // What RFC 3339 allows besides the stated form: the lenient reader only.
  for (const char* text : {"2025-03-10t14:30:00-03:00", "2025-03-10 14:30:00-03:00", "2025-03-10T17:30:00z",
                           "2025-03-10t17:30:00.5z"}) {
    EXPECT_FALSE(parse_rfc3339(text).has_value()) << text;
    EXPECT_TRUE(parse_rfc3339_lenient(text).has_value()) << text;
  }
  const auto lower = parse_rfc3339_lenient("2025-03-10t14:30:00-03:00");
  EXPECT_EQ(format_utc_seconds(lower->utc_seconds), "2025-03-10T17:30:00Z");
}

TEST(Rfc3339, RefusesWhatIsNotADateTimeWithOffset) {
  for (const char* text : {
           "2025-03-10T14:30:00",          // no offset
           "2025-03-10T14:30-03:00",       // no seconds
           "2025-03-10",                   // a date only
           "2025-03-10T14:30:00-0300",     // offset without its colon
           "2025-03-10T14:30:00-03",       // offset without minutes
           "2025-03-10T14:30:00+24:00",    // offset hours past 23
           "2025-03-10T14:30:00+05:60",    // offset minutes past 59
           "2025-03-10T14:30:00.-03:00",   // a point without digits
           "2025-03-10T14:30:00,5-03:00",  // a comma
           "2025-03-10T14:30:00-03:00 ",   // something after
           " 2025-03-10T14:30:00Z",        // something before
           "2025-03-10T14:30:00ZZ",
           "2025-02-29T10:00:00Z",         // no such day
           "2025-03-10T24:00:00Z",         // hour 24
           "2025-03-10T14:60:00Z",         // minute 60
           "2025-03-10T14:30:61Z",         // second 61
           "2025-3-10T14:30:00Z",
           "2025-03-10T4:30:00Z",
           "2025-03-10T14:30:00UTC",
           "2025-03-10T14:30:00GMT-3",
           "2025-03-10X14:30:00Z",
           "",
       }) {
    EXPECT_FALSE(parse_rfc3339(text).has_value()) << text;
    EXPECT_FALSE(parse_rfc3339_lenient(text).has_value()) << text;
  }
}

TEST(Rfc3339, ComparesInstantsToTheNanosecond) {
  const auto at = [](const char* text) { return *parse_rfc3339(text); };
  // One instant written in two offsets is the same instant.
  EXPECT_EQ(compare_instants(at("2025-03-10T14:30:00-03:00"), at("2025-03-10T17:30:00Z")),
            std::strong_ordering::equal);
  EXPECT_EQ(compare_instants(at("2025-03-10T14:29:59-03:00"), at("2025-03-10T17:30:00Z")),
            std::strong_ordering::less);
  EXPECT_EQ(compare_instants(at("2025-03-10T17:30:00.000000001Z"), at("2025-03-10T14:30:00-03:00")),
            std::strong_ordering::greater);
  EXPECT_EQ(compare_instants(at("2016-12-31T23:59:60Z"), at("2016-12-31T23:59:59.999999999Z")),
            std::strong_ordering::greater);
  EXPECT_EQ(compare_instants(at("2016-12-31T23:59:60Z"), at("2017-01-01T00:00:00Z")), std::strong_ordering::less);
}

// Stored texts are compared and guarded through SQLite's date functions: whatever the strict
// reader takes (with an offset SQLite knows, up to 14:59) they read as the same instant. A
// lower-case "t" is the form they cannot read, and so must never be stored.
TEST(Rfc3339, StrictTextsReadAlikeInSqlite) {
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &connection), SQLITE_OK);
  const auto sqlite_utc = [connection](const std::string& text) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, "SELECT strftime('%Y-%m-%dT%H:%M:%SZ',?1)", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    std::string read = "(null)";
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
      read = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return read;
  };
  for (const char* text : {"2025-03-10T14:30:00-03:00", "2025-03-10T17:30:00Z", "2026-03-11T00:00:00+05:45",
                           "1999-12-31T23:00:00-03:00", "2025-03-10T14:30:00.5-03:00", "2000-01-01T00:00:00+14:00",
                           "2025-03-10T14:30:00-00:00"}) {
    EXPECT_EQ(sqlite_utc(text), format_utc_seconds(parse_rfc3339(text)->utc_seconds)) << text;
  }
  EXPECT_EQ(sqlite_utc("2025-03-10t14:30:00-03:00"), "(null)");
  sqlite3_close(connection);
}

}  // namespace
}  // namespace velno
