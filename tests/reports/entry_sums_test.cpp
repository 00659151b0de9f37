// The finance entries' sums and the titles' creators kept with the connection: a titles report
// and the dashboard's balances follow a payment and a title made through the finance command and
// ones written by another connection; the kept figures equal fresh sums after appends, writes
// read inside a transaction, a rollback and rows removed around the schema's guards; the
// estimate counts are kept across writes to other tables only; the values kept once final equal
// fresh reads after every kind of write; and a
// statement that reads the kept sums after a write without preparing them again fails rather
// than answering stale figures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../finance/finance_world.hpp"
#include "kept_sums_support.hpp"
#include "reports/final_values.hpp"
#include "reports/csv_export.hpp"
#include "reports/entry_sums.hpp"
#include "reports/first_issues.hpp"
#include "reports/shared_counts.hpp"
#include "reports/title_creators.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

class EntrySums : public FinanceWorld {
 protected:
  // The title's paid and remaining cells in a current titles report, and the dashboard's open
  // receivable balance and accounts' balance.
  std::string figures() {
    const auto [row, dashboard] =
        current_report_and_dashboard([&](std::string_view c, std::string a) { return call(c, std::move(a)); }, "titles");
    return row.value("paid_cents", "") + "/" + row.value("remaining_cents", "") + "/" +
           dashboard["money"].value("receivable_cents", "") + "/" + dashboard["money"].value("balance_cents", "");
  }

