// Report rows and summaries through `load_report` on small hand-made ledgers and stock: the cash
// and title sums, unit totals, money cells as exact texts, the row order, pages, the estimate
// counts and the filter options.
#include <gtest/gtest.h>

#include <map>

#include "db/rows.hpp"
#include "report_world.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

using Rows = ReportWorld;

// A March 2026 cash request; changes overwrite or add members as in the request tests' builder.
json cash_request(json changes = json::object()) {
  json r{{"kind", "cash"}, {"from", "2026-03-01"}, {"until", "2026-03-31"}};
  r.update(changes);
  return r;
}

// Worked through: e1 pays +10000 on receivable r1 and e2 pays −2500 on payable p1. Income adds
// settlements on receivable titles as signed (10000), expense negates those on payable ones
// (2500), and amount is the plain signed sum, 10000 − 2500 = 7500.
TEST_F(Rows, CashSeparatesSettlementsFromOtherMovements) {
  account("a1");
  title("r1", 1, "receivable", 10000, "2026-03-10");
  title("p1", 2, "payable", 2500, "2026-03-10");
  entry("e1", "a1", "payment", 10000, "2026-03-02", "r1");
  entry("e2", "a1", "payment", -2500, "2026-03-03", "p1");
  auto answer = ok("load_report", cash_request());
  EXPECT_EQ(answer["summary"]["income_cents"], "10000");
  EXPECT_EQ(answer["summary"]["expense_cents"], "2500");
  EXPECT_EQ(answer["summary"]["amount_cents"], "7500");
  EXPECT_EQ(answer["summary"]["unknown_amounts"], 0);
  // Openings and adjustments move the balance only; a reversal nets its payment.
  entry("e3", "a1", "adjustment", -5, "2026-03-04");
  // The reversal is linked to r1 and e1, so its −4000 counts against income, 10000 − 4000 = 6000;
  // e3's −5 has no title and so no direction, reaching only the amount: 10000 − 2500 − 5 − 4000 =
  // 3495.
  entry("e4", "a1", "payment_reversal", -4000, "2026-03-05", "r1", "e1");
  answer = ok("load_report", cash_request());
  EXPECT_EQ(answer["summary"]["income_cents"], "6000");
  EXPECT_EQ(answer["summary"]["expense_cents"], "2500");
  EXPECT_EQ(answer["summary"]["amount_cents"], "3495");
  EXPECT_EQ(answer["total"], 4);
  // Money cells reach the page as exact texts: the adjustment of −5 cents is "-5".
  const auto& rows = answer["rows"];
  ASSERT_EQ(rows.size(), 4u);
  // Rows come latest date first: e4 (03-05), e3 (03-04), e2, e1, so e3 sits at index 1.
  EXPECT_EQ(rows[1]["id"], "e3");
  EXPECT_EQ(rows[1]["signed_cents"], "-5");
  // e3 carries no title, so the title columns of its row are null.
  EXPECT_EQ(rows[1]["title_number"], nullptr);
  // Status payment drops the reversal and the adjustment, direction payable leaves e2 alone, and
  // its amount keeps the sign: −2500.
  EXPECT_EQ(ok("load_report", cash_request({{"status", "payment"}, {"direction", "payable"}}))["summary"]["amount_cents"],
            "-2500");
}

