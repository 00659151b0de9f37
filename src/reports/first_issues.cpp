// The revisions' first issue events kept with the connection (see first_issues.hpp).
#include "reports/first_issues.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

// The instant text's length in a key; the sequence's digits follow it.
constexpr std::size_t kInstantLength = 24;

// Only the event log is read: writes to other tables leave the keys true.
const std::array<std::string, 1> kTablesRead{"estimate_events"};

struct KeptFirstIssues {
  KeptFromTables state;
  TextTable<std::string> key_by_revision;
  // (key, revision) of every entry above, ascending; views into the table, which no longer grows
  std::vector<std::pair<std::string_view, std::string_view>> revisions_by_key;
};

constexpr db::KeptSlot<KeptFirstIssues> kKeptFirstIssues{"velno.reports.first_issues"};

// Every issue event, in one pass over the log; each revision keeps its least key.
constexpr auto kIssueEvents = "SELECT revision_id,created_at,sequence FROM estimate_events WHERE action='issued'";

// The key of an event whose instant is not in stored form, none when that instant is not well
// formed: the instant as UTC text in stored form, then the sequence in 20 digits.
constexpr auto kOtherIssueKey =
    "SELECT strftime('%Y-%m-%dT%H:%M:%fZ',?1)||printf('%020d',?2) WHERE julianday(?1) IS NOT NULL AND "
    "length(?1)>=20 AND substr(?1,11,1)='T' AND (substr(?1,-1)='Z' OR (substr(?1,-6,1) IN('+','-') AND "
    "substr(?1,-3,1)=':'))";

bool digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

int two_digits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// "YYYY-MM-DDTHH:MM:SS.sssZ" naming a real day and time: such an instant is well formed and the
// stored form of itself, so its key needs no date arithmetic (almost every event's instant).
bool in_stored_form(std::string_view instant) {
  if (instant.size() != kInstantLength || instant[10] != 'T' || instant[13] != ':' || instant[16] != ':' ||
      instant[19] != '.' || instant[23] != 'Z') {
    return false;
  }
  if (!digits(instant.substr(11, 2)) || !digits(instant.substr(14, 2)) || !digits(instant.substr(17, 2)) ||
      !digits(instant.substr(20, 3))) {
    return false;
  }
  return parse_civil_date(instant.substr(0, 10)) && two_digits(instant, 11) < 24 && two_digits(instant, 14) < 60 &&
         two_digits(instant, 17) < 60;
}

// The key of the event on `row` of kIssueEvents; none for an instant that is not well formed.
std::expected<std::optional<std::string>, std::string> issue_key(const db::Statement& row, db::Statement& other) {
  const auto instant = row.text_view(1);
  const auto sequence = row.integer(2);
  if (sequence >= 0 && in_stored_form(instant)) {
    std::string key(instant);
    const auto number = std::to_string(sequence);
    key.append(20 - number.size(), '0');
    key += number;
    return key;
  }
  other.reset();
  other.bind(1, instant);
  other.bind(2, sequence);
  if (!TRY(other.step())) return std::nullopt;
  return other.text(0);
}

void first_issue(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* kept = static_cast<const KeptFirstIssues*>(sqlite3_user_data(context));
  const auto id = prepared_id_argument(context, arguments, kept->state.prepared_changes);
  if (!id) return;
  const auto* key = kept->key_by_revision.find(*id);
  if (!key) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_text(context, key->data(), static_cast<int>(key->size()), SQLITE_TRANSIENT);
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
  auto rows = TRY(db::Statement::prepare(db, kIssueEvents));
  auto other = TRY(db::Statement::prepare(db, kOtherIssueKey));
  while (TRY(rows.step())) {
    auto key = TRY(issue_key(rows, other));
    if (!key) continue;
    auto& least = key_by_revision[rows.text_view(0)];
    if (least.empty() || *key < least) least = std::move(*key);
  }
  kept.key_by_revision = std::move(key_by_revision);
  kept.revisions_by_key.clear();
  kept.revisions_by_key.reserve(kept.key_by_revision.size());
  kept.key_by_revision.for_each(
      [&](std::string_view revision, const std::string& key) { kept.revisions_by_key.emplace_back(key, revision); });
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