  // Every title's paid sum and creator and every account's balance as the kept functions answer
  // them inside whatever transaction `db` holds, then as fresh sums over the tables.
  static std::pair<std::string, std::string> kept_and_fresh(sqlite3* db) {
    EXPECT_TRUE(reports::prepare_entry_sums(db));
    EXPECT_TRUE(reports::prepare_title_creators(db, true));
    const auto text = [&](const char* sql) {
      sqlite3_stmt* statement = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      std::string answer = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)
                               ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                               : sqlite3_errmsg(db);
      sqlite3_finalize(statement);
      return answer;
    };
    return {text("SELECT group_concat(x,' ') FROM (SELECT id||'='||velno_title_paid(id)||'/'||"
                 "coalesce(velno_title_creator_name(id),'-') AS x FROM finance_titles UNION ALL SELECT "
                 "id||'='||velno_account_balance(id) FROM finance_accounts ORDER BY 1)"),
            text("SELECT group_concat(x,' ') FROM (SELECT id||'='||(SELECT coalesce(sum(amount_cents),0) FROM "
                 "finance_entries WHERE title_id=t.id)||'/'||coalesce((SELECT employee_name FROM finance_events "
                 "WHERE entity_id=t.id AND action IN('title_create','order_charge') ORDER BY sequence LIMIT 1),'-') "
                 "AS x FROM finance_titles t UNION ALL SELECT id||'='||(SELECT coalesce(sum(signed_cents),0) FROM "
                 "finance_entries WHERE account_id=a.id) FROM finance_accounts a ORDER BY 1)")};
  }
  void expect_kept_equal_fresh(const std::string& when) {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    const auto [kept, fresh] = kept_and_fresh(guard->connection());
    EXPECT_EQ(kept, fresh) << when;
  }
  // An estimate count as kept with `db` inside whatever transaction it holds, and as the plain
  // statement `plain` counts it there.
  using Count = std::expected<std::int64_t, std::string> (*)(sqlite3*);
  static std::pair<std::int64_t, std::int64_t> kept_and_plain(sqlite3* db, Count count, const char* plain) {
    const auto kept = count(db);
    EXPECT_TRUE(kept);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, plain, -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const auto counted = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return {kept.value_or(-1), counted};
  }
  void expect_plain(Count count, const char* plain, std::int64_t expected, const std::string& when) {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    const auto [kept, counted] = kept_and_plain(guard->connection(), count, plain);
    EXPECT_EQ(kept, counted) << when;
    EXPECT_EQ(kept, expected) << when;
  }
  // Runs `sql` on this connection in a transaction, checks the count there, and rolls it back.
  void expect_plain_then_roll_back(Count count, const char* plain, const std::string& sql, std::int64_t expected) {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    sqlite3* db = guard->connection();
    ASSERT_EQ(sqlite3_exec(db, ("BEGIN IMMEDIATE;" + sql).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const auto [kept, counted] = kept_and_plain(db, count, plain);
    EXPECT_EQ(kept, counted) << "inside the writing transaction";
    EXPECT_EQ(kept, expected) << "inside the writing transaction";
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // A payment of `title` from `account` and the title `new_title` made by Bruno Lima, written in
  // SQL as the rows `suffix`.
  static std::string payment_and_title_sql(const std::string& title, const std::string& account, int cents,
                                           const std::string& suffix) {
    const auto amount = std::to_string(cents);
    return "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
           "VALUES('ev-" + suffix + "','rq-" + suffix + "','{}','" + title + "','payment','{}','" + kEmployee +
           "','Ana Souza'),('evt-" + suffix + "','rqt-" + suffix + "','{}','t-" + suffix + "','title_create','{}','" +
           kArchivedEmployee + "','Bruno Lima');INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,"
           "amount_cents,entry_date,notes,event_id) VALUES('en-" + suffix + "','" + account + "','" + title +
           "','payment'," + amount + "," + amount + ",'2026-01-01','Escrita em SQL','ev-" + suffix + "');"
           "INSERT INTO finance_titles(id,number,direction,description,amount_cents,due_date,party_kind,party_name) "
           "VALUES('t-" + suffix + "',(SELECT max(number)+1 FROM finance_titles),'payable','Aluguel',500,"
           "'2031-01-01','other','Locador');";
  }
};

TEST_F(EntrySums, FiguresFollowEveryWriteOnAnyConnection) {
  const auto account = open_account("Caixa", 0, true);
  const auto title = create_title("receivable", 10000);
  EXPECT_EQ(figures(), "0/10000/10000/0");

  applied(pay(title, account, 2500));
  EXPECT_EQ(figures(), "2500/7500/7500/2500");

  // Another connection repeats that payment.
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3",
                             "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,"
                             "employee_name) SELECT 'again-'||id,'again-'||request_id,command,entity_id,action,detail,"
                             "employee_id,employee_name FROM finance_events WHERE action='payment';"
                             "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,"
                             "entry_date,notes,event_id) SELECT 'again-'||id,account_id,title_id,kind,signed_cents,"
                             "amount_cents,entry_date,notes,'again-'||event_id FROM finance_entries WHERE "
                             "kind='payment'");
  EXPECT_EQ(figures(), "5000/5000/5000/5000");
}

// Whatever happens to the entries and events between reads, the kept figures equal fresh sums.
TEST_F(EntrySums, KeptFiguresFollowEveryChange) {
  const auto account = open_account("Caixa", 0, true);
  const auto other_account = open_account("Banco", 5000);
  const auto title = create_title("receivable", 100000);
  create_title("payable", 4000);
  applied(pay(title, account, 2500));
  expect_kept_equal_fresh("first read");
  expect_kept_equal_fresh("second read, nothing changed");

  // Rows appended through the command and by another connection.
  applied(pay(title, other_account, 1000));
  create_title("receivable", 300);
  expect_kept_equal_fresh("after a payment and a title");
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3", payment_and_title_sql(title, account, 300, "other"));
  expect_kept_equal_fresh("after another connection's payment and title");

  // Rows written inside a transaction are counted in its own reads only, and their rowids are
  // then taken again by rows of the same ids and other figures.
  {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    sqlite3* db = guard->connection();
    ASSERT_EQ(sqlite3_exec(db, ("BEGIN IMMEDIATE;" + payment_and_title_sql(title, account, 700, "rolled")).c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    const auto [kept, fresh] = kept_and_fresh(db);
    EXPECT_EQ(kept, fresh) << "inside the writing transaction";
    EXPECT_NE(kept.find("t-rolled=0/Bruno Lima"), std::string::npos) << kept;
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  expect_kept_equal_fresh("after a rolled-back payment");
  exec("BEGIN IMMEDIATE;" + payment_and_title_sql(title, other_account, 40, "rolled") + "COMMIT");
  expect_kept_equal_fresh("after the rolled-back rowids were taken again");

  // Tables that did not only grow (possible only around the schema's guards) are read again:
  // the last row read removed, then replaced by a new row at its rowid, then rows before it.
  exec("DROP TRIGGER finance_entry_delete;DROP TRIGGER finance_event_delete");
  exec("DELETE FROM finance_entries WHERE rowid=(SELECT max(rowid) FROM finance_entries)");
  expect_kept_equal_fresh("after the last entry was removed");
  exec("DELETE FROM finance_entries WHERE rowid=(SELECT max(rowid) FROM finance_entries)");
  applied(pay(title, account, 50));
  expect_kept_equal_fresh("after the last entry was replaced at its rowid");
  exec("DELETE FROM finance_entries WHERE id='en-other'");
  exec("DELETE FROM finance_events WHERE id='evt-other'");
  expect_kept_equal_fresh("after a middle entry and a title's creation were removed");
}

// The estimate counts are kept while their tables stay as they were, and equal the counts read
// on a fresh connection after writes here, elsewhere, rolled back or by another connection.
TEST_F(EntrySums, KeptEstimateCountsFollowTheirTablesOnly) {
  const auto counts = [](sqlite3* db) {
    const auto undated = reports::count_undated_approvals(db);
    const auto untracked = reports::count_untracked_emissions(db);
    EXPECT_TRUE(undated && untracked);
    return std::to_string(undated.value_or(-1)) + "/" + std::to_string(untracked.value_or(-1));
  };
  const auto kept_counts = [&](const std::string& when) {
    std::string kept;
    {
      auto guard = db::lock_database(*database_);
      EXPECT_TRUE(guard);
      if (guard) kept = counts(guard->connection());
    }
    sqlite3* fresh = nullptr;
    EXPECT_EQ(sqlite3_open((folder_.path() / "vezivud.sqlite3").c_str(), &fresh), SQLITE_OK);
    EXPECT_EQ(kept, counts(fresh)) << when;
    sqlite3_close(fresh);
    return kept;
  };
  const auto first = add_approved_revision(1, 1, "100");  // approved without a decision, never issued
  EXPECT_EQ(kept_counts("first read"), "1/1");
  open_account("Caixa", 0);
  EXPECT_EQ(kept_counts("after a write to other tables"), "1/1");
  const auto second = add_approved_revision(2, 1, "200");
  EXPECT_EQ(kept_counts("after an approval"), "2/2");
  exec("INSERT INTO estimate_events(revision_id,action,detail) VALUES('" + first.revision_id + "','issued','{}')");
  EXPECT_EQ(kept_counts("after an issue event"), "2/1");
  exec("INSERT INTO estimate_decisions(id,revision_id,action,occurred_at,employee_id,employee_name,representative,"
       "channel) VALUES('decision-2','" + second.revision_id + "','approved','2026-03-02','" + kEmployee +
       "','Ana Souza','Cliente','phone')");
  EXPECT_EQ(kept_counts("after a dated decision"), "1/1");
  {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    sqlite3* db = guard->connection();
    ASSERT_EQ(sqlite3_exec(db,
                           ("BEGIN IMMEDIATE;INSERT INTO estimate_events(revision_id,action,detail) VALUES('" +
                            second.revision_id + "','issued','{}')")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(counts(db), "1/0") << "inside the writing transaction";
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  EXPECT_EQ(kept_counts("after a rolled-back issue event"), "1/1");
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3",
                             "INSERT INTO estimate_events(revision_id,action,detail) VALUES('" + second.revision_id +
                                 "','issued','{}')");
  EXPECT_EQ(kept_counts("after another connection's issue event"), "1/0");
}

// A revision's first issue key is kept across writes to other tables and follows every write
// to the event log: this connection's, one rolled back and another connection's.
TEST_F(EntrySums, KeptFirstIssuesFollowTheEventLog) {
  const auto key_of = [](sqlite3* db, const std::string& revision) {
    EXPECT_TRUE(reports::prepare_first_issues(db));
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT coalesce(velno_first_issue(?1),'-')", -1, &statement, nullptr), SQLITE_OK);
    sqlite3_bind_text(statement, 1, revision.c_str(), -1, SQLITE_TRANSIENT);
    std::string key = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)
                          ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                          : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return key;
  };
  const auto kept_key = [&](const std::string& revision, const std::string& when) {
    std::string kept;
    {
      auto guard = db::lock_database(*database_);
      EXPECT_TRUE(guard);
      if (guard) kept = key_of(guard->connection(), revision);
    }
    sqlite3* fresh = nullptr;
    EXPECT_EQ(sqlite3_open((folder_.path() / "vezivud.sqlite3").c_str(), &fresh), SQLITE_OK);
    EXPECT_EQ(kept, key_of(fresh, revision)) << when;
    sqlite3_close(fresh);
    return kept;
  };
  const auto revision = add_approved_revision(1, 1, "100").revision_id;
  EXPECT_EQ(kept_key(revision, "first read"), "-");
  open_account("Caixa", 0);
  EXPECT_EQ(kept_key(revision, "after a write to other tables"), "-");
  {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    sqlite3* db = guard->connection();
    ASSERT_EQ(sqlite3_exec(db,
                           ("BEGIN IMMEDIATE;INSERT INTO estimate_events(revision_id,action,detail) VALUES('" +
                            revision + "','issued','{}')")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_NE(key_of(db, revision), "-") << "inside the writing transaction";
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  EXPECT_EQ(kept_key(revision, "after a rolled-back issue event"), "-");
  exec("INSERT INTO estimate_events(revision_id,action,detail) VALUES('" + revision + "','issued','{}')");
  const auto issued = kept_key(revision, "after an issue event");
  EXPECT_NE(issued, "-");
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3",
                             "INSERT INTO estimate_events(revision_id,action,detail,created_at) VALUES('" + revision +
                                 "','issued','{}','2001-01-01T00:00:00.000Z')");
  const auto earlier = kept_key(revision, "after another connection's earlier issue event");
  EXPECT_LT(earlier, issued);
}

// The creator of the newest title, as the report names it.
TEST_F(EntrySums, TitleCreatorsFollowEveryWriteOnAnyConnection) {
  const auto creator = [&] {
    return current_report_and_dashboard([&](std::string_view c, std::string a) { return call(c, std::move(a)); },
                                        "titles")
        .row.value("employee_name", "");
  };
  create_title("receivable", 10000);
  EXPECT_EQ(creator(), "Ana Souza");
  exec_on_another_connection(
      folder_.path() / "vezivud.sqlite3",
      std::string("INSERT INTO finance_titles(id,number,direction,description,amount_cents,due_date,party_kind,"
                  "party_name) VALUES('later',99,'payable','Aluguel',500,'2031-01-01','other','Locador');"
                  "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
                  "VALUES('later-event','later-request','{}','later','title_create','{}','") +
          kArchivedEmployee + "','Bruno Lima')");
  EXPECT_EQ(creator(), "Bruno Lima");
}

// A CSV of the titles, first read on its connection, names each title's creator.
TEST_F(EntrySums, TitlesCsvNamesTheCreators) {
  create_title("receivable", 10000);
  auto guard = db::lock_database(*database_);
  ASSERT_TRUE(guard);
  reports::ReportRead request;
  request.kind = "titles";
  request.from = request.until = "2020-01-01";
  request.current = true;
  const auto csv = reports::build_report_csv(guard->connection(), request);
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_NE(std::string(csv->bytes.begin(), csv->bytes.end()).find("\"Ana Souza\""), std::string::npos);
}

// The values kept once final equal fresh reads, each read twice (kept the second time) after each
// kind of write: a revision's snapshot total, and whether an estimate has an approved revision
// and an order from one. The writes: a revision issued and an order made here, an issue and an
// approval with its order read inside a writing transaction that rolled back (and a draft changed
// after it), and another connection's commit that undid an approval and an order and changed a
// snapshot (as a restore may).
TEST_F(EntrySums, KeptFinalValuesEqualFreshReads) {
  const auto kept_and_fresh = [](sqlite3* db) {
    EXPECT_TRUE(reports::prepare_final_values(db));
    const auto text = [&](const std::string& total, const std::string& approved, const std::string& ordered) {
      const auto sql = "SELECT group_concat(x,' ') FROM (SELECT r.id||'='||quote(" + total + ") AS x FROM (SELECT * "
                       "FROM estimate_revisions ORDER BY id) r UNION ALL SELECT e.id||'='||(" + approved + ")||'/'||(" +
                       ordered + ") FROM estimates e ORDER BY 1)";
      sqlite3_stmt* statement = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      std::string answer = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)
                               ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                               : sqlite3_errmsg(db);
      sqlite3_finalize(statement);
      return answer;
    };
    const std::string approval =
        "EXISTS(SELECT 1 FROM estimate_revisions ar WHERE ar.estimate_id=e.id AND ar.status='approved')";
    const std::string order = "EXISTS(SELECT 1 FROM service_orders o JOIN estimate_revisions ar ON "
                              "ar.id=o.source_revision_id WHERE ar.estimate_id=e.id AND ar.status='approved')";
    const auto kept_once_true = [](const std::string& kind, const std::string& test) {
      return "CASE WHEN velno_" + kind + "_kept(e.id) THEN 1 ELSE velno_keep_" + kind + "(e.id,(" + test + ")) END";
    };
    const auto kept = [&] {
      return text(reports::kApprovedTotal, kept_once_true("estimate_approved", approval),
                  kept_once_true("estimate_ordered", order));
    };
    const auto first = kept();
    EXPECT_EQ(first, kept()) << "read again";
    return std::pair{first, text("json_extract(r.snapshot,'$.totals.total')", approval, order)};
  };
  const auto expect_kept_equal_fresh = [&](const std::string& when) {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    const auto [kept, fresh] = kept_and_fresh(guard->connection());
    EXPECT_EQ(kept, fresh) << when;
  };
  const auto order_sql = [&](int number, const Revision& revision) {
    return "INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,source_revision_id,"
           "source_snapshot,identity,status) VALUES('" + new_record_id() + "'," + std::to_string(number) + ",'" +
           new_record_id() + "','{}','" + kCustomer + "','" + kVehicle + "','" + revision.revision_id +
           "','{}','{}','open')";
  };
  const auto approved = add_approved_revision(1, 1, "100");
  add_approved_revision(2, 1, "\"texto\"");
  const auto estimate = new_record_id();
  exec("INSERT INTO estimates(id,number) VALUES('" + estimate + "',3)");
  const auto draft = new_record_id();
  const auto snapshot = [](const std::string& total) { return "'{\"totals\":{\"total\":" + total + "}}'"; };
  exec("INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,issue_date,valid_until,"
       "discount_kind,discount_value,snapshot) VALUES('" + draft + "','" + estimate + "',1,'" + kCustomer +
       "','" + kVehicle + "','2026-03-02','2026-03-17','fixed',0," + snapshot("200") + ")");
  expect_kept_equal_fresh("first read");
  {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    sqlite3* db = guard->connection();
    const auto writes = "BEGIN IMMEDIATE;UPDATE estimate_revisions SET status='issued' WHERE id='" + draft +
                        "';UPDATE estimate_revisions SET status='approved' WHERE id='" + draft + "';" +
                        order_sql(1, {estimate, draft});
    ASSERT_EQ(sqlite3_exec(db, writes.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const auto [kept, fresh] = kept_and_fresh(db);
    EXPECT_EQ(kept, fresh) << "inside the writing transaction";
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  exec("UPDATE estimate_revisions SET snapshot=" + snapshot("400") + " WHERE id='" + draft + "'");
  expect_kept_equal_fresh("after the rollback and a change to the draft");
  exec("UPDATE estimate_revisions SET status='issued' WHERE id='" + draft + "'");
  exec(order_sql(2, approved));
  expect_kept_equal_fresh("after an issue and an order");
  const auto undo = "DROP TRIGGER estimate_revision_immutable;DROP TRIGGER estimate_status_guard;DROP TRIGGER "
                    "service_order_no_delete;DELETE FROM service_orders;UPDATE estimate_revisions SET status='issued',"
                    "snapshot=" + snapshot("null") + " WHERE id='" + approved.revision_id + "'";
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3", undo);
  expect_kept_equal_fresh("after another connection's commit");
}

// The undated approvals, kept and read from the indexes, against the plain statement after
// every kind of write: an estimate's older approved revision dated and its latest not, a
// decision too short to date one, a later revision not approved, a refusal, then a dated
// decision written here, an approval rolled back and one committed by another connection.
TEST_F(EntrySums, UndatedApprovalsAreThePlainCountAfterEveryKindOfWrite) {
  constexpr auto kPlain =
      "SELECT count(*) FROM estimate_revisions r WHERE r.status='approved' AND NOT EXISTS(SELECT 1 FROM "
      "estimate_revisions n WHERE n.estimate_id=r.estimate_id AND n.status='approved' AND n.revision>r.revision) AND "
      "r.id NOT IN(SELECT revision_id FROM estimate_decisions WHERE action='approved' AND length(occurred_at)>=10)";
  const auto decide = [&](const std::string& revision, std::string_view action, std::string_view occurred) {
    return "INSERT INTO estimate_decisions(id,revision_id,action,occurred_at,employee_id,employee_name,representative,"
           "channel) VALUES('" + new_record_id() + "','" + revision + "','" + std::string(action) + "','" +
           std::string(occurred) + "','" + kEmployee + "','Ana Souza','Cliente','phone')";
  };
  const auto older = add_approved_revision(1, 1, "100");
  const auto latest = add_approved_revision(1, 2, "200");
  exec(decide(older.revision_id, "approved", "2026-03-02"));
  exec(decide(add_approved_revision(2, 1, "300").revision_id, "approved", "2026-03-02T10:00"));
  exec(decide(add_approved_revision(3, 1, "400").revision_id, "approved", "2026-03"));
  const auto only = add_approved_revision(4, 1, "500");
  const auto later = new_record_id();
  exec("INSERT INTO estimate_revisions(id,estimate_id,revision,status,customer_id,vehicle_id,issue_date,valid_until,"
       "discount_kind,discount_value,snapshot) VALUES('" + later + "','" + only.estimate_id + "',2,'issued','" +
       kCustomer + "','" + kVehicle + "','2026-03-02','2026-03-17','fixed',0,'{}')");
  exec(decide(add_approved_revision(5, 1, "600").revision_id, "refused", "2026-03-02"));

  const auto expect = [&](std::int64_t expected, const std::string& when) {
    expect_plain(reports::count_undated_approvals, kPlain, expected, when);
  };
  expect(4, "first read");
  expect(4, "read again, nothing changed");
  exec(decide(latest.revision_id, "approved", "2026-03-05"));
  expect(3, "after a decision dating the latest revision");
  expect_plain_then_roll_back(reports::count_undated_approvals, kPlain, decide(only.revision_id, "approved", "2026-03-06"), 2);
  expect(3, "after a rolled-back decision");
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3",
                             "UPDATE estimate_revisions SET status='approved' WHERE id='" + later + "';" +
                                 decide(later, "approved", "2026-03-07"));
  expect(2, "after another connection approved and dated the later revision");
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3", decide(latest.revision_id, "approved", "2026"));
  expect(2, "after another connection's short decision");
}

// The issued estimates without a well-formed issue event, kept and read from the revisions'
// indexes, against the plain statement: an estimate never issued, one issued at a malformed
// instant, one without a snapshot, one issued on its second revision only; then issue events
// written here, rolled back and committed by another connection.
TEST_F(EntrySums, UntrackedEmissionsAreThePlainCountAfterEveryKindOfWrite) {
  constexpr auto kPlain =
      "SELECT count(*) FROM estimates e WHERE EXISTS(SELECT 1 FROM estimate_revisions r WHERE r.estimate_id=e.id AND "
      "r.snapshot IS NOT NULL) AND NOT EXISTS(SELECT 1 FROM estimate_events ev JOIN estimate_revisions r ON "
      "r.id=ev.revision_id WHERE r.estimate_id=e.id AND ev.action='issued' AND julianday(ev.created_at) IS NOT NULL AND "
      "length(ev.created_at)>=20 AND substr(ev.created_at,11,1)='T' AND (substr(ev.created_at,-1)='Z' OR "
      "(substr(ev.created_at,-6,1) IN('+','-') AND substr(ev.created_at,-3,1)=':')))";
  const auto issue = [](const std::string& revision, std::string_view at = "") {
    return "INSERT INTO estimate_events(revision_id,action,detail" + std::string(at.empty() ? "" : ",created_at") +
           ") VALUES('" + revision + "','issued','{}'" + (at.empty() ? "" : ",'" + std::string(at) + "'") + ")";
  };
  const auto never = add_approved_revision(1, 1, "100");
  exec(issue(add_approved_revision(2, 1, "200").revision_id));
  const auto malformed = add_approved_revision(3, 1, "300");
  exec(issue(malformed.revision_id, "ontem"));
  exec("INSERT INTO estimates(id,number) VALUES('" + new_record_id() + "',4);INSERT INTO estimate_revisions(id,"
       "estimate_id,revision,status,customer_id,vehicle_id,issue_date,valid_until,discount_kind,discount_value) SELECT '" +
       new_record_id() + "',id,1,'draft','" + kCustomer + "','" + kVehicle + "','2026-03-02','2026-03-17','fixed',0 FROM "
       "estimates WHERE number=4");
  add_approved_revision(5, 1, "500");
  exec(issue(add_approved_revision(5, 2, "600").revision_id, "2026-03-02T09:00:00-03:00"));

  const auto expect = [&](std::int64_t expected, const std::string& when) {
    expect_plain(reports::count_untracked_emissions, kPlain, expected, when);
  };
  expect(2, "first read");
  expect(2, "read again, nothing changed");
  exec(issue(never.revision_id));
  expect(1, "after an issue event");
  expect_plain_then_roll_back(reports::count_untracked_emissions, kPlain, issue(malformed.revision_id), 0);
  expect(1, "after a rolled-back issue event");
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3", issue(malformed.revision_id, "2026-03-01T10:00:00.000Z"));
  expect(0, "after another connection's issue event");
}

TEST_F(EntrySums, AStatementAfterAWriteWithoutPreparingFails) {
  create_title("receivable", 10000);
  auto guard = db::lock_database(*database_);
  ASSERT_TRUE(guard);
  sqlite3* db = guard->connection();
  ASSERT_TRUE(reports::prepare_entry_sums(db));
  const auto paid = [&] {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT velno_title_paid(id),velno_account_balance(id) FROM finance_titles", -1, &statement, nullptr),
              SQLITE_OK);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc;
  };
  EXPECT_EQ(paid(), SQLITE_ROW);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE finance_titles SET notes='x'", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(paid(), SQLITE_ERROR);
  ASSERT_TRUE(reports::prepare_entry_sums(db));
  EXPECT_EQ(paid(), SQLITE_ROW);
}

}  // namespace
}  // namespace velno::test
