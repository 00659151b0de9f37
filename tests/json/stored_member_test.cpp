// A stored member found by the scan is the member SQLite's json_extract finds, written as
// json_quote writes it; where the scan answers nothing, SQLite is asked instead, so the table
// also checks that it does not answer where it would write something else.
#include "json/stored_member.hpp"

#include <array>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velno::json {
namespace {

// json_quote(json_extract(text, path)) by SQLite.
std::string sqlite_member(const std::string& text, const std::string& path) {
  // Each call opens its own in-memory database, so no state carries over between rows.
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  // json_quote turns the extracted value back into JSON text, so a string returns quoted and a
  // missing member returns the text null.
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT json_quote(json_extract(?1,?2))", -1, &statement, nullptr), SQLITE_OK);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes before the call returns.
  sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, path.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
  // The column text is copied into a std::string here because its pointer lasts only until the
  // statement is finalized.
  std::string out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return out;
}

struct Case {
  const char* text;
  // Keys are listed in order from the root object.
  std::initializer_list<std::string_view> path;
  std::optional<std::string_view> plain;  // what the scan answers, nothing when SQLite must
};

TEST(StoredMember, PlainAnswersAreSqlitesOwn) {
  // The rows show where the scan answers: plain unescaped strings, null, missing members and
  // integers of up to 18 digits. Escapes, fractions, exponents, -0, 19-digit integers, booleans,
  // arrays, objects, JSON5 and a non-object root are all left to SQLite.
  const Case cases[] = {
      {R"({"customer":{"id":"x","name":"Ana Lúcia"}})", {"customer", "name"}, R"("Ana Lúcia")"},
      {R"( { "a" : { "b" : "it's" } } )", {"a", "b"}, R"("it's")"},
      {R"({ "x" : 1 , "a" : { "y" : 2 ,
           "b" : 3 } })", {"a", "b"}, "3"},
      {R"({"items":[{"number":9,"t":"}]\"{"}],"number":42})", {"number"}, "42"},
      {R"({"number":-7})", {"number"}, "-7"},
      {R"({"number":0})", {"number"}, "0"},
      {R"({"number":null})", {"number"}, "null"},
      {R"({"other":1})", {"number"}, "null"},
      {R"({})", {"number"}, "null"},
      {R"({"a":{}})", {"a", "b"}, "null"},
      {R"({"n":1,"n":2})", {"n"}, "1"},  // the first of a repeated key
      {R"({"a":{"b":1},"a":{"b":2}})", {"a", "b"}, "1"},
      {R"({"a":"x","a":{"b":2}})", {"a", "b"}, std::nullopt},
      {R"({"name":"say \"hi\""})", {"name"}, std::nullopt},
      {R"({"name":"\u00e9"})", {"name"}, std::nullopt},
      {R"({"n\u0061me":"x"})", {"name"}, std::nullopt},  // an escaped key may be the one asked
      {R"({"n":1.5})", {"n"}, std::nullopt},
      {R"({"n":1e3})", {"n"}, std::nullopt},
      {R"({"n":-0})", {"n"}, std::nullopt},
      {R"({"n":1234567890123456789})", {"n"}, std::nullopt},
      {R"({"n":123456789012345678})", {"n"}, "123456789012345678"},
      {R"({"n":true})", {"n"}, std::nullopt},
      {R"({"n":[1]})", {"n"}, std::nullopt},
      {R"({"n":{"a":1}})", {"n"}, std::nullopt},
      {R"({"a":1})", {"a", "b"}, std::nullopt},
      {R"(["a"])", {"a"}, std::nullopt},
      {R"({"a":'x'})", {"a"}, std::nullopt},  // JSON5 is SQLite's to read
      {R"({"z":[1,2,{"q":[]}],"a":"ok"})", {"a"}, R"("ok")"},
  };
  for (const auto& row : cases) {
    // The SQLite path joins the keys with dots after "$", so {"customer","name"} gives
    // "$.customer.name".
    std::string path = "$";
    for (const auto key : row.path) path += "." + std::string(key);
    const auto plain = plain_sql_json(find_stored_member(row.text, row.path));
    EXPECT_EQ(plain, row.plain) << row.text;
    // SQLite is asked only when the scan answered; a nullopt row checks only that the scan
    // declined.
    if (plain) {
      EXPECT_EQ(*plain, sqlite_member(row.text, path)) << row.text;
    }
  }
}

TEST(StoredMember, OnePassFindsSeveralMembersAsSqliteDoes) {
  // The key order here fixes the order of each row's expected array and of found.
  constexpr std::array<std::string_view, 3> kKeys{"plate", "brand", "model"};
  const std::pair<const char*, std::array<std::optional<std::string_view>, 3>> cases[] = {
      {R"({"model":"Uno","plate":"ABC1D23","brand":"Fiat","plate":"X"})", {R"("ABC1D23")", R"("Fiat")", R"("Uno")"}},
      {R"({"plate":"P","label":{"brand":"inner"}})", {R"("P")", "null", "null"}},
      {R"({ "label" : 1 , "model" : "M2" , "plate" : null })", {"null", "null", R"("M2")"}},
      {R"({})", {"null", "null", "null"}},
      {R"({"plate":"P","brand":"B" "model":"M"})", {R"("P")", R"("B")", std::nullopt}},  // not JSON past B
      {R"("text")", {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& [text, expected] : cases) {
    std::array<StoredMember, 3> found;
    // A single pass fills one StoredMember per key, in kKeys order.
    find_stored_members(text, kKeys, found);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      const auto plain = plain_sql_json(found[i]);
      EXPECT_EQ(plain, expected[i]) << text << " " << kKeys[i];
      // The row with a missing comma is not JSON past B, so SQLite is not asked about it. The
      // "text" row has no answers and never reaches SQLite.
      if (plain && expected[i] && std::string_view(text).find("\"model\":\"M\"") == std::string_view::npos) {
        EXPECT_EQ(*plain, sqlite_member(text, "$." + std::string(kKeys[i]))) << text;
      }
    }
  }
}

TEST(StoredMember, TextsQuotedAloneHaveNothingToEscape) {
  // Apostrophes, slashes and multibyte text need no escape, while a quote, a backslash, a newline
  // and a control byte each do.
  EXPECT_TRUE(quotes_alone("Ana Lúcia, it's 'fine' / ok"));
  for (const char* text : {"a\"b", "a\\b", "a\nb", "\x1f"}) EXPECT_FALSE(quotes_alone(text)) << text;
}

}  // namespace
}  // namespace velno::json
