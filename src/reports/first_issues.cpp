// The revisions' first issue events kept with the connection (see first_issues.hpp).
#include "reports/first_issues.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/expected.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "inventory/stock_sums.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

// The instant text's length in a key; the sequence's digits follow it.
constexpr std::size_t kInstantLength = 24;

// Only the event log is read: writes to other tables leave the keys true.
const std::array<std::string, 1> kTablesRead{"estimate_events"};

struct KeptFirstIssues {
  KeptFromTables state;
  std::unordered_map<std::string, std::string, inventory::TextHash, std::equal_to<>> key_by_revision;
  // (key, revision) of every entry above, ascending; views into the map's nodes, which stay put
  std::vector<std::pair<std::string_view, std::string_view>> revisions_by_key;
};

constexpr db::KeptSlot<KeptFirstIssues> kKeptFirstIssues{"velno.reports.first_issues"};

// Every well-formed issue event's key, in one pass over the log; each revision keeps its least.
constexpr auto kIssueKeys =
    "SELECT revision_id,strftime('%Y-%m-%dT%H:%M:%fZ',created_at)||printf('%020d',sequence) FROM estimate_events "
    "WHERE action='issued' AND julianday(created_at) IS NOT NULL AND length(created_at)>=20 AND "
    "substr(created_at,11,1)='T' AND (substr(created_at,-1)='Z' OR (substr(created_at,-6,1) IN('+','-') AND "
    "substr(created_at,-3,1)=':'))";

void first_issue(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* kept = static_cast<const KeptFirstIssues*>(sqlite3_user_data(context));
  const auto id = prepared_id_argument(context, arguments, kept->state.prepared_changes);
  if (!id) return;
  const auto found = kept->key_by_revision.find(*id);
  if (found == kept->key_by_revision.end()) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_text(context, found->second.data(), static_cast<int>(found->second.size()), SQLITE_TRANSIENT);
}

std::string_view text_argument(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

// The keys are ascending, so their instant texts are too: the revisions of [lower, upper) are one
// run of them.
void first_issue_revisions(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* kept = static_cast<const KeptFirstIssues*>(sqlite3_user_data(context));
  if (!prepared_id_argument(context, arguments, kept->state.prepared_changes)) return;
  const auto lower = text_argument(arguments[0]);
  const auto upper = text_argument(arguments[1]);
  const auto instant = [](const std::pair<std::string_view, std::string_view>& entry) {
    return entry.first.substr(0, kInstantLength);
  };
  auto at = std::ranges::lower_bound(kept->revisions_by_key, lower, {}, instant);
  std::string array = "[";
  for (; at != kept->revisions_by_key.end() && instant(*at) < upper; ++at) {
    if (array.size() > 1) array += ',';
    array += '"';
    array += at->second;  // ids are UUID texts: nothing to escape
    array += '"';
  }
  array += ']';
  sqlite3_result_text(context, array.data(), static_cast<int>(array.size()), SQLITE_TRANSIENT);
}

// Reads every key again into `kept`; on a failure `kept` holds what it held.
std::expected<void, std::string> read_first_issues(sqlite3* db, KeptFirstIssues& kept) {
  decltype(KeptFirstIssues::key_by_revision) key_by_revision;
  auto rows = TRY(db::Statement::prepare(db, kIssueKeys));
  while (TRY(rows.step())) {
    const auto key = rows.text_view(1);
    const auto [at, added] = key_by_revision.try_emplace(std::string(rows.text_view(0)), key);
    if (!added && key < at->second) at->second = key;
  }
  kept.key_by_revision = std::move(key_by_revision);
  kept.revisions_by_key.clear();
  kept.revisions_by_key.reserve(kept.key_by_revision.size());
  for (const auto& [revision, key] : kept.key_by_revision) kept.revisions_by_key.emplace_back(key, revision);
  std::ranges::sort(kept.revisions_by_key);
  return {};
}

}  // namespace

std::expected<void, std::string> prepare_first_issues(sqlite3* db) {
  auto* kept = TRY(db::kept_with_connection(db, kKeptFirstIssues));
  return prepare_kept_from_tables(
      db, kept->state, kTablesRead,
      [&]() -> std::expected<void, std::string> {
        constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
        int rc = sqlite3_create_function_v2(db, "velno_first_issue", 1, kFlags, kept, first_issue, nullptr, nullptr,
                                            nullptr);
        if (rc == SQLITE_OK) {
          rc = sqlite3_create_function_v2(db, "velno_first_issue_revisions", 2, kFlags, kept, first_issue_revisions,
                                          nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
        return {};
      },
      [&] { return read_first_issues(db, *kept); });
}

}  // namespace velno::reports
