// The service-order finance view over fixture titles, links and payments: the billing state
// of an order, the titles and payments it lists (compared with the plain statements that gather
// them in one pass each), finance sources and the sources still waiting for a title.
#include "finance/order_finance_view.hpp"
#include "finance/title_sources.hpp"

#include "db/rows.hpp"
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// The statements as first written, each reading every title of the workshop.
constexpr auto kPlainTitles =
    "SELECT t.*,l.order_id,l.commercial_snapshot,COALESCE((SELECT sum(amount_cents) FROM finance_entries "
    "WHERE title_id=t.id),0) AS paid_cents FROM finance_titles t LEFT JOIN finance_order_links l ON l.title_id=t.id "
    "WHERE l.order_id=?1 OR (t.source_kind='estimate' AND t.source_id=(SELECT json_extract(source_snapshot,"
    "'$.estimate_id') FROM service_orders WHERE id=?1)) ORDER BY t.number";
// Payments come from titles linked to the order, and from estimate titles whose snapshot
// revision_id is the order's source revision. They are ordered by entry date, then insertion. The
// title statement instead matches estimate titles by the order's estimate id, so it can list
// another revision's title whose payments this one leaves out.
constexpr auto kPlainPayments =
    "SELECT e.id,e.title_id,e.kind,e.amount_cents,e.entry_date,e.created_at,e.notes,e.reverses_id,d.occurred_at,"
    "d.method,d.reference,ev.employee_name FROM finance_entries e JOIN finance_titles t ON t.id=e.title_id "
    "LEFT JOIN finance_order_links l ON l.title_id=t.id LEFT JOIN finance_payment_details d ON d.entry_id=e.id "
    "JOIN finance_events ev ON ev.id=e.event_id WHERE l.order_id=?1 OR (t.source_kind='estimate' AND "
    "json_extract(t.source_snapshot,'$.revision_id')=(SELECT source_revision_id FROM service_orders WHERE id=?1)) "
    "ORDER BY e.entry_date,e.rowid";

// Inserts finance rows directly with SQL rather than through finance commands. Every payment draws
// on the single cash account 'acc' created here.
class OrderFinanceView : public OrderCommands {
 protected:
  OrderFinanceView() {
    exec("INSERT INTO finance_accounts(id,name,kind) VALUES('acc','Caixa','cash')");
  }

