// Finance accounts, titles, events, transfers and the entry ledger (migration 11).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

// One ledger entry under the fixture's finance event "fev", dated 2026-03-02 unless told.
std::string entry(const std::string& id, const std::string& account, const std::string& kind,
                  long long signed_cents, const std::string& extra_columns = "",
                  const std::string& extra_values = "", const std::string& date = "2026-03-02") {
  // extra_columns and extra_values are spliced in after event_id, so each must begin with ", " or
  // be empty; for example, ", transfer_id" with ", 'tr1'" adds the transfer column.
  return "INSERT INTO finance_entries (id, account_id, kind, signed_cents, entry_date, notes, "
         "event_id" + extra_columns + ") VALUES ('" + id + "', '" + account + "', '" + kind +
         "', " + std::to_string(signed_cents) + ", '" + date + "', 'Lançamento', 'fev'" +
         extra_values + ")";
}

// A payment (or its reversal, with a negative amount) of `title` into `account`.
std::string payment(const std::string& id, const std::string& account, const std::string& title,
                    long long signed_cents, long long amount_cents,
                    const std::string& reverses = "", const std::string& date = "2026-03-02") {
  // A non-empty reverses selects the reversal kind and adds reverses_id; for example,
  // payment("r1", "a1", "rec1", -500, -500, "pm1") writes a payment_reversal of pm1.
  const bool reversal = !reverses.empty();
  return entry(id, account, reversal ? "payment_reversal" : "payment", signed_cents,
               std::string(", title_id, amount_cents") + (reversal ? ", reverses_id" : ""),
               ", '" + title + "', " + std::to_string(amount_cents) +
                   (reversal ? ", '" + reverses + "'" : ""),
               date);
}

// Accounts "a1" (opening 10000 on 2026-03-01) and "a2"; receivable "rec1" (5000, from c1) with
// a payment "pm1" of 2000 into a1; payable "pay1" (5000); transfer "tr1" of 3000 from a1 to a2
// with entries "d1" and "k1". Balances: a1 9000, a2 3000.
class FinanceSchema : public ::testing::Test {
 protected:
  // The event "fev" comes first because every entry names it, and each account exists before its
  // opening. The balances follow: a1 is 10000 + 2000 - 3000 = 9000, and a2 is 3000.
  explicit FinanceSchema(int version = 11) : db(version) {
    add_order_world(db);
    add_finance_event(db, "fev");
    add_account(db, "a1");
    add_account(db, "a2");
    add_opening(db, "a1", 10000);
    add_title(db, "rec1", 1, "receivable", 5000);
    add_title(db, "pay1", 2, "payable", 5000);
    db.exec(payment("pm1", "a1", "rec1", 2000, 2000));
    // The transfer row and its two entries are written in one transaction, with the row first;
    // TransfersAndTheirReversal shows that an entry written before its row is refused.
    db.exec("BEGIN; INSERT INTO finance_transfers (id, from_account_id, to_account_id, "
            "amount_cents, debit_entry_id, credit_entry_id, event_id) "
            "VALUES ('tr1', 'a1', 'a2', 3000, 'd1', 'k1', 'fev'); " +
            entry("d1", "a1", "transfer", -3000, ", transfer_id", ", 'tr1'") + "; " +
            entry("k1", "a2", "transfer", 3000, ", transfer_id", ", 'tr1'") + "; COMMIT;");
  }
  // coalesce turns the NULL sum of an account with no entries into 0.
  long long balance(const char* account) {
    return db.count(std::string("SELECT coalesce(sum(signed_cents), 0) FROM finance_entries "
                                "WHERE account_id = '") + account + "'");
  }
  SchemaDb db;
};

// The reversal "tr2" of tr1, written with its two entries in one transaction.
std::string reverse_tr1(const std::string& debit_reverses, const std::string& credit_reverses) {
  // The arguments name the original entry that each new entry reverses. d2 debits a2, so it pairs
  // with k1, which credited a2, and k2 pairs with d1; the swapped pair ("d1", "k1") is refused in
  // AbortCodes.
  return "BEGIN; INSERT INTO finance_transfers (id, from_account_id, to_account_id, amount_cents, "
         "debit_entry_id, credit_entry_id, reverses_id, event_id) "
         "VALUES ('tr2', 'a2', 'a1', 3000, 'd2', 'k2', 'tr1', 'fev'); " +
         entry("d2", "a2", "transfer_reversal", -3000, ", transfer_id, reverses_id",
               ", 'tr2', '" + debit_reverses + "'") + "; " +
         entry("k2", "a1", "transfer_reversal", 3000, ", transfer_id, reverses_id",
               ", 'tr2', '" + credit_reverses + "'") + "; COMMIT;";
}

