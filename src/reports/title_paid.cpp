// The titles' paid amounts kept with the connection (see title_paid.hpp).
#include "reports/title_paid.hpp"

#include <string_view>
#include <unordered_map>

#include "common/expected.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"

namespace velno::reports {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct TitlePaid {
  db::Generation generation;  // when the sums were read; never equal to a real one when not kept
  bool registered = false;    // velno_title_paid exists on the connection
  std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>> paid;  // by title id
};

constexpr db::KeptSlot<TitlePaid> kTitlePaid{"velno.reports.title_paid"};
constexpr auto kNotPrepared = "velno_title_paid: the paid sums were not prepared for this statement";

// The paid amount of the title id given, as COALESCE((SELECT sum(amount_cents) FROM
// finance_entries WHERE title_id=?),0) answers it: 0 without entries, SQLite's own "integer
// overflow" when the sum leaves 64 bits.
void velno_title_paid(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* kept = static_cast<const TitlePaid*>(sqlite3_user_data(context));
  if (kept->generation.changes != sqlite3_total_changes64(sqlite3_context_db_handle(context))) {
    sqlite3_result_error(context, kNotPrepared, -1);
    return;
  }
  if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
    sqlite3_result_int64(context, 0);
    return;
  }
  const std::string_view id(reinterpret_cast<const char*>(sqlite3_value_text(arguments[0])),
                            static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])));
  const auto found = kept->paid.find(id);
  sqlite3_result_int64(context, found == kept->paid.end() ? 0 : found->second);
}

// Every title's sum, or SQLite's overflow error as the correlated sum would raise it.
std::expected<decltype(TitlePaid::paid), std::string> sum_everything(sqlite3* db) {
  decltype(TitlePaid::paid) paid;
  bool overflow = false;
  auto rows = TRY(db::Statement::prepare(
      db, "SELECT title_id,amount_cents FROM finance_entries NOT INDEXED WHERE title_id IS NOT NULL AND amount_cents "
          "IS NOT NULL"));
  while (TRY(rows.step())) {
    const auto id = rows.text_view(0);
    auto found = paid.find(id);
    if (found == paid.end()) found = paid.emplace(std::string(id), 0).first;
    overflow = overflow || __builtin_add_overflow(found->second, rows.integer(1), &found->second);
  }
  if (overflow) return std::unexpected(db::db_error_message(db::other_error("integer overflow")));
  return paid;
}

}  // namespace

std::expected<void, std::string> prepare_title_paid(sqlite3* db) {
  const bool writing = db::in_write_transaction(db);
  const auto now = TRY(db::current_generation(db));
  auto* kept = TRY(db::kept_with_connection(db, kTitlePaid));
  if (!kept->registered) {
    const int rc = sqlite3_create_function_v2(db, "velno_title_paid", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, kept,
                                              velno_title_paid, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
    kept->registered = true;
  }
  if (!writing && kept->generation == now) return {};
  kept->paid = TRY(sum_everything(db));
  // Sums read inside a writing transaction serve its statements and are read again after it.
  kept->generation = writing ? db::Generation{.data_version = -1, .changes = now.changes} : now;
  return {};
}

}  // namespace velno::reports
