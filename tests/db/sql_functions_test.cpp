// Connection functions through a real connection: search folding with LIKE … ESCAPE '\',
// the 128-bit sum and the JSON form of 128-bit totals.
#include "db/sql_functions.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "db/db_error.hpp"

namespace velno::db {
namespace {

// Each test gets its own private in-memory database with the velno functions registered, so
// nothing carries over between tests.
class SqlFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ":memory:" opens a database that belongs to this one connection and starts empty every time.
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_extended_result_codes(db_, 1);
    // If registration fails, the ASSERT stops SetUp and the test body is skipped. Otherwise every
    // velno_ call would only come back in the "error: " form.
    ASSERT_TRUE(register_sql_functions(db_).has_value());
  }
  // sqlite3_close_v2 puts off the real close while any statement is still unfinalized.
  void TearDown() override { sqlite3_close_v2(db_); }

  // First column of the single row of `sql` with text parameters bound in order, or the
  // engine's error message prefixed by "error: ".
  std::string scalar(const std::string& sql, const std::vector<std::string>& parameters = {}) {
    // Parameters are bound as text from index 1 (hence i + 1), and SQLITE_TRANSIENT makes SQLite
    // copy them. Only the first row is read. A statement that yields no row also comes back in the
    // "error: " form, and a SQL NULL reads as the text "NULL".
    sqlite3_stmt* statement = nullptr;
    // Preparation is where an unknown function or bad SQL is reported.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      return std::string("error: ") + sqlite3_errmsg(db_);
    for (std::size_t i = 0; i < parameters.size(); ++i)
      sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].data(),
                        static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
    std::string result;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      // sqlite3_column_text turns numbers into text, so a true LIKE reads as "1".
      result = text ? reinterpret_cast<const char*>(text) : "NULL";
    } else {
      result = std::string("error: ") + sqlite3_errmsg(db_);
    }
    // Reached on both the row path and the error path, so the statement is always released.
    sqlite3_finalize(statement);
    return result;
  }

  // The haystack is folded inside SQL by velno_search, and the search goes through like_pattern.
  // ESCAPE '\' matches the backslashes like_pattern adds, for example "50%" becomes "%50\%%". The
  // "joão" case finding "JOÃO DA SILVA" shows that the pattern side is folded as well.
  bool matches(const std::string& haystack, const std::string& search) {
    return scalar("SELECT velno_search(?1) LIKE ?2 ESCAPE '\\'", {haystack, like_pattern(search)}) == "1";
  }

  // Owned by the fixture: opened in SetUp and closed in TearDown.
  sqlite3* db_ = nullptr;
};