TEST_F(FinanceSchema, AbortCodes) {
  // These two checks confirm the fixture balances before the refusals, so the final checks can
  // show that nothing changed.
  EXPECT_EQ(balance("a1"), 9000);
  EXPECT_EQ(balance("a2"), 3000);
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {entry("x1", "a1", "adjustment", -9001), "finance_account_balance_or_archived"},
      {payment("x2", "a1", "rec1", -1000, 1000), "finance_payment_exceeds_title_or_direction"},
      {payment("x3", "a1", "rec1", -2001, -2001, "pm1"), "finance_reversal_exceeds_original"},
      {entry("x4", "a1", "transfer", -100, ", transfer_id", ", 'nope'"),
       "finance_transfer_invalid_pair"},
      {reverse_tr1("d1", "k1"), "finance_transfer_reverse_invalid"},
      {"UPDATE finance_titles SET cancelled_at = '2026-03-03T10:00:00.000Z' WHERE id = 'rec1'",
       "finance_title_frozen_or_settled"},
      {"DELETE FROM finance_titles WHERE id = 'pay1'", "finance_no_delete"},
      {"DELETE FROM finance_accounts WHERE id = 'a2'", "finance_no_delete"},
      {"UPDATE finance_accounts SET archived_at = '2026-03-03T10:00:00.000Z' WHERE id = 'a2'",
       "finance_account_policy_or_balance"},
      {"UPDATE finance_entries SET notes = 'Outra' WHERE id = 'pm1'", "finance_history_immutable"},
      {"DELETE FROM finance_entries WHERE id = 'pm1'", "finance_history_immutable"},
      {"UPDATE finance_transfers SET amount_cents = 1 WHERE id = 'tr1'",
       "finance_history_immutable"},
      {"DELETE FROM finance_transfers", "finance_history_immutable"},
      {"UPDATE finance_events SET action = 'x'", "finance_history_immutable"},
      {"DELETE FROM finance_events", "finance_history_immutable"},
      {"INSERT INTO finance_titles (id, number, direction, description, amount_cents, due_date, "
       "party_kind, party_name, source_kind, source_id, source_snapshot) VALUES ('t9', 9, "
       "'payable', 'Compra', 100, '2026-03-31', 'other', 'Fornecedor', 'purchase_receipt', "
       "'nope', '{}')",
       "finance_title_origin_invalid"},
  };
  // The loop expects every case to abort and rolls back any transaction a case left open.
  for (const auto& c : cases) {
    EXPECT_ABORT(db, c.sql, c.code);
    // A refused statement inside BEGIN leaves its transaction open.
    if (sqlite3_get_autocommit(db.handle()) == 0) db.exec("ROLLBACK");
  }
  // The balance and the single transfer show that no refused statement, including the one inside
  // the transfer transaction, left a row behind.
  EXPECT_EQ(balance("a1"), 9000);
  EXPECT_EQ(db.count("SELECT count(*) FROM finance_transfers"), 1);
}

TEST_F(FinanceSchema, PaymentsSettleWithinTheTitle) {
  add_title(db, "rec2", 3, "receivable", 5000);
  // A receivable raises the account: the signed amount must equal the settled amount.
  EXPECT_ABORT(db, payment("p1", "a2", "rec2", -2000, 2000),
               "finance_payment_exceeds_title_or_direction");
  db.exec(payment("p1", "a2", "rec2", 2000, 2000));
  // rec2 has 5000 - 2000 = 3000 left, so 3001 is refused and exactly 3000 is accepted.
  EXPECT_ABORT(db, payment("p2", "a2", "rec2", 3001, 3001),
               "finance_payment_exceeds_title_or_direction");
  db.exec(payment("p2", "a2", "rec2", 3000, 3000));
  // A payable lowers the account.
  EXPECT_ABORT(db, payment("p3", "a2", "pay1", 1000, 1000),
               "finance_payment_exceeds_title_or_direction");
  db.exec(payment("p3", "a2", "pay1", -1000, 1000));
  // a2 started at 3000, gained 2000 and 3000 from rec2, and lost 1000 for pay1.
  EXPECT_EQ(balance("a2"), 3000 + 5000 - 1000);
  // Paying a payable beyond its amount from an account that cannot go negative is reported as
  // the title's problem, since that guard runs first.
  EXPECT_ABORT(db, payment("p4", "a2", "pay1", -8000, 8000),
               "finance_payment_exceeds_title_or_direction");
}

