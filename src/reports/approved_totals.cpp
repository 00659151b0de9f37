// The approved revisions' totals kept with the connection (see approved_totals.hpp).
#include "reports/approved_totals.hpp"

#include <memory>
#include <string_view>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"

namespace velno::reports {
namespace {

// Frees a value made by sqlite3_value_dup once the last shared_ptr to it goes, including when the
// table is cleared.
struct ValueFree {
  void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};

// Per-connection state, handed to the three functions as their user data; `registered` keeps them
// from being registered twice.
struct KeptApprovedTotals {
  std::int64_t data_version = -1;  // of the connection when the totals were kept
  bool registered = false;
  // by revision id; the totals exactly as the snapshot answered them (any type)
  TextTable<std::shared_ptr<sqlite3_value>> by_revision;
};

constexpr db::KeptSlot<KeptApprovedTotals> kKeptApprovedTotals{"velno.reports.approved_totals"};

// The kept total of the revision named by the first argument, null when none is kept.
const std::shared_ptr<sqlite3_value>* kept_total(sqlite3_context* context, sqlite3_value** arguments) {
  const auto* kept = static_cast<const KeptApprovedTotals*>(sqlite3_user_data(context));
  const auto* id = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  // A NULL revision id never matches a kept total.
  if (!id) return nullptr;
  return kept->by_revision.find(std::string_view(id, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
}

void total_kept(sqlite3_context* context, int, sqlite3_value** arguments) {
  sqlite3_result_int(context, kept_total(context, arguments) ? 1 : 0);
}

void approved_total(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* total = kept_total(context, arguments);
  // sqlite3_result_value copies the value, so the kept total stays owned by the table.
  if (total) {
    sqlite3_result_value(context, total->get());
  } else {
    sqlite3_result_null(context);
  }
}

void keep_approved_total(sqlite3_context* context, int, sqlite3_value** arguments) {
  auto* kept = static_cast<KeptApprovedTotals*>(sqlite3_user_data(context));
  const auto* id = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  const auto* status = reinterpret_cast<const char*>(sqlite3_value_text(arguments[1]));
  // Keeps only with a non-null id and status, a status other than draft, and no write transaction
  // open. For example, 'approved' read outside a write transaction is kept, while 'draft' is only
  // passed through.
  if (id && status && std::string_view(status) != "draft" &&
      !db::in_write_transaction(sqlite3_context_db_handle(context))) {
    // Argument values live only for this call, so the total is duplicated before it is kept; a
    // null result means out of memory.
    std::shared_ptr<sqlite3_value> total(sqlite3_value_dup(arguments[2]), ValueFree{});
    if (!total) {
      sqlite3_result_error_nomem(context);
      return;
    }
    // Replaces any total kept earlier for the same id.
    kept->by_revision[std::string_view(id, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])))] = total;
  }
  // Returns the third argument whether or not it was kept, so the CASE gives the same value either
  // way.
  sqlite3_result_value(context, arguments[2]);
}

}  // namespace

std::expected<void, std::string> prepare_approved_totals(sqlite3* db) {
  auto* kept = TRY(db::kept_with_connection(db, kKeptApprovedTotals));
  if (!kept->registered) {
    // SQLITE_DIRECTONLY lets the functions run only from top-level SQL, not from triggers or
    // views.
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    int rc = sqlite3_create_function_v2(db, "velno_approved_total_kept", 1, kFlags, kept, total_kept, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, "velno_approved_total", 1, kFlags, kept, approved_total, nullptr, nullptr,
                                      nullptr);
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, "velno_keep_approved_total", 3, kFlags, kept, keep_approved_total, nullptr,
                                      nullptr, nullptr);
    }
    // On failure `registered` stays false, so the next call tries all three registrations again.
    if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
    kept->registered = true;
  }
  const auto now = TRY(db::current_generation(db));
  // A changed data_version drops every total. For example, totals kept at version 5 are cleared
  // once another connection's commit makes it 6.
  if (kept->data_version != now.data_version) {
    kept->by_revision = {};
    kept->data_version = now.data_version;
  }
  return {};
}

}  // namespace velno::reports