// Worked through: original adds titles not cancelled, 1000 + 300 + 700 = 2000; receivable adds
// remaining balances, r1 1000 − 400 = 600, r3 700 − 700 = 0, cancelled r2 counted as 0; payable is
// p1's unpaid 300; amount is 600 + 300 = 900.
TEST_F(Rows, TitlesSplitByDirectionAndLeaveCancelledOut) {
  account("a1");
  title("r1", 1, "receivable", 1000, "2026-03-10");
  title("r2", 2, "receivable", 5000, "2026-03-11");
  title("p1", 3, "payable", 300, "2026-03-12");
  title("r3", 4, "receivable", 700, "2026-03-01");
  entry("e1", "a1", "payment", 400, "2026-03-02", "r1");
  entry("e2", "a1", "payment", 700, "2026-03-02", "r3");
  // The cancellation is written straight into the table, so r2's 5000 must leave every sum while
  // the row itself stays listed.
  db_.exec("UPDATE finance_titles SET cancelled_at='2026-03-03T00:00:00.000Z' WHERE id='r2'");
  const auto answer = ok("load_report", {{"kind", "titles"}, {"from", "2026-03-01"}, {"until", "2026-03-31"}});
  const auto& s = answer["summary"];
  EXPECT_EQ(s["original_cents"], "2000");
  EXPECT_EQ(s["receivable_cents"], "600");
  EXPECT_EQ(s["payable_cents"], "300");
  EXPECT_EQ(s["amount_cents"], "900");
  std::map<std::string, std::pair<std::string, std::string>> situation;
  for (const auto& row : answer["rows"]) situation[row["id"]] = {row["status"], row["remaining_cents"]};
  EXPECT_EQ(situation["r2"], std::make_pair(std::string("cancelled"), std::string("0")));
  // The status tests cancelled first, then paid, then overdue, so a fully paid title can never
  // show as overdue.
  EXPECT_EQ(situation["r3"], std::make_pair(std::string("paid"), std::string("0")));  // paid although due before today
  EXPECT_EQ(situation["r1"].second, "600");
  // Row 0 is p1, whose due date 03-12 is the latest; a title with no order link and no source
  // description reads "Manual".
  EXPECT_EQ(answer["rows"][0]["employee_name"], "Ana Souza");
  EXPECT_EQ(answer["rows"][0]["source_description"], "Manual");
}

// Quantities are in thousandths: m2 and m3 leave liter at 2250 − 250 = 2000 and unit at 1500;
// unit_totals are ordered by unit text, so liter precedes unit.
TEST_F(Rows, MovementsTotalEachUnitApartInUnitOrder) {
  add_product(db_, "p-unit", "unit");
  add_product(db_, "p-liter", "liter");
  add_movement(db_, "m1", "p-unit", 1500);
  add_movement(db_, "m2", "p-liter", 2250);
  add_movement(db_, "m3", "p-liter", -250, "out");
  // The period is SQLite's local today, the day the movements above were added.
  const auto today = db_.scalar("SELECT date('now','localtime')");
  const auto answer = ok("load_report", {{"kind", "movements"}, {"from", today}, {"until", today}});
  EXPECT_EQ(answer["unit_totals"], json::parse(R"([{"unit":"liter","quantity_milli":"2000"},{"unit":"unit","quantity_milli":"1500"}])"));
  EXPECT_EQ(answer["total"], 3);
  for (const auto& row : answer["rows"]) EXPECT_TRUE(row["quantity_milli"].is_string());
  // Stock totals the physical balances by unit, whatever the period.
  const auto stock = ok("load_report", {{"kind", "stock"}, {"from", "2020-01-01"}, {"until", "2020-01-01"}});
  // Stock totals the current balances, which hold the same 2000 and 1500 the movements left.
  EXPECT_EQ(stock["unit_totals"], json::parse(R"([{"unit":"liter","quantity_milli":"2000"},{"unit":"unit","quantity_milli":"1500"}])"));
  EXPECT_EQ(stock["summary"]["amount_cents"], "0");
  // Stock has no amount, so both products count as unknown, and the sum over no known amount is
  // "0".
  EXPECT_EQ(stock["summary"]["unknown_amounts"], 2);
}

// Sixty adjustments, e00 to e29 on 03-05 and e30 to e59 on 03-06; newest first with ties by id
// descending gives e59 down to e30, then e29 down to e00.
TEST_F(Rows, RowsComeNewestFirstWithTiesByIdAndPagesKeepTheTotals) {
  account("a1");
  for (int i = 0; i < 60; ++i) {
    char id[8];
    // Two-digit padding makes the ids sort bytewise in numeric order; unpadded, e9 would sort
    // after e10.
    std::snprintf(id, sizeof id, "e%02d", i);
    entry(id, "a1", "adjustment", 100 + i, i < 30 ? "2026-03-05" : "2026-03-06");
  }
  const auto first = ok("load_report", cash_request());
  EXPECT_EQ(first["total"], 60);
  ASSERT_EQ(first["rows"].size(), 50u);  // limit 0 gives 50
  EXPECT_EQ(first["rows"][0]["id"], "e59");
  EXPECT_EQ(first["rows"][29]["id"], "e30");
  EXPECT_EQ(first["rows"][30]["id"], "e29");
  // Offset 55 counts from e59, so index 55 is e04 and the page holds e04, e03 and e02.
  const auto page = ok("load_report", cash_request({{"offset", 55}, {"limit", 3}}));
  ASSERT_EQ(page["rows"].size(), 3u);
  EXPECT_EQ(page["rows"][0]["id"], "e04");
  // An offset at the total gives no rows, yet total and summary still describe all 60 filtered
  // rows.
  const auto beyond = ok("load_report", cash_request({{"offset", 60}}));
  EXPECT_TRUE(beyond["rows"].empty());
  EXPECT_EQ(beyond["total"], 60);
  EXPECT_EQ(beyond["summary"], first["summary"]);
}