TEST_F(FinanceSchema, ReversalsStayWithinTheirPayment) {
  // After r1, 1500 of pm1 remains to reverse.
  db.exec(payment("r1", "a1", "rec1", -500, -500, "pm1"));
  // Larger than what is left: reported as the reversal's problem, not the title's.
  EXPECT_ABORT(db, payment("r2", "a1", "rec1", -1600, -1600, "pm1"),
               "finance_reversal_exceeds_original");
  // On another account than the payment's.
  EXPECT_ABORT(db, payment("r2", "a2", "rec1", -1500, -1500, "pm1"),
               "finance_reversal_exceeds_original");
  // This reversal brings the settled amount of rec1 back to 0.
  db.exec(payment("r2", "a1", "rec1", -1500, -1500, "pm1"));
  // Nothing is settled any more, so the title can be cancelled, and then never changes.
  db.exec("UPDATE finance_titles SET cancelled_at = '2026-03-03T10:00:00.000Z' WHERE id = 'rec1'");
  EXPECT_ABORT(db, "UPDATE finance_titles SET notes = 'x' WHERE id = 'rec1'",
               "finance_title_frozen_or_settled");
  // A payment into the cancelled title is refused under the payment code, not under the
  // frozen-title code.
  EXPECT_ABORT(db, payment("p9", "a1", "rec1", 100, 100),
               "finance_payment_exceeds_title_or_direction");
}

TEST_F(FinanceSchema, TitleChangesKeepIdentityAndSettlement) {
  // Each change below is refused: an amount below the 2000 already settled, and changes to the
  // party, the direction or the number.
  const struct {
    const char* sql;
  } refused[] = {
      {"UPDATE finance_titles SET amount_cents = 1999 WHERE id = 'rec1'"},
      {"UPDATE finance_titles SET party_name = 'Outro' WHERE id = 'rec1'"},
      {"UPDATE finance_titles SET direction = 'payable' WHERE id = 'rec1'"},
      {"UPDATE finance_titles SET number = 99 WHERE id = 'rec1'"},
  };
  for (const auto& r : refused) EXPECT_ABORT(db, r.sql, "finance_title_frozen_or_settled");
  // An amount equal to the settled 2000 is accepted, along with the other columns that may change.
  db.exec("UPDATE finance_titles SET amount_cents = 2000, description = 'Serviço', "
          "due_date = '2026-04-30', category = 'Serviços', version = 2 WHERE id = 'rec1'");
  // Table rules on the party and the dates.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO finance_titles (id, number, direction, description, amount_cents, "
                  "due_date, party_kind, party_name) VALUES ('t8', 8, 'receivable', 'x', 1, "
                  "'2026-03-31', 'customer', 'Sem cliente')",
                  SQLITE_CONSTRAINT_CHECK);
  // A due date without zero padding, such as '2026-3-31', is refused by a CHECK constraint.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO finance_titles (id, number, direction, description, amount_cents, "
                  "due_date, party_kind, party_name) VALUES ('t8', 8, 'payable', 'x', 1, "
                  "'2026-3-31', 'other', 'Parte')",
                  SQLITE_CONSTRAINT_CHECK);
}

TEST_F(FinanceSchema, TransfersAndTheirReversal) {
  // Entries must follow their transfer row, side by side.
  EXPECT_ABORT(db,
               "BEGIN; " + entry("d3", "a1", "transfer", -100, ", transfer_id", ", 'tr3'") +
                   "; INSERT INTO finance_transfers (id, from_account_id, to_account_id, "
                   "amount_cents, debit_entry_id, credit_entry_id, event_id) VALUES ('tr3', "
                   "'a1', 'a2', 100, 'd3', 'k3', 'fev'); COMMIT;",
               "finance_transfer_invalid_pair");
  // The refused statement leaves the BEGIN open, so it must be rolled back before the next write.
  db.exec("ROLLBACK");
  db.exec(reverse_tr1("k1", "d1"));
  // The reversal moves 3000 back, so a1 goes from 9000 to 12000 and a2 from 3000 to 0.
  EXPECT_EQ(balance("a1"), 12000);
  EXPECT_EQ(balance("a2"), 0);
  // A transfer is reversed once.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO finance_transfers (id, from_account_id, to_account_id, "
                  "amount_cents, debit_entry_id, credit_entry_id, reverses_id, event_id) "
                  "VALUES ('tr4', 'a2', 'a1', 3000, 'd4', 'k4', 'tr1', 'fev')",
                  SQLITE_CONSTRAINT_UNIQUE);
  // A transfer from an account to itself fails a CHECK constraint.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO finance_transfers (id, from_account_id, to_account_id, "
                  "amount_cents, debit_entry_id, credit_entry_id, event_id) "
                  "VALUES ('tr5', 'a1', 'a1', 1, 'd5', 'k5', 'fev')",
                  SQLITE_CONSTRAINT_CHECK);
}

