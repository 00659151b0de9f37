// The titles' creators kept with the connection (see title_creators.hpp).
#include "reports/title_creators.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/growing_tables.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

struct Creator {
  std::string employee_id;
  std::string employee_name;
};

using CreatorsByTitle = std::unordered_map<std::string, Creator, TextHash, std::equal_to<>>;

// The first "title_create" or "order_charge" event of each title names its creator. Events are
// never updated or deleted (the schema aborts both) and take rising sequences, so a creator once
// found stays the first.
struct Creators {
  CreatorsByTitle by_title;

  void add_row(std::size_t, const db::Statement& row) {
    const auto action = row.text_view(1);
    if (action != "title_create" && action != "order_charge") return;
    if (by_title.contains(row.text_view(2))) return;
    by_title.emplace(std::string(row.text_view(2)), Creator{std::string(row.text_view(3)), std::string(row.text_view(4))});
  }
  void add_later(Creators&& later) {
    for (auto& [title, creator] : later.by_title) by_title.try_emplace(title, std::move(creator));
  }
};

constexpr db::GrowingTable kEvents[] = {
    {"SELECT sequence,action,entity_id,employee_id,employee_name FROM finance_events WHERE sequence>?1 ORDER BY "
     "sequence",
     "SELECT id FROM finance_events WHERE sequence=?1", "SELECT count(*) FROM finance_events"}};

constexpr db::KeptSlot<db::KeptGrowth<Creators>> kKeptCreators{"velno.reports.title_creators"};

struct PreparedCreators {
  std::optional<db::SeenSums<Creators>> creators;  // as the statements after the preparation see them
  std::int64_t changes = -1;                       // the connection's change counter then
  bool registered = false;                         // the functions exist on the connection
};

constexpr db::KeptSlot<PreparedCreators> kPreparedCreators{"velno.reports.title_creators.prepared"};

template <std::string Creator::*member>
void creator_of(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* prepared = static_cast<const PreparedCreators*>(sqlite3_user_data(context));
  const auto id = prepared_id_argument(context, arguments, prepared->changes);
  if (!id) return;
  for (const Creators* creators : {&prepared->creators->kept(), &prepared->creators->recent()}) {
    const auto found = creators->by_title.find(*id);
    if (found == creators->by_title.end()) continue;
    const auto& text = found->second.*member;
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return;
  }
  sqlite3_result_null(context);
}

}  // namespace

std::expected<void, std::string> prepare_title_creators(sqlite3* db, bool read) {
  auto* prepared = TRY(db::kept_with_connection(db, kPreparedCreators));
  if (!prepared->registered) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    int rc = sqlite3_create_function_v2(db, "velno_title_creator_id", 1, kFlags, prepared,
                                        creator_of<&Creator::employee_id>, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, "velno_title_creator_name", 1, kFlags, prepared,
                                      creator_of<&Creator::employee_name>, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
    prepared->registered = true;
  }
  if (!read) return {};
  prepared->changes = -1;  // refused until the creators below are in place
  prepared->creators.reset();
  prepared->creators.emplace(TRY(db::growing_sums(db, kKeptCreators, kEvents, db::in_write_transaction(db))));
  prepared->changes = sqlite3_total_changes64(db);
  return {};
}

}  // namespace velno::reports