// Tasks carry no money column, so every row is unknown and the sum is "0"; the remaining members
// echo how the kind presents itself, with no money label and no conversion block.
TEST_F(Rows, KindsWithoutAmountCountEveryRowAsUnknownAndEchoTheirPresentation) {
  add_customer(db_, "c1");
  add_vehicle(db_, "v1", "c1", "ABC1D23");
  add_order(db_, "o1", 1, "c1", "v1");
  move_order(db_, "o1", {"open"});
  add_task(db_, "t1", "o1");
  const auto answer = ok("load_report", {{"kind", "tasks"}, {"from", "2016-01-01"}, {"until", "2026-12-31"}, {"current", true}});
  EXPECT_EQ(answer["total"], 1);
  EXPECT_EQ(answer["summary"]["amount_cents"], "0");
  EXPECT_EQ(answer["summary"]["unknown_amounts"], 1);
  EXPECT_EQ(answer["title"], "Tarefas e Produção");
  EXPECT_EQ(answer["employee_label"], "Responsável atual da tarefa");
  EXPECT_EQ(answer["money_label"], nullptr);
  EXPECT_EQ(answer["conversion"], nullptr);
  EXPECT_EQ(answer["undated_approved"], 0);
  EXPECT_EQ(answer["columns"][0], json({{"key", "order_number"}, {"label", "OS"}, {"format", "integer"}}));
  // Eight statuses for tasks; the count fails if the catalogue gains or loses one.
  EXPECT_EQ(answer["statuses"].size(), 8u);
  EXPECT_TRUE(answer["generated_at"].get<std::string>().ends_with("Z"));
  // A specialty the order's task does not carry matches nothing.
  EXPECT_EQ(ok("load_report", {{"kind", "orders"}, {"from", "2016-01-01"}, {"until", "2026-12-31"}, {"current", true},
                               {"specialty", "paint"}})["total"],
            0);
}

// Three estimates are issued and two approved, so approval is 2 × 10000 / 3 = 6666.67 basis
// points, truncated to 6666; none became an order, so order is 0.
TEST_F(Rows, ConversionCohortGivesTruncatedBasisPoints) {
  add_customer(db_, "c1");
  add_vehicle(db_, "v1", "c1", "ABC1D23");
  for (int n = 1; n <= 3; ++n) {
    const auto e = "est" + std::to_string(n), r = "rev" + std::to_string(n);
    add_estimate(db_, e, n);
    add_revision(db_, r, e, 1, "c1", "v1");
    add_estimate_item(db_, "item" + std::to_string(n), r, 0);
    issue_revision(db_, r);
    // Each issue event is written at 2026-03-05T12:00Z, inside March, in the shape the cohort
    // accepts: a T separator and a Z suffix.
    run(db_, "INSERT INTO estimate_events(revision_id,action,detail,created_at) VALUES(?1,'issued','{}','2026-03-05T12:00:00.000Z')", {r});
    if (n < 3) approve_revision(db_, r);
  }
  const auto answer = ok("load_report", {{"kind", "conversions"}, {"from", "2026-03-01"}, {"until", "2026-03-31"}});
  EXPECT_EQ(answer["conversion"]["emitted"], 3);
  EXPECT_EQ(answer["conversion"]["approved"], 2);
  EXPECT_EQ(answer["conversion"]["approval_basis_points"], 6666);
  EXPECT_EQ(answer["conversion"]["order_basis_points"], 0);
  EXPECT_EQ(answer["conversion"]["untracked_emissions"], 0);
  // A month with no issue gives 0 emitted, and both rates come back null rather than a division by
  // zero.
  const auto empty = ok("load_report", {{"kind", "conversions"}, {"from", "2025-03-01"}, {"until", "2025-03-31"}});
  EXPECT_EQ(empty["conversion"]["emitted"], 0);
  EXPECT_EQ(empty["conversion"]["approval_basis_points"], nullptr);
  EXPECT_EQ(empty["conversion"]["order_basis_points"], nullptr);
  // Approvals without an informed date are counted apart, over the whole database.
  EXPECT_EQ(ok("load_report", {{"kind", "approved"}, {"from", "2026-03-01"}, {"until", "2026-03-31"}})["undated_approved"], 2);
}

