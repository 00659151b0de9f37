// The revisions' latest approval decisions kept with the connection (see latest_approvals.hpp).
#include "reports/latest_approvals.hpp"

#include <array>
#include <optional>
#include <utility>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

struct Decision {
  std::string recorded_at;
  std::string id;
};

// Only the decisions are read: writes to other tables leave the map true.
const std::array<std::string, 1> kApprovalTablesRead{"estimate_decisions"};

struct KeptLatestApprovals {
  KeptFromTables state;
  TextTable<std::optional<Decision>> latest_by_revision;  // held for every revision added
};

constexpr db::KeptSlot<KeptLatestApprovals> kKeptLatestApprovals{"velno.reports.latest_approvals"};

constexpr auto kApprovals = "SELECT revision_id,recorded_at,id FROM estimate_decisions WHERE action='approved'";

// Whether `a` ranks before `b`: texts compared bytewise, as SQLite's BINARY collation orders them.
bool ranks_before(const Decision& a, const Decision& b) {
  return a.recorded_at != b.recorded_at ? a.recorded_at > b.recorded_at : a.id < b.id;
}

void latest_approval(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* kept = static_cast<const KeptLatestApprovals*>(sqlite3_user_data(context));
  const auto id = prepared_id_argument(context, arguments, kept->state.prepared_changes);
  if (!id) return;
  const auto* found = kept->latest_by_revision.find(*id);
  if (!found) {
    sqlite3_result_null(context);
    return;
  }
  const auto& decision = (*found)->id;
  sqlite3_result_text(context, decision.data(), static_cast<int>(decision.size()), SQLITE_TRANSIENT);
}

// Reads every approval again into `kept`; on a failure `kept` holds what it held.
std::expected<void, std::string> read_latest_approvals(sqlite3* db, KeptLatestApprovals& kept) {
  decltype(KeptLatestApprovals::latest_by_revision) latest_by_revision;
  auto rows = TRY(db::Statement::prepare(db, kApprovals));
  while (TRY(rows.step())) {
    auto& latest = latest_by_revision[rows.text_view(0)];
    const Decision decision{std::string(rows.text_view(1)), std::string(rows.text_view(2))};
    if (!latest || ranks_before(decision, *latest)) latest = decision;
  }
  kept.latest_by_revision = std::move(latest_by_revision);
  return {};
}

}  // namespace

std::expected<void, std::string> prepare_latest_approvals(sqlite3* db) {
  auto* kept = TRY(db::kept_with_connection(db, kKeptLatestApprovals));
  return prepare_kept_from_tables(
      db, kept->state, kApprovalTablesRead,
      [&]() -> std::expected<void, std::string> {
        const int rc = sqlite3_create_function_v2(db, "velno_latest_approval", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                  kept, latest_approval, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
        return {};
      },
      [&] { return read_latest_approvals(db, *kept); });
}

}  // namespace velno::reports