  // Returns SQL text, not executed, for a fixture event named by id. It is meant to be
  // concatenated into the same transaction as the row whose event_id refers to it.
  std::string event(const std::string& id) {
    return "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) VALUES('" +
           id + "','req-" + id + "','{}','x','fixture','{}','" + ids::kEmployee + "','Ana Souza');";
  }
  // Each call takes a fresh request number so repeated order creations stay distinct. The order
  // points at the fixture revision and inspection.
  std::string revision_order() {
    auto input = create_input(next_request_++);
    input["source_revision_id"] = ids::kRevision;
    input["inspection_id"] = ids::kInspection;
    return answer("create_service_order", input)["id"];
  }
  // source_id holds the estimate id; the revision appears only inside source_snapshot. The view
  // statements match on both of these.
  void estimate_title(const std::string& id, int number, const char* revision, long long amount) {
    exec("INSERT INTO finance_titles(id,number,direction,description,amount_cents,due_date,party_kind,customer_id,"
         "party_name,source_kind,source_id,source_snapshot) VALUES('" + id + "'," + std::to_string(number) +
         ",'receivable','Orçamento'," + std::to_string(amount) + ",'2026-04-01','customer','" + ids::kCustomer +
         "','Maria','estimate','" + ids::kEstimate + "','{\"revision_id\":\"" + revision + "\"}')");
  }
  // Has no source columns, so it is reached only through a link.
  void manual_title(const std::string& id, int number, long long amount) {
    exec("INSERT INTO finance_titles(id,number,direction,description,amount_cents,due_date,party_kind,customer_id,"
         "party_name) VALUES('" + id + "'," + std::to_string(number) + ",'receivable','Serviços'," +
         std::to_string(amount) + ",'2026-04-01','customer','" + ids::kCustomer + "','Maria')");
  }
  // A null revision is written as SQL NULL. The snapshot's amount_cents serves as the reference
  // value for standalone orders.
  void link(const std::string& title, const std::string& order, const char* revision, long long amount) {
    const std::string snapshot = "{\"amount_cents\":" + std::to_string(amount) + ",\"order_id\":\"" + order +
                                 "\",\"authorization\":{\"representative\":\"Maria\"}}";
    exec("BEGIN;" + event("ev-link-" + title) +
         "INSERT INTO finance_order_links(title_id,order_id,revision_id,commercial_snapshot,event_id) VALUES('" + title +
         "','" + order + "'," + (revision ? "'" + std::string(revision) + "'" : "NULL") + ",'" + snapshot +
         "','ev-link-" + title + "');COMMIT;");
  }
  // A reversal stores the negated amount in both signed_cents and amount_cents and names the entry
  // it reverses. Each entry gets payment details at 10:00 -03:00 on its date, paid by pix.
  void pay(const std::string& id, const std::string& title, long long cents, const std::string& date,
           const std::string& reverses = "") {
    const bool reversal = !reverses.empty();
    const auto amount = std::to_string(reversal ? -cents : cents);
    exec("BEGIN;" + event("ev-" + id) +
         "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,entry_date,notes,reverses_id,"
         "event_id) VALUES('" + id + "','acc','" + title + "','" + (reversal ? "payment_reversal" : "payment") + "'," +
         amount + "," + amount + ",'" + date + "','Recebimento'," + (reversal ? "'" + reverses + "'" : "NULL") +
         ",'ev-" + id + "');INSERT INTO finance_payment_details(entry_id,occurred_at,method,reference) VALUES('" + id +
         "','" + date + "T10:00:00-03:00','pix','');COMMIT;");
  }
  // As the finance command does it: the cancellation with its event.
  void cancel_title(const std::string& id) {
    // The cancellation and its event are written in one transaction with a fixed timestamp.
    exec("BEGIN;" + event("ev-cancel-" + id) + "UPDATE finance_titles SET cancelled_at='2026-03-20T10:00:00.000Z' "
         "WHERE id='" + id + "';COMMIT;");
  }

  // The summary, after checking its titles and payments against the plain statements.
  json summary(const std::string& order) {
    // The lock is held for the whole function, so the summary and both plain statements read the
    // same state.
    auto guard = db::lock_database(*database_);
    const auto summary = finance::order_finance_summary(guard->connection(), order);
    if (!summary) {
      ADD_FAILURE() << summary.error();
      return nullptr;
    }
    // compatible is computed by the summary and has no column in the plain statement. It is
    // removed before the titles are compared row for row.
    auto titles = (*summary)["titles"];
    for (auto& title : titles) title.erase("compatible");
    EXPECT_EQ(titles, *db::query_rows_json(guard->connection(), kPlainTitles, order));
    EXPECT_EQ((*summary)["payments"], *db::query_rows_json(guard->connection(), kPlainPayments, order));
    return *summary;
  }
};

TEST_F(OrderFinanceView, WithoutTitlesAnOrderIsUnbilled) {
  // With no titles every amount is null and both lists are empty. An order from a revision still
  // reports the revision's 45000 as its reference.
  const auto standalone = summary(create_order()["id"]);
  EXPECT_EQ(standalone.dump(),
            R"({"amount_cents":null,"balance_cents":null,"cancelled_order_has_charge":false,"commercial_pending":false,)"
            R"("paid_cents":null,"payments":[],"reference_cents":null,"status":"unbilled","titles":[]})");
  EXPECT_EQ(summary(revision_order())["reference_cents"], 45000);
}

