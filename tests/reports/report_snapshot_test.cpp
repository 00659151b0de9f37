// `load_report_pdf_snapshot`: every row of a report gathered page by page, refused rather than
// cut short beyond 1,000 rows or 8 MiB of JSON, with the request echoed from offset 0.
#include <gtest/gtest.h>

#include "report_world.hpp"

namespace velno::test {
namespace {

class Snapshot : public ReportWorld {
 protected:
  // Each adjustment written by `adjustments` and the extra entry in the thousand-row test are on
  // account a1, so the account exists before any test writes rows.
  Snapshot() { account("a1"); }

  // Adjustments numbered `first` to `last` ("b0001" …) dated `date`, with the given notes.
  void adjustments(int first, int last, const std::string& notes = "Ajuste em lote", const std::string& date = "2026-03-05") {
    // The recursive CTE counts from `first` to `last` inclusive, so adjustments(1, 3) yields i =
    // 1, 2, 3, and printf's %04d turns those into b0001 … b0003.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
                                " UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(last) + ")";
    // The same CTE text prefixes both statements, and the events go in first because each entry's
    // event_id names its "ev-b%04d" event.
    db_.exec(numbers +
             " INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
             "SELECT printf('ev-b%04d',i),printf('req-b%04d',i),'{}','x','test','{}','e1','Ana Souza' FROM n");
    // signed_cents is i itself, so rows 1..n sum to n(n+1)/2. `notes` and `date` are spliced into
    // the SQL text, so they must hold no single quote.
    db_.exec(numbers +
             " INSERT INTO finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) SELECT "
             "printf('b%04d',i),'a1','adjustment',i,'" + date + "','" + notes + "',printf('ev-b%04d',i) FROM n");
  }
  // `update` replaces only the keys present in `changes`. For example, {"until", "2026-04-30"}
  // widens the March range to take in the April rows.
  json request(json changes = json::object()) {
    json r{{"kind", "cash"}, {"from", "2026-03-01"}, {"until", "2026-03-31"}};
    r.update(changes);
    return r;
  }
};

TEST_F(Snapshot, AnEmptyReportHasNoRows) {
  const auto answer = ok("load_report_pdf_snapshot", request());
  EXPECT_EQ(answer["total"], 0);
  EXPECT_EQ(answer["rows"], json::array());
  EXPECT_FALSE(answer.contains("options"));
}

// The offset of 400 lies past all 201 rows and is ignored; the echoed filters show offset 0 but
// keep limit 20. The sum 201·202/2 = 20301 comes back as a string.
TEST_F(Snapshot, GathersEveryRowInOrderWhateverThePageAsked) {
  adjustments(1, 201);
  const auto answer = ok("load_report_pdf_snapshot", request({{"offset", 400}, {"limit", 20}}));
  EXPECT_EQ(answer["total"], 201);
  ASSERT_EQ(answer["rows"].size(), 201u);
  EXPECT_EQ(answer["rows"][0]["id"], "b0201");
  EXPECT_EQ(answer["rows"][200]["id"], "b0001");
  EXPECT_EQ(answer["filters"]["offset"], 0);
  EXPECT_EQ(answer["filters"]["limit"], 20);
  EXPECT_EQ(answer["summary"]["amount_cents"], std::to_string(201 * 202 / 2));
}

TEST_F(Snapshot, AThousandRowsPassAndOneMoreIsRefused) {
  adjustments(1, 1000);
  EXPECT_EQ(ok("load_report_pdf_snapshot", request())["rows"].size(), 1000u);
  // Dated 2026-03-06, inside the March range, this makes 1,001 rows and so crosses the limit.
  entry("extra", "a1", "adjustment", 7, "2026-03-06");
  EXPECT_EQ(refusal("load_report_pdf_snapshot", request()),
            "PDF limitado a 1.000 registros. Reduza os filtros ou utilize CSV; nenhum resultado foi truncado.");
}

TEST_F(Snapshot, LongTextsAreRefusedBeyondEightMebibytesOfJson) {
  std::string notes;
  for (int i = 0; i < 2000; ++i) notes += "😀";  // 8,000 bytes, shown twice per row (notes and search text)
  // 500 rows at about 16,000 bytes of notes each come to at least 8,000,000 bytes, under 8 MiB
  // (8,388,608). With the April rows counted, 600 rows reach at least 9,600,000 bytes.
  adjustments(1, 500, notes);
  adjustments(501, 600, notes, "2026-04-05");
  EXPECT_EQ(ok("load_report_pdf_snapshot", request())["rows"].size(), 500u);
  EXPECT_EQ(refusal("load_report_pdf_snapshot", request({{"until", "2026-04-30"}})), "PDF excede 8 MB de dados. Reduza os filtros ou utilize CSV.");
}

// The report holds no rows here, so these refusals come from the request checks alone.
TEST_F(Snapshot, ChecksTheRequestBeforeReading) {
  EXPECT_EQ(refusal("load_report_pdf_snapshot", request({{"kind", "cashh"}})), "Relatório inexistente.");
  EXPECT_EQ(refusal("load_report_pdf_snapshot", request({{"status", "active"}})),
            "Este filtro não se aplica ao relatório selecionado.");
}

}  // namespace
}  // namespace velno::test
