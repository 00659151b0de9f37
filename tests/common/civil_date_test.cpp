// Civil dates: the one check and the written form.
#include "common/civil_date.hpp"

#include <gtest/gtest.h>

namespace velno {
namespace {

using namespace std::chrono;

// Each row is checked against both readers, so a row pins the calendar check and the year range at
// once: "1899-12-31" is a real day but falls below 1900, so only parse_full_date takes it.
TEST(CivilDate, AcceptsOnlyRealDaysFrom1900To2100) {
  const struct {
    const char* text;
    bool civil;      // parse_civil_date
    bool full_date;  // parse_full_date, any four-digit year
  } cases[] = {
      {"2024-02-29", true, true},    {"2025-02-29", false, false}, {"2100-02-29", false, false},
      {"2000-02-29", true, true},    {"2026-02-30", false, false}, {"2026-04-31", false, false},
      {"2026-13-01", false, false},  {"2026-00-10", false, false}, {"2026-01-00", false, false},
      {"1900-01-01", true, true},    {"2100-12-31", true, true},   {"1899-12-31", false, true},
      {"2101-01-01", false, true},   {"0000-01-01", false, true},  {"9999-12-31", false, true},
      {"2026-1-01", false, false},   {"2026-01-1", false, false},  {"2026/01/01", false, false},
      {" 2026-01-01", false, false}, {"2026-01-01 ", false, false}, {"2026-01-01T00", false, false},
      {"+026-01-01", false, false},  {"2026-0a-01", false, false}, {"", false, false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(parse_civil_date(row.text).has_value(), row.civil) << row.text;
    EXPECT_EQ(parse_full_date(row.text).has_value(), row.full_date) << row.text;
  }
  // Besides being accepted, the parsed value must equal the chrono date built from the same year,
  // month and day, so a leap day reads back as itself.
  EXPECT_EQ(parse_civil_date("2024-02-29"), CivilDate{year{2024} / February / 29});
}

TEST(CivilDate, WritesFourTwoTwoDigits) {
  EXPECT_EQ(format_civil_date(year{1900} / January / 1), "1900-01-01");
  EXPECT_EQ(format_civil_date(year{2026} / March / 9), "2026-03-09");
  // Reading and then writing the last accepted day must give back the same text, which ties the
  // parser's upper bound to the writer.
  EXPECT_EQ(format_civil_date(*parse_civil_date("2100-12-31")), "2100-12-31");
}

}  // namespace
}  // namespace velno