// Paid is 20000 + 5000 − 5000 = 20000 and the balance is 45000 − 20000 = 25000. After p4 adds
// 25000, the paid total reaches 45000 and the balance reaches 0.
TEST_F(OrderFinanceView, AnEstimateTitleOfTheRevisionChargesTheOrder) {
  const auto order = revision_order();
  estimate_title("t1", 1, ids::kRevision, 45000);
  pay("p1", "t1", 20000, "2026-03-05");
  pay("p2", "t1", 5000, "2026-03-04");
  pay("p3", "t1", 5000, "2026-03-06", "p2");
  auto partial = summary(order);
  EXPECT_EQ(partial["status"], "partial");
  EXPECT_EQ(partial["amount_cents"], 45000);
  EXPECT_EQ(partial["paid_cents"], 20000);
  EXPECT_EQ(partial["balance_cents"], 25000);
  EXPECT_EQ(partial["titles"][0]["compatible"], true);
  // The estimate title has no link row, so its order_id is null.
  EXPECT_EQ(partial["titles"][0]["order_id"], nullptr);
  ASSERT_EQ(partial["payments"].size(), 3u);
  EXPECT_EQ(partial["payments"][0]["id"], "p2");  // by entry date
  EXPECT_EQ(partial["payments"][0]["method"], "pix");
  // The reversal p3 is dated 03-06 and so comes last, with its negative amount.
  EXPECT_EQ(partial["payments"][2]["amount_cents"], -5000);
  EXPECT_EQ(partial["payments"][2]["employee_name"], "Ana Souza");
  pay("p4", "t1", 25000, "2026-03-07");
  const auto paid = summary(order);
  EXPECT_EQ(paid["status"], "paid");
  EXPECT_EQ(paid["balance_cents"], 0);
  // The order document carries the same section.
  EXPECT_EQ(answer("get_service_order", {{"id", order}})["finance"], paid);
}

// t1 of this revision is cancelled and t2 of another revision is active. t2 is listed second by
// number and marked incompatible. The amount is left null, while the reference stays at the
// revision's 45000.
TEST_F(OrderFinanceView, ATitleOfAnotherRevisionIsAConflictAndCancelledTitlesCancel) {
  const auto order = revision_order();
  estimate_title("t1", 1, ids::kRevision, 45000);
  cancel_title("t1");
  estimate_title("t2", 2, ids::kBareRevision, 100);
  pay("p1", "t2", 50, "2026-03-05");
  const auto conflict = summary(order);
  EXPECT_EQ(conflict["status"], "conflict");
  EXPECT_EQ(conflict["commercial_pending"], true);
  EXPECT_EQ(conflict["amount_cents"], nullptr);
  EXPECT_EQ(conflict["titles"][1]["compatible"], false);
  EXPECT_EQ(conflict["payments"], json::array());  // another revision's payments are not this order's
  EXPECT_EQ(conflict["reference_cents"], 45000);
}

// 1000 of 30000 is paid, so the order is partial. Its reference comes from the link snapshot's
// amount.
TEST_F(OrderFinanceView, AStandaloneOrderIsChargedThroughItsLink) {
  const std::string order = create_order()["id"];
  put_order_in(order, "open");
  manual_title("t1", 1, 30000);
  link("t1", order, nullptr, 30000);
  pay("p1", "t1", 1000, "2026-03-05");
  const auto open = summary(order);
  EXPECT_EQ(open["status"], "partial");
  EXPECT_EQ(open["reference_cents"], 30000);
  EXPECT_EQ(open["titles"][0]["order_id"], order);
  EXPECT_EQ(open["titles"][0]["compatible"], true);
  // The order is cancelled while its charge is still active, which raises the flag.
  exec("UPDATE service_orders SET status='cancelled' WHERE id='" + order + "'");
  EXPECT_EQ(summary(order)["cancelled_order_has_charge"], true);

  const std::string second = create_order(2)["id"];
  put_order_in(second, "open");
  manual_title("t2", 2, 700);
  link("t2", second, nullptr, 700);
  cancel_title("t2");
  manual_title("t3", 3, 900);
  link("t3", second, nullptr, 900);
  cancel_title("t3");
  // Both titles are cancelled, so the status is cancelled. The second order was never cancelled,
  // so the flag stays false.
  const auto cancelled = summary(second);
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(cancelled["reference_cents"], 900);  // the highest title's snapshot
  EXPECT_EQ(cancelled["cancelled_order_has_charge"], false);
}

