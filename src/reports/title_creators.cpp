// The titles' creators kept with the connection (see title_creators.hpp).
#include "reports/title_creators.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/expected.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "inventory/stock_sums.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

struct Creator {
  std::string employee_id;
  std::string employee_name;
};

struct KeptCreators {
  db::Generation generation;  // when they were read; never equal to a real one when not kept
  bool registered = false;    // the functions exist on the connection
  std::unordered_map<std::string, Creator, inventory::TextHash, std::equal_to<>> by_title;
};

constexpr db::KeptSlot<KeptCreators> kKeptCreators{"velno.reports.title_creators"};

template <std::string Creator::*member>
void creator_of(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* kept = static_cast<const KeptCreators*>(sqlite3_user_data(context));
  const auto id = prepared_id_argument(context, arguments, kept->generation.changes);
  if (!id) return;
  const auto found = kept->by_title.find(*id);
  if (found == kept->by_title.end()) {
    sqlite3_result_null(context);
    return;
  }
  const auto& text = found->second.*member;
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::expected<void, std::string> prepare_title_creators(sqlite3* db, bool read) {
  auto* kept = TRY(db::kept_with_connection(db, kKeptCreators));
  if (!kept->registered) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    int rc = sqlite3_create_function_v2(db, "velno_title_creator_id", 1, kFlags, kept,
                                        creator_of<&Creator::employee_id>, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, "velno_title_creator_name", 1, kFlags, kept,
                                      creator_of<&Creator::employee_name>, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
    kept->registered = true;
  }
  if (!read) return {};
  const bool writing = db::in_write_transaction(db);
  const auto now = TRY(db::current_generation(db));
  if (!writing && kept->generation == now) return {};
  decltype(KeptCreators::by_title) by_title;
  auto rows = TRY(db::Statement::prepare(db, "SELECT entity_id,employee_id,employee_name FROM finance_events WHERE "
                                             "action IN('title_create','order_charge') ORDER BY sequence"));
  while (TRY(rows.step())) {
    if (by_title.contains(rows.text_view(0))) continue;  // the first event names the creator
    by_title.emplace(std::string(rows.text_view(0)), Creator{std::string(rows.text_view(1)), std::string(rows.text_view(2))});
  }
  kept->by_title = std::move(by_title);
  // Creators read inside a writing transaction serve its statements and are read again after it.
  kept->generation = writing ? db::Generation{.data_version = -1, .changes = now.changes} : now;
  return {};
}

}  // namespace velno::reports
