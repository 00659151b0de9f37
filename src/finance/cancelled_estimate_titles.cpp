// The cancelled estimate titles kept with the connection (see cancelled_estimate_titles.hpp).
#include "finance/cancelled_estimate_titles.hpp"

#include <optional>
#include <string>
#include <unordered_map>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"

namespace velno::finance {
namespace {

using db::DbError;
using db::Statement;

struct LogHead {
  std::int64_t sequence = 0;
  std::string id;
  bool operator==(const LogHead&) const = default;
};

struct KeptTitles {
  std::optional<LogHead> head;  // none before the first gathering
  std::unordered_map<std::string, std::vector<std::int64_t>> by_estimate;
};

constexpr db::KeptSlot<KeptTitles> kKeptTitles{"velno.finance.cancelled_estimate_titles"};

std::expected<LogHead, DbError> log_head(sqlite3* db) {
  auto row = TRY(Statement::prepare(db, "SELECT sequence,id FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  if (!TRY(row.step())) return LogHead{};
  return LogHead{row.integer(0), row.text(1)};
}

// Estimate titles are receivables (the schema checks it at insert and freezes it), so the
// due-date index filters the cancelled ones before any row is read.
std::expected<KeptTitles, DbError> gather(sqlite3* db, LogHead head) {
  KeptTitles kept;
  kept.head = std::move(head);
  auto rows = TRY(Statement::prepare(db,
                                     "SELECT rowid,source_id FROM finance_titles INDEXED BY finance_titles_due "
                                     "WHERE direction='receivable' AND cancelled_at IS NOT NULL "
                                     "AND source_kind='estimate' ORDER BY rowid"));
  while (TRY(rows.step())) kept.by_estimate[rows.text(1)].push_back(rows.integer(0));
  return kept;
}

}  // namespace

std::expected<std::vector<std::int64_t>, DbError> cancelled_estimate_titles(sqlite3* db, std::string_view estimate_id) {
  auto head = TRY(log_head(db));
  auto* kept = TRY(db::kept_with_connection(db, kKeptTitles));
  if (kept->head != head) *kept = TRY(gather(db, std::move(head)));
  const auto found = kept->by_estimate.find(std::string(estimate_id));
  return found == kept->by_estimate.end() ? std::vector<std::int64_t>{} : found->second;
}

}  // namespace velno::finance