TEST_F(SqlFunctionsTest, FoldsCanonicallyWithoutMarksInLowerCase) {
  struct Case {
    std::string text, folded;
  };
  // Canonical decomposition, then removal of marks, then lower case. Compatibility forms such as
  // the ligature and the superscript survive unchanged.
  const Case cases[] = {
      {"Ação", "acao"},
      {"ÁGUA", "agua"},
      {"Orçamento Nº 12", "orcamento nº 12"},  // º is a letter, not a mark
      {"dois  espaços ", "dois  espacos "},    // blanks kept as they are
      {"ﬁat x²", "ﬁat x²"},                    // no compatibility decomposition
      {"e\u0301\u20dd", "e"},                  // Mn and Me marks dropped
      {"İSTANBUL", "istanbul"},                // dotted capital I loses its dot
      {"STRASSE ẞ", "strasse ß"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The C++ folding and the SQL function must agree on every case.
    EXPECT_EQ(normalize_search_text(c.text), c.folded) << c.text;
    EXPECT_EQ(scalar("SELECT velno_search(?1)", {c.text}), c.folded) << c.text;
  }
}

// Texts below U+0100 fold by a table; any other character sends the whole text through the full
// folding, so a Latin-1 text followed by one such character shows both give the same.
TEST_F(SqlFunctionsTest, LatinTextsFoldAsTheFullFoldingDoes) {
  // Holds code points 1 to 255 in UTF-8. The text passes only if the table path matches the full
  // path for each of them.
  std::string every;
  for (char32_t c = 1; c < 256; ++c) append_utf8(every, c);
  // Appending U+0100 forces the full folding. Because folding works per character, the prefix must
  // then fold exactly as the table folded it alone.
  const std::string full_path_mark = "\u0100";  // folds to "a"
  EXPECT_EQ(normalize_search_text(every + full_path_mark), normalize_search_text(every) + "a");
  // A fixed seed produces the same 200 texts on every run, so any failure can be reproduced.
  std::uint32_t seed = 7;
  for (int n = 0; n < 200; ++n) {
    std::string text;
    // The length is read before the inner loop changes the seed, giving 0 to 39 characters. The
    // first text has 7 characters, since 7 % 40 = 7.
    for (int length = static_cast<int>(seed % 40); length > 0; --length) {
      // A linear congruential step that wraps modulo 2^32 through unsigned overflow.
      seed = seed * 1664525u + 1013904223u;
      // The top 8 bits give code points 0 to 255, so 0 can appear here, unlike in `every`.
      append_utf8(text, static_cast<char32_t>(seed >> 24));
    }
    EXPECT_EQ(normalize_search_text(text + full_path_mark), normalize_search_text(text) + "a") << text;
  }
  // Ñ and ÿ lose their marks. ß, æ, ø, µ and ª have no canonical decomposition, so they only
  // change case or stay as they are.
  EXPECT_EQ(normalize_search_text("PEÇA Ñ ß Æ Ø ÿ µ ª"), "peca n ß æ ø y µ ª");
}

TEST_F(SqlFunctionsTest, LikePatternsEscapeAndMatchFolded) {
  // The literal % is escaped, and the term is wrapped in % on both sides to match a substring.
  EXPECT_EQ(like_pattern("50%"), "%50\\%%");
  EXPECT_EQ(like_pattern(" \u3000a_b\\ "), "%a\\_b\\\\%");
  // A search of only blanks becomes "%%", which matches any text. The empty and U+00A0 cases below
  // rely on this.
  EXPECT_EQ(like_pattern("   "), "%%");
  struct Case {
    std::string haystack, search;
    bool matched;
  };
  // "Lote 500" fails because the escaped % is literal. "C:oficina" fails because the backslash
  // must be present.
  const Case cases[] = {
      {"Desconto de 50% na peça", "50%", true},
      {"Lote 500", "50%", false},
      {"a_b", "a_b", true},
      {"axb", "a_b", false},
      {"C:\\oficina", "c:\\OFI", true},
      {"C:oficina", "c:\\ofi", false},
      {"Serviço de PINTURA", "  servico de pintura ", true},
      {"JOÃO DA SILVA", "joão", true},
      {"Maria", "", true},
      {"Maria", "\u00a0", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matches(c.haystack, c.search), c.matched) << c.haystack << " / " << c.search;
}

TEST_F(SqlFunctionsTest, SearchRefusesNonTextAndIllFormedUtf8) {
  for (const char* sql : {"SELECT velno_search(NULL)", "SELECT velno_search(1)", "SELECT velno_search(2.5)",
                          "SELECT velno_search(x'41')", "SELECT velno_search(CAST(x'41ff' AS TEXT))",
                          "SELECT velno_search(CAST(x'eda080' AS TEXT))"}) {
    // rfind with position 0 tests only for the "error: " prefix. NULL, integer, real, blob and
    // ill-formed UTF-8 text must all raise an error.
    EXPECT_EQ(scalar(sql).rfind("error: ", 0), 0u) << sql;
  }
  // Empty text is accepted and folds to "". Only NULL is refused.
  EXPECT_EQ(scalar("SELECT velno_search(COALESCE(NULL,''))"), "");
}

TEST_F(SqlFunctionsTest, Sum128) {
  struct Case {
    std::string values;  // a VALUES list, or "" for no rows
    std::string total;
  };
  // An empty set gives "0" rather than NULL, and NULL values are skipped. 9007199254740991 + 1 is
  // 9007199254740992 exactly, and 2 × 9223372036854775807 + 2 = 18446744073709551616, which is
  // 2^64.
  const Case cases[] = {
      {"", "0"},
      {"(NULL),(NULL)", "0"},
      {"(9000000000000),(-9000000000000)", "0"},
      {"(9007199254740991),(NULL),(1)", "9007199254740992"},
      {"(-9007199254740991),(-1)", "-9007199254740992"},
      // Beyond 64 bits, where SQLite's own sum fails with "integer overflow".
      {"(9223372036854775807),(9223372036854775807),(2)", "18446744073709551616"},
      {"(-9223372036854775808),(-9223372036854775808)", "-18446744073709551616"},
  };
  for (const auto& c : cases) {
    // A VALUES list cannot be empty, so WHERE 0 on a one-row subquery supplies zero rows.
    const std::string sql = c.values.empty() ? "SELECT velno_sum128(v) FROM (SELECT 1 AS v) WHERE 0"
                                             : "SELECT velno_sum128(column1) FROM (VALUES " + c.values + ")";
    EXPECT_EQ(scalar(sql), c.total) << c.values;
  }
  // Even a small total comes back as text, so callers always read a string.
  EXPECT_EQ(scalar("SELECT typeof(velno_sum128(column1)) FROM (VALUES (1))"), "text");
  // Sums per group; a group of only NULLs answers "0".
  EXPECT_EQ(
      scalar("WITH r(k,v) AS (VALUES ('a',1),('a',2),('b',NULL),('c',-5)) "
             "SELECT group_concat(t, ',') FROM (SELECT velno_sum128(v) AS t FROM r GROUP BY k ORDER BY k)"),
      "3,0,-5");
}

// The first row (1) is accepted. The error comes at sqlite3_step, when the bad row reaches the
// function, not at prepare. The text '7' is refused even though it reads as a number.
TEST_F(SqlFunctionsTest, Sum128RefusesRealTextAndBlob) {
  for (const char* value : {"2.5", "'7'", "x'01'"}) {
    const std::string sql = std::string("SELECT velno_sum128(column1) FROM (VALUES (1),(") + value + "))";
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    const int rc = sqlite3_step(statement);
    EXPECT_EQ(rc, SQLITE_ERROR) << value;
    ::testing::internal::CaptureStderr();
    // The user sees only the general failure sentence, while the engine's detail goes to stderr.
    // Capture has to start before sqlite_error for that output to be seen.
    EXPECT_EQ(db_error_message(sqlite_error(db_, rc)), kGeneralDbFailure);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Falha SQLite: velno_sum128 expects integer arguments\n");
    // The statement is finalized after the message is read from db_.
    sqlite3_finalize(statement);
  }
}

// Values within ±(2^53 − 1) stay JSON numbers, and anything beyond becomes a decimal string. For
// example, limit + 1 = 9007199254740992 is a string.
TEST(Int128Json, NumbersWithinDoublePrecisionOtherwiseText) {
  const Int128 limit = (Int128{1} << 53) - 1;
  EXPECT_EQ(i128_to_json(limit), nlohmann::json(9007199254740991));
  EXPECT_EQ(i128_to_json(-limit), nlohmann::json(-9007199254740991));
  EXPECT_EQ(i128_to_json(limit + 1), nlohmann::json("9007199254740992"));
  EXPECT_EQ(i128_to_json(-limit - 1), nlohmann::json("-9007199254740992"));
  EXPECT_EQ(i128_to_json(0), nlohmann::json(0));
  // This builds 2^127 − 1 as (2^126 − 1) × 2 + 1, which avoids shifting into the sign bit.
  const Int128 max = (((Int128{1} << 126) - 1) << 1) + 1;
  EXPECT_EQ(i128_to_string(max), "170141183460469231731687303715884105727");
  // The minimum value, whose negation does not fit, still converts.
  EXPECT_EQ(i128_to_string(-max - 1), "-170141183460469231731687303715884105728");
}

// Only int64 values outside ±(2^53 − 1) become strings. "small", "real" and the existing string
// stay as they are, "huge" stays a number because it is beyond int64, and "missing" and the
// unlisted "other" are ignored. nlohmann::json dumps its keys in sorted order.
TEST(Int128Json, FieldsAreReplacedOnlyWhenInt64Integers) {
  auto object = nlohmann::json::parse(
      R"({"small":12,"big":9007199254740992,"negative":-9007199254740993,"real":2.5,"text":"9007199254740992",)"
      R"("huge":18446744073709551615,"edge":9223372036854775807,"other":9007199254740992})");
  i128_fields_to_json(object, {"small", "big", "negative", "real", "text", "huge", "edge", "missing"});
  EXPECT_EQ(
      object.dump(),
      R"({"big":"9007199254740992","edge":"9223372036854775807","huge":18446744073709551615,)"
      R"("negative":"-9007199254740993","other":9007199254740992,"real":2.5,"small":12,"text":"9007199254740992"})");
  // ordered_json keeps insertion order, which shows that a field is replaced in place without
  // moving its key.
  auto ordered = nlohmann::ordered_json::parse(R"({"z":9007199254740992,"a":1})");
  i128_fields_to_json(ordered, {"z", "a"});
  EXPECT_EQ(ordered.dump(), R"({"z":"9007199254740992","a":1})");
}

}  // namespace
}  // namespace velno::db
