// Command body of `load_record_history` (see record_history.hpp).
#include "record_history/record_history.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "common/clock.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/db_error.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "record_history/history_page.hpp"
#include "record_history/history_sql.hpp"

namespace velno::record_history {
namespace {

using db::DbError;
using db::Statement;
using nlohmann::json;

// The offset cap also caps memory, because PageSelector holds up to offset+limit keys: at most
// 1,000,100 here.
constexpr std::uint64_t kMaxLimit = 100;
constexpr std::uint64_t kDefaultLimit = 50;
constexpr std::uint64_t kMaxOffset = 1000000;

bool valid_filters(const HistoryRead& input) {
  static constexpr std::array<std::string_view, 6> kKinds = {"",         "inspection",  "estimate",
                                                             "order",    "appointment", "finance"};
  const bool subject_ok = input.subject == "customer" || input.subject == "vehicle";
  bool kind_ok = false;
  // The kind must equal one entry exactly. The empty entry admits "" as the filter for all kinds.
  for (const auto kind : kKinds) kind_ok = kind_ok || input.kind == kind;
  // The subject and kind comparisons are exact and case-sensitive. A limit or offset above its cap
  // fails the whole request; it is not clamped.
  return subject_ok && kind_ok && input.limit <= kMaxLimit && input.offset <= kMaxOffset;
}

struct SubjectRow {
  std::string name;
  bool archived = false;
};

// The subject's row, or none when there is no such customer or vehicle.
std::expected<std::optional<SubjectRow>, DbError> read_subject(sqlite3* db, const SubjectSql& sql,
                                                               std::string_view id) {
  auto statement = TRY(Statement::prepare(db, sql.subject));
  statement.bind(1, id);
  // A first step with no row means the id names no customer or vehicle. The caller turns this into
  // kSubjectNotFound.
  if (!TRY(statement.step())) return std::nullopt;
  // A non-null archived_at is all that marks the subject as archived. The name is repaired to
  // valid UTF-8 before it goes into JSON.
  return SubjectRow{.name = replace_invalid_utf8(statement.text_view(0)), .archived = !statement.is_null(1)};
}

// Runs the key statement once: counts the matching rows and keeps the keys of the page.
std::expected<PageSelector, DbError> select_page(sqlite3* db, const SubjectSql& sql, const HistoryRead& input) {
  // With no limit given, the page size is 50. An offset of 10 then keeps rows 10 to 59.
  const std::uint64_t limit = input.limit == 0 ? kDefaultLimit : input.limit;
  PageSelector selector(input.offset, limit);
  auto keys = TRY(Statement::prepare(db, sql.keys));
  keys.bind(1, std::string_view(input.id));
  keys.bind(2, std::string_view(input.kind));
  while (TRY(keys.step())) selector.offer(keys.text_view(0), keys.text_view(1), keys.real(2));
  return selector;
}

// A row statement of one kind, prepared once per page.
struct RowStatement {
  std::string_view kind;
  Statement statement;
  std::vector<std::string> names;
};

// The full rows of the page's keys, in the keys' order, each read by its kind's statement.
std::expected<json, DbError> read_rows(sqlite3* db, const std::vector<HistoryKey>& page) {
  // Each kind's statement is prepared at most once per page, so there are at most five entries and
  // a linear search is enough.
  std::vector<RowStatement> statements;
  json rows = json::array();
  for (const auto& key : page) {
    auto found = std::find_if(statements.begin(), statements.end(),
                              [&](const RowStatement& entry) { return entry.kind == key.kind; });
    if (found == statements.end()) {
      const std::string_view sql = row_sql(key.kind);
      if (sql.empty()) return std::unexpected(db::other_error("unknown history kind " + key.kind));
      auto statement = TRY(Statement::prepare(db, sql));
      // Column names are read once per statement and reused for every row of that kind.
      auto names = db::column_names(statement.handle());
      statements.push_back({key.kind, std::move(statement), std::move(names)});
      found = std::prev(statements.end());
    }
    // Resetting before each bind lets a statement used for an earlier key run again. Resetting a
    // freshly prepared statement does nothing.
    found->statement.reset();
    found->statement.bind(1, std::string_view(key.id));
    auto row = TRY(db::row_to_json_object(found->names, found->statement.handle()));
    // A key whose row statement yields nothing fails the read. The page is never returned short.
    if (!row) return std::unexpected(db::other_error("history row vanished: " + key.id));
    rows.push_back(std::move(*row));
  }
  return rows;
}

// The answer, or none when the subject does not exist.
std::expected<std::optional<json>, DbError> read_history(sqlite3* db, const HistoryRead& input) {
  // valid_filters has already run, so any subject other than "customer" is "vehicle".
  const SubjectSql& sql = subject_sql(input.subject == "customer" ? Subject::customer : Subject::vehicle);
  // The subject, the key scan and the row reads share one read transaction, so the total and the
  // rows come from the same state of the database.
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  const auto subject = TRY(read_subject(db, sql, input.id));
  // A missing subject returns before the key statement runs.
  if (!subject) return std::nullopt;
  auto selector = TRY(select_page(db, sql, input));
  // take_page is called once, after the last offer, as PageSelector requires.
  json rows = TRY(read_rows(db, selector.take_page()));
  TRY(transaction.commit());
  return json{{"subject", input.subject},
              {"subject_id", input.id},
              {"name", subject->name},
              {"archived", subject->archived},
              {"rows", std::move(rows)},
              {"total", selector.total()},
              {"generated_at", generated_at_now()},
              {"basis", kHistoryBasis}};
}

}  // namespace

std::expected<json, std::string> load_record_history(const HistoryRead& input, sqlite3* db) {
  // The id is checked first, so an invalid id gets its own sentence even when the filters are also
  // invalid.
  TRY(parse_record_id(input.id));
  if (!valid_filters(input)) return std::unexpected(std::string(kInvalidHistoryFilters));
  auto answer = TRY(read_history(db, input));
  // A missing subject is the only case that reaches here, and it maps to kSubjectNotFound.
  if (!answer) return std::unexpected(std::string(kSubjectNotFound));
  return std::move(*answer);
}

}  // namespace velno::record_history