TEST_F(OrderFinanceView, TheCancelledTitlesFollowEachCancellationAndRollback) {
  const auto order = revision_order();
  // A cancelled title of another revision and an active one of this revision are both listed.
  estimate_title("t2", 2, ids::kBareRevision, 100);
  cancel_title("t2");
  estimate_title("t1", 1, ids::kRevision, 45000);
  EXPECT_EQ(summary(order)["titles"].size(), 2u);
  cancel_title("t1");
  const auto both = summary(order);
  EXPECT_EQ(both["status"], "cancelled");
  ASSERT_EQ(both["titles"].size(), 2u);
  // A title cancelled and read inside a transaction that rolls back is active again.
  estimate_title("t3", 3, ids::kRevision, 45000);
  // The transaction is left open, and the summary on the same connection sees the uncommitted
  // cancellation.
  exec("BEGIN;" + event("ev-undone") + "UPDATE finance_titles SET cancelled_at='2026-03-21T10:00:00.000Z' WHERE id='t3'");
  EXPECT_EQ(summary(order)["status"], "cancelled");
  exec("ROLLBACK");
  const auto active = summary(order);
  EXPECT_EQ(active["status"], "open");
  EXPECT_EQ(active["titles"].size(), 3u);
}

TEST_F(OrderFinanceView, SourcesAndTheSourcesWaitingForATitle) {
  // Collects the revision ids of pending sources in the order the view returns them.
  const auto pending_revisions = [&] {
    auto guard = db::lock_database(*database_);
    const auto pending = finance::pending_finance_sources(guard->connection());
    EXPECT_TRUE(pending) << pending.error();
    std::vector<std::string> revisions;
    for (const auto& source : *pending) revisions.push_back(source["revision_id"]);
    return revisions;
  };
  // Newest first; an active estimate title serves every revision of its estimate.
  EXPECT_EQ(pending_revisions(), (std::vector<std::string>{ids::kBareRevision, ids::kRevision}));
  estimate_title("t1", 1, ids::kRevision, 45000);
  EXPECT_EQ(pending_revisions(), std::vector<std::string>{});
  // Cancelling the only title makes both revisions pending again.
  cancel_title("t1");
  EXPECT_EQ(pending_revisions().size(), 2u);

  auto guard = db::lock_database(*database_);
  sqlite3* db = guard->connection();
  // The description zero-pads the estimate number. source_id is the estimate and revision_id the
  // revision.
  const auto source = finance::order_finance_source(db, "estimate", ids::kRevision);
  ASSERT_TRUE(source) << source.error();
  EXPECT_EQ((*source)["description"], "Orçamento 000042 / revisão 1");
  EXPECT_EQ((*source)["reference_cents"], 45000);
  EXPECT_EQ((*source)["party_name"], "Maria (orçamento)");
  EXPECT_EQ((*source)["source_id"], ids::kEstimate);
  EXPECT_EQ((*source)["revision_id"], ids::kRevision);
  // A revision that exists but is not approved is refused. The manual kind is not a valid source
  // kind for this id.
  EXPECT_EQ(finance::order_finance_source(db, "estimate", ids::kIssuedRevision).error(),
            "Escolha revisão aprovada existente.");
  EXPECT_EQ(finance::order_finance_source(db, "manual", ids::kRevision).error(), "Origem financeira inválida.");
  // The id is checked before the kind, whatever the kind.
  for (const char* kind : {"estimate", "Estimate", "purchase_receipt", "manual"}) {
    EXPECT_EQ(finance::order_finance_source(db, kind, "x").error(), "Identificador inválido.") << kind;
  }
  // A well-formed id of a receipt that is absent yields not found.
  EXPECT_EQ(finance::order_finance_source(db, "purchase_receipt", numbered_id(1, 1)).error(),
            "Recebimento de compra não encontrado.");
}

// Each line costs net_milli × unit_cost_cents / 1000, rounded on its own. 1500 × 333 / 1000 =
// 499.5 becomes 500, while 1499 × 333 / 1000 ≈ 499.17 becomes 499. Signed digit strings are
// accepted: "+2000" × "10" gives 20.
TEST(ReceiptTotal, EachLineIsRoundedToCentsOnItsOwn) {
  EXPECT_EQ(finance::receipt_lines_total_cents(json::array()), 0);
  EXPECT_EQ(finance::receipt_lines_total_cents(json::parse(R"([{"net_milli":1500,"unit_cost_cents":333}])")), 500);
  EXPECT_EQ(finance::receipt_lines_total_cents(json::parse(
                R"([{"net_milli":1499,"unit_cost_cents":333},{"net_milli":0,"unit_cost_cents":999},)"
                R"({"net_milli":"+2000","unit_cost_cents":"10"}])")),
            499 + 0 + 20);
}

}  // namespace
}  // namespace velno::test
