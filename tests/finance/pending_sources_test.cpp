// The sources waiting for a title, as the finance working set lists them, against the plain
// statements that find them (one approved revision or receipt at a time), byte for byte, as
// titles are created from them and cancelled, and inside a transaction that rolls back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/rows.hpp"
#include "db/statement.hpp"
#include "finance/finance_world.hpp"
#include "finance/order_finance_view.hpp"
#include "finance/title_sources.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// Approved revisions whose estimate has no uncancelled title: titles point at the estimate, not
// the revision, so one live title hides every revision of that estimate. Newest first by rowid.
constexpr auto kPlainRevisions =
    "SELECT r.id FROM estimate_revisions r WHERE r.status='approved' AND NOT EXISTS(SELECT 1 FROM finance_titles t "
    "WHERE t.source_kind='estimate' AND t.source_id=r.estimate_id AND t.source_kind<>'manual' AND t.cancelled_at IS "
    "NULL) ORDER BY r.rowid DESC";
// Purchase receipts, read from inventory events, without an uncancelled title pointing at the
// event; newest first by sequence.
constexpr auto kPlainReceipts =
    "SELECT e.id FROM inventory_events e WHERE e.action='purchase_receive' AND NOT EXISTS(SELECT 1 FROM finance_titles "
    "t WHERE t.source_kind='purchase_receipt' AND t.source_id=e.id AND t.source_kind<>'manual' AND t.cancelled_at IS "
    "NULL) ORDER BY e.sequence DESC";

class PendingSources : public FinanceWorld {
 protected:
  // Runs the function under test while holding the database lock; on error it records a failure
  // and returns an empty string, which cannot equal a JSON dump.
  std::string listed() {
    auto guard = db::lock_database(*database_);
    const auto sources = finance::pending_finance_sources(guard->connection());
    EXPECT_TRUE(sources) << sources.error();
    return sources ? sources->dump() : "";
  }
  // Builds the expected list: revisions first, then receipts, each resolved to its source object;
  // sources whose reference_cents is not a positive integer are dropped, such as the revision
  // approved at "0".
  std::string plain() {
    auto guard = db::lock_database(*database_);
    sqlite3* db = guard->connection();
    json sources = json::array();
    for (const auto& [sql, kind] : {std::pair{kPlainRevisions, "estimate"}, {kPlainReceipts, "purchase_receipt"}}) {
      const auto ids = db::query_rows_json(db, sql);
      EXPECT_TRUE(ids) << ids.error();
      for (const auto& id : ids.value_or(json::array())) {
        auto source = finance::order_finance_source(db, kind, id["id"].get<std::string>());
        EXPECT_TRUE(source) << source.error();
        if (source && (*source)["reference_cents"].is_number_integer() && (*source)["reference_cents"] > 0) {
          sources.push_back(std::move(*source));
        }
      }
    }
    return sources.dump();
  }
  // The estimate branch takes a revision id, while the stored title points at the estimate.
  // Direction and counterpart follow the kind: a receivable from a customer for an estimate, a
  // payable to a supplier for a receipt.
  std::string title_from(std::string_view kind, const std::string& source, std::int64_t amount) {
    const bool estimate = kind == "estimate";
    return applied(change("title_create", std::nullopt, std::nullopt,
                          json{{"direction", estimate ? "receivable" : "payable"},
                               {"description", "Origem"},
                               {"amount_cents", amount},
                               {"due_date", "2030-01-31"},
                               {"party_kind", estimate ? "customer" : "supplier"},
                               {"party_id", estimate ? kCustomer : kSupplier},
                               {"party_name", ""},
                               {"source_kind", kind},
                               {"source_id", source},
                               {"notes", ""}}
                              .dump()));
  }
};

TEST_F(PendingSources, ListedAsThePlainStatementsFindThem) {
  // Estimates with one or two approved revisions (one worth nothing), and receipts.
  const auto first = add_approved_revision(1, 1, "5000");
  const auto second = add_approved_revision(1, 2, "7000");
  const auto other = add_approved_revision(2, 1, "900");
  add_approved_revision(3, 1, "0");
  const auto receipt = add_receipt(7, {{1500, 333}, {2000, 1000}});
  add_receipt(8, {{1000, 250}});
  // Each step compares the listed sources with the plain ones, then lists again and expects the
  // same bytes, so a kept list must still follow every change made since.
  const auto same = [&](const char* step) {
    const auto answer = listed();
    EXPECT_EQ(answer, plain()) << step;
    EXPECT_EQ(listed(), answer) << step << " (kept)";
  };
  same("nothing titled");
  // Titles revision 2 of estimate 1, so revision 1 of the same estimate stops waiting too.
  const auto estimate_title = title_from("estimate", second.revision_id, 7000);
  same("an estimate titled: none of its revisions waits");
  title_from("purchase_receipt", receipt, 2500);
  same("a receipt titled");
  add_approved_revision(4, 1, "1234");
  same("a revision approved after the sources were kept");
  // Inside an open transaction on the same connection, the uncommitted cancellation must already
  // show in both lists, and the rollback must bring them back.
  exec("BEGIN");
  exec("UPDATE finance_titles SET cancelled_at='2030-01-01T00:00:00.000Z' WHERE id='" + estimate_title + "'");
  same("a cancellation not yet committed");
  exec("ROLLBACK");
  same("the cancellation rolled back");
  ASSERT_EQ(applied(change("title_cancel", estimate_title, version("finance_titles", estimate_title),
                           json{{"notes", "Lançado em duplicidade"}}.dump())),
            estimate_title);
  same("the estimate's title cancelled");
  title_from("estimate", other.revision_id, 900);
  same("another estimate titled");
  // With its estimate's title cancelled, the first revision waits again.
  EXPECT_NE(listed().find(first.revision_id), std::string::npos);
}

}  // namespace
}  // namespace velno::test