TEST_F(FinanceSchema, AccountPolicy) {
  // a1 already has its opening entry, and a unique constraint allows only one per account.
  EXPECT_EXT_CODE(db, entry("o2", "a1", "opening", 1), SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EXT_CODE(db,
                  "INSERT INTO finance_accounts (id, name, kind) VALUES ('a9', 'CONTA A1', 'cash')",
                  SQLITE_CONSTRAINT_UNIQUE);
  // An empty account is archived, takes no entries, may be renamed and restored.
  add_account(db, "a3", true);
  db.exec("UPDATE finance_accounts SET archived_at = '2026-03-03T10:00:00.000Z' WHERE id = 'a3'");
  // An archived account refuses new entries even when they are positive.
  EXPECT_ABORT(db, entry("e3", "a3", "adjustment", 100), "finance_account_balance_or_archived");
  db.exec("UPDATE finance_accounts SET name = 'Caixa antigo' WHERE id = 'a3'");
  db.exec("UPDATE finance_accounts SET archived_at = NULL WHERE id = 'a3'");
  // Negative balances need the account's permission, which cannot be withdrawn while negative.
  db.exec(entry("e4", "a3", "adjustment", -100));
  EXPECT_ABORT(db, "UPDATE finance_accounts SET allow_negative = 0 WHERE id = 'a3'",
               "finance_account_policy_or_balance");
  // created_at is refused under the same policy code as allow_negative.
  EXPECT_ABORT(db, "UPDATE finance_accounts SET created_at = 'x' WHERE id = 'a3'",
               "finance_account_policy_or_balance");
  // An extremely large negative amount is refused even on an account that allows negative
  // balances.
  EXPECT_ABORT(db, entry("e5", "a3", "adjustment", -9000000000000),
               "finance_account_balance_or_archived");
}

TEST_F(FinanceSchema, TitlesFromEstimatesAndReceipts) {
  add_estimate(db, "est1", 1);
  add_revision(db, "rv1", "est1", 1, "c1", "v1");
  // rv1 is only issued here, so the first title from it is refused.
  issue_revision(db, "rv1");
  const auto estimate_title = [](const char* id, int number, const char* direction) {
    return std::string("INSERT INTO finance_titles (id, number, direction, description, "
                       "amount_cents, due_date, party_kind, customer_id, party_name, "
                       "source_kind, source_id, source_snapshot) VALUES ('") +
           id + "', " + std::to_string(number) + ", '" + direction +
           "', 'Orçamento', 5000, '2026-03-31', 'customer', 'c1', 'Cliente', 'estimate', "
           "'est1', '{\"revision_id\":\"rv1\"}')";
  };
  // Only an approved revision, as a receivable, is an origin.
  EXPECT_ABORT(db, estimate_title("t1", 11, "receivable"), "finance_title_origin_invalid");
  approve_revision(db, "rv1");
  // Even with rv1 approved, a payable title from it is refused.
  EXPECT_ABORT(db, estimate_title("t1", 11, "payable"), "finance_title_origin_invalid");
  db.exec(estimate_title("t1", 11, "receivable"));
  // One live title per origin; after cancelling it another may be written.
  EXPECT_EXT_CODE(db, estimate_title("t2", 12, "receivable"), SQLITE_CONSTRAINT_UNIQUE);
  db.exec("UPDATE finance_titles SET cancelled_at = '2026-03-03T10:00:00.000Z' WHERE id = 't1'");
  db.exec(estimate_title("t2", 12, "receivable"));

  // A purchase receipt is an origin of a payable to the purchase's supplier.
  db.exec("INSERT INTO suppliers (id, name) VALUES ('s1', 'Auto Peças Sul')");
  db.exec("INSERT INTO purchase_orders (id, number, supplier_id, supplier_name) "
          "VALUES ('po1', 1, 's1', 'Auto Peças Sul')");
  // run binds 'purchase_receive' as ?1, giving the inventory event that receipt titles use as
  // their source.
  run(db,
      "INSERT INTO inventory_events (id, request_id, command, entity_id, action, detail, "
      "employee_id, employee_name) VALUES ('iev1', 'req-iev1', '{}', 'po1', ?1, '{}', 'e1', "
      "'Ana Souza')",
      {"purchase_receive"});
  const auto receipt_title = [](const char* id, int number, const char* supplier) {
    return std::string("INSERT INTO finance_titles (id, number, direction, description, "
                       "amount_cents, due_date, party_kind, supplier_id, party_name, "
                       "source_kind, source_id, source_snapshot) VALUES ('") +
           id + "', " + std::to_string(number) + ", 'payable', 'Compra', 1500, '2026-03-31', "
           "'supplier', '" + supplier + "', 'Fornecedor', 'purchase_receipt', 'iev1', '{}')";
  };
  db.exec("INSERT INTO suppliers (id, name) VALUES ('s2', 'Outro fornecedor')");
  // s2 is not the supplier of po1, so the title is refused; the same title for s1 is accepted.
  EXPECT_ABORT(db, receipt_title("t3", 13, "s2"), "finance_title_origin_invalid");
  db.exec(receipt_title("t3", 13, "s1"));
}

}  // namespace
}  // namespace velno::test