// The latest recorded approval decides the row, and a decision recorded later (by another
// connection, as another process would) is seen by the next read.
TEST_F(Rows, ApprovedRevisionsFollowTheLatestRecordedApproval) {
  // Decisions are added one by one; the row takes the decision with the latest recorded_at, and
  // among equal recorded_at the lowest id.
  add_customer(db_, "c1");
  add_vehicle(db_, "v1", "c1", "ABC1D23");
  add_estimate(db_, "est1", 1);
  add_revision(db_, "rev1", "est1", 1, "c1", "v1");
  issue_revision(db_, "rev1");
  approve_revision(db_, "rev1");
  const auto decide = [&](std::string_view id, std::string_view occurred, std::string_view recorded) {
    run(db_,
        "INSERT INTO estimate_decisions(id,revision_id,action,occurred_at,employee_id,employee_name,representative,"
        "channel,recorded_at) VALUES(?1,'rev1','approved',?2,'e1','Ana Souza','Cliente','phone',?3)",
        {id, occurred, recorded});
  };
  const json march{{"kind", "approved"}, {"from", "2026-03-01"}, {"until", "2026-03-31"}};
  // d1, the only recorded decision so far, dates the approval 03-10, inside March.
  decide("d1", "2026-03-10T09:00", "2026-03-10T12:00:00.000Z");
  EXPECT_EQ(ok("load_report", march)["rows"].at(0)["approval_at"], "2026-03-10T09:00");
  // d2 is recorded a day later but dates the approval in February, so the only approved revision
  // leaves March and the total falls to 0.
  decide("d2", "2026-02-10T09:00", "2026-03-11T12:00:00.000Z");
  EXPECT_EQ(ok("load_report", march)["total"], 0);
  // "d0" sorts before "d2", bringing the row back into March with 03-12.
  decide("d0", "2026-03-12T09:00", "2026-03-11T12:00:00.000Z");  // same instant: the lower id counts
  EXPECT_EQ(ok("load_report", march)["rows"].at(0)["approval_at"], "2026-03-12T09:00");
}

// Options list archived entries too: the archived employee and account appear with their
// archived_at, the employee after Ana Souza.
TEST_F(Rows, OptionsListEveryRegisterEntryAndTheKindsCategories) {
  add_employee(db_, "e2", "bruno Lima");
  db_.exec("UPDATE employees SET archived_at='2026-01-01T00:00:00.000Z' WHERE id='e2'");
  account("a1", true);
  title("r1", 1, "receivable", 1000, "2026-03-10", "Serviços");
  add_product(db_, "p1");
  db_.exec("UPDATE inventory_products SET category='Filtros' WHERE id='p1'");
  add_product(db_, "p2");
  const auto options = ok("load_report", cash_request())["options"];
  ASSERT_EQ(options["employees"].size(), 2u);
  EXPECT_EQ(options["employees"][0]["name"], "Ana Souza");
  EXPECT_EQ(options["employees"][1]["archived_at"], "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(options["accounts"][0]["archived_at"], "2026-01-01T00:00:00.000Z");
  // Cash lists the categories of titles, here only "Serviços"; stock, below, lists product
  // categories instead.
  EXPECT_EQ(options["categories"], json::parse(R"([{"category":"Serviços"}])"));
  const auto stock = ok("load_report", {{"kind", "stock"}, {"from", "2026-03-01"}, {"until", "2026-03-01"}})["options"];
  // p2 adds no entry; only the category set on p1 is listed.
  EXPECT_EQ(stock["categories"], json::parse(R"([{"category":"Filtros"}])"));
  EXPECT_TRUE(options["specialties"].is_array());
}

// The lists are kept between pages: a change through this connection (a command) or through
// another one shows on the next page.
TEST_F(Rows, OptionsFollowEveryChange) {
  // Each call is a fresh load_report, so every read after a change shows whether a kept list went
  // stale.
  const auto specialties = [&] { return ok("load_report", cash_request())["options"]["specialties"]; };
  EXPECT_EQ(specialties(), json::array());
  ok("save_specialties", {{"codes", {"paint"}}});
  EXPECT_EQ(specialties(), json::parse(R"([{"code":"paint"}])"));
  // A second read with no change in between returns the same list.
  EXPECT_EQ(specialties(), json::parse(R"([{"code":"paint"}])"));
  // The delete bypasses the save command, and the next page must still see the empty table.
  db_.exec("DELETE FROM workshop_specialties");
  EXPECT_EQ(specialties(), json::array());
  add_employee(db_, "e2", "Bruno Lima");
  EXPECT_EQ(ok("load_report", cash_request())["options"]["employees"].size(), 2u);
}

// The specialties offered are every distinct text among the workshop's codes, the tasks', the
// appointments' and the estimate items' categories, in bytewise order: a text differing only in
// case is its own entry, and one found in several tables is listed once.
TEST_F(Rows, SpecialtiesAreEveryDistinctTextOfTheFourTablesInBytewiseOrder) {
  // Seeded texts: codes paint and mechanical, task specialties Paint, zeta and PAINT beside the
  // helpers' defaults, appointment Ar, item categories tires and paint. Bytewise, upper case
  // precedes lower case: Ar, PAINT, Paint, brakes, mechanical, paint, tires, zeta, with paint
  // listed once.
  ok("save_specialties", {{"codes", {"paint", "mechanical"}}});
  add_customer(db_, "c1");
  add_vehicle(db_, "v1", "c1", "ABC1D23");
  add_order(db_, "o1", 1, "c1", "v1");
  move_order(db_, "o1", {"open"});
  for (const auto* id : {"t1", "t2", "t3", "t4"}) add_task(db_, id, "o1");
  db_.exec("UPDATE service_order_tasks SET specialty='Paint' WHERE id='t2'");
  db_.exec("UPDATE service_order_tasks SET specialty='zeta' WHERE id='t3'");
  db_.exec("UPDATE service_order_tasks SET specialty='PAINT' WHERE id='t4'");
  add_appointment(db_, "a1", 1, "2026-03-02T12:00:00.000Z", "2026-03-02T13:00:00.000Z");
  add_appointment(db_, "a2", 2, "2026-03-03T12:00:00.000Z", "2026-03-03T13:00:00.000Z");
  db_.exec("UPDATE appointments SET specialty='Ar' WHERE id='a2'");
  add_estimate(db_, "est1", 1);
  add_revision(db_, "rev1", "est1", 1, "c1", "v1");
  for (int position = 0; position < 3; ++position) add_estimate_item(db_, "i" + std::to_string(position), "rev1", position);
  db_.exec("UPDATE estimate_items SET category='tires' WHERE id='i1'");
  db_.exec("UPDATE estimate_items SET category='paint' WHERE id='i2'");

  // The reference list: UNION drops duplicates across the four tables, and ORDER BY 1 sorts on the
  // first column, whose name, code, comes from the first SELECT.
  const auto plain = [&] {
    const auto rows = db::query_rows_json(
        db_.handle(),
        "SELECT code FROM workshop_specialties UNION SELECT specialty FROM service_order_tasks UNION SELECT specialty "
        "FROM appointments UNION SELECT category FROM estimate_items ORDER BY 1");
    // A failed query fails the test and yields a null json, which no list equals.
    EXPECT_TRUE(rows);
    return rows.value_or(json());
  };
  const auto specialties = [&] { return ok("load_report", cash_request())["options"]["specialties"]; };
  EXPECT_EQ(specialties(), json::parse(R"([{"code":"Ar"},{"code":"PAINT"},{"code":"Paint"},{"code":"brakes"},)"
                                       R"({"code":"mechanical"},{"code":"paint"},{"code":"tires"},{"code":"zeta"}])"));
  EXPECT_EQ(specialties(), plain());
  // An empty text is an entry of its own; the texts a changed row no longer holds leave.
  db_.exec("UPDATE appointments SET specialty='' WHERE id='a1'");
  db_.exec("UPDATE appointments SET specialty='paint' WHERE id='a2'");
  EXPECT_EQ(specialties(), plain());
  EXPECT_EQ(specialties().at(0), json::parse(R"({"code":""})"));
  EXPECT_EQ(specialties().size(), 8u) << "Ar left, the empty text came";
}

}  // namespace
}  // namespace velno::test
