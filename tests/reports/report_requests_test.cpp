// Report requests through `load_report`: the refusals in their fixed order, the applicability of
// each filter to its kinds, the civil period and its span, decoding, and the bounds the period
// gives each basis in local time (a midnight skipped by a clock change included).
#include <gtest/gtest.h>

#include "reports/catalogue.hpp"
#include "reports/engine.hpp"
#include "reports/request.hpp"
#include "report_world.hpp"

namespace velno::test {
namespace {

// Builds a January 2026 request of the given kind; update overwrites or adds each top-level member
// of changes, so a case states only what it alters, and an empty kind or a from of "x" replaces
// the default outright.
json request(std::string_view kind, json changes = json::object()) {
  json r{{"kind", kind}, {"from", "2026-01-01"}, {"until", "2026-01-31"}};
  r.update(changes);
  return r;
}

using Requests = ReportWorld;

// Each case carries several faults at once, and the expected sentence belongs to the earliest
// check: kind, then identifiers, then sizes, then applicability, then the period, so any
// reordering of the engine's checks fails a case.
TEST_F(Requests, RefusalsFollowTheCheckOrder) {
  const std::string accented200(200, 'a');
  std::string accented201;
  // Each "é" is two bytes in UTF-8, so this is 201 characters in 402 bytes; with the 200 "ã"
  // accepted further down (400 bytes), it shows the query limit counts characters, not bytes.
  for (int i = 0; i < 201; ++i) accented201 += "é";
  struct Case {
    json input;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      // The kind first, whatever else is wrong.
      {request("Orders", {{"employee_id", ""}, {"from", "x"}}), "Relatório inexistente."},
      {request(" orders"), "Relatório inexistente."},
      {request(""), "Relatório inexistente."},
      {json::object(), "Relatório inexistente."},
      // Identifiers before sizes.
      {request("orders", {{"employee_id", ""}, {"limit", 201}}), "Identificador inválido."},
      {request("cash", {{"account_id", "not-a-uuid"}}), "Identificador inválido."},
      {request("orders", {{"limit", 201}}), "Filtros de relatório inválidos."},
      {request("orders", {{"offset", 1000001}}), "Filtros de relatório inválidos."},
      {request("orders", {{"query", accented201}}), "Filtros de relatório inválidos."},
      {request("titles", {{"category", std::string(81, 'c')}}), "Filtros de relatório inválidos."},
      // Applicability before the period.
      {request("titles", {{"account_id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"from", "x"}}),
       "Este filtro não se aplica ao relatório selecionado."},
      {request("orders", {{"direction", "payable"}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("cash", {{"direction", "Payable"}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("purchases", {{"status", "active"}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("approved", {{"status", "approved"}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("conversions", {{"status", "open"}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("agenda", {{"current", true}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("stock", {{"specialty", "paint"}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("orders", {{"category", "Geral"}}), "Este filtro não se aplica ao relatório selecionado."},
      {request("conversions", {{"employee_id", "0f8fad5b-d9cb-469f-a165-70867728950e"}}),
       "Este filtro não se aplica ao relatório selecionado."},
      // The period, checked even for the current state.
      {request("orders", {{"from", "2026-02-30"}}), "Período inválido."},
      {request("orders", {{"until", "2101-01-01"}}), "Período inválido."},
      {request("orders", {{"from", "2026-1-01"}, {"current", true}}), "Período inválido."},
      {request("orders", {{"from", "2026-02-01"}}), "Fim do período deve ser posterior ou igual ao início."},
      {request("orders", {{"from", "2024-01-01"}, {"until", "2025-01-01"}}),
       "Use período de até 366 dias ou a consulta de estado atual quando disponível."},
      {request("stock", {{"from", "2024-01-01"}, {"until", "2025-01-01"}}),
       "Use período de até 366 dias ou a consulta de estado atual quando disponível."},
  };
  // The request's dump is appended to any failure so the failing case can be told apart from the
  // others.
  for (const auto& c : cases) EXPECT_EQ(refusal("load_report", c.input), c.sentence) << c.input.dump();
}

TEST_F(Requests, AcceptedEdgesAnswerTheReport) {
  // Each request sits on an edge: 2024 is a leap year, so 2024-01-01 through 2024-12-31 is 366
  // days while the refused 2024-01-01 through 2025-01-01 is 367; with current set a ten-year span
  // passes; 200, 1000000 and a 200-character query are the largest accepted sizes; a braced
  // upper-case identifier and a null employee_id are accepted.
  const std::vector<json> accepted = {
      request("orders", {{"from", "2024-01-01"}, {"until", "2024-12-31"}}),  // 366 days
      request("titles", {{"from", "2016-01-01"}, {"until", "2026-03-01"}, {"current", true}}),
      request("stock", {{"current", true}, {"from", "2010-01-01"}}),
      request("orders", {{"query", std::string(200, 'a')}, {"limit", 200}, {"offset", 1000000}}),
      request("cash", {{"direction", "receivable"}, {"account_id", "{0F8FAD5B-D9CB-469F-A165-70867728950E}"},
                       {"category", "Geral"}, {"status", "payment"}, {"employee_id", nullptr}}),
      request("tasks", {{"status", "blocked"}, {"specialty", "paint"}}),
      request("orders", {{"from", "2026-03-05"}, {"until", "2026-03-05"}}),
  };
  for (const auto& input : accepted) {
    const auto answer = ok("load_report", input);
    ASSERT_TRUE(answer.is_object()) << input.dump();
    // Every accepted request must answer an object, and the test expects its total to be 0 on the
    // fixture's records.
    EXPECT_EQ(answer["total"], 0) << input.dump();
  }
  // Every member may be left out; the array form takes the values in declaration order.
  std::string query200;
  for (int i = 0; i < 200; ++i) query200 += "ã";
  // The array form fills kind, from, until, employee_id, specialty, status and query in that
  // order; every later member takes its default, as the echoed filters show: empty texts, null
  // identifiers, current false, offset 0 and limit 0.
  const auto answer = ok("load_report", json::array({"cash", "2026-01-01", "2026-01-31", nullptr, "", "", query200}));
  // The limit is echoed as 0, as sent, not as the page size it stands for.
  EXPECT_EQ(answer["filters"], json({{"kind", "cash"}, {"from", "2026-01-01"}, {"until", "2026-01-31"},
                                     {"employee_id", nullptr}, {"specialty", ""}, {"status", ""}, {"query", query200},
                                     {"category", ""}, {"account_id", nullptr}, {"direction", ""}, {"current", false},
                                     {"offset", 0}, {"limit", 0}}));
}

// Only fragments of the decoding messages are matched: an undeclared member is named, a negative
// limit is invalid, and null is refused for specialty although employee_id accepts it.
TEST_F(Requests, DecodingRefusesUndeclaredMembersAndWrongTypes) {
  EXPECT_EQ(refusal("load_report", request("orders", {{"today", "2026-01-01"}})).find("unknown field `today`") !=
                std::string::npos,
            true);
  EXPECT_NE(refusal("load_report", request("orders", {{"limit", -1}})).find("invalid"), std::string::npos);
  EXPECT_NE(refusal("load_report", request("orders", {{"specialty", nullptr}})).find("invalid type"), std::string::npos);
}

// Bounds by basis, one ordinary day and one whose midnight a forward clock change skipped
// (Brazil, 2018-11-04: the day began at 01:00 local, 03:00 UTC).
TEST_F(Requests, PeriodBoundsFollowTheBasisInLocalTime) {
  struct Case {
    std::string kind, from, until, lower, upper;
  };
  // For orders and stock the upper bound is the local midnight after until, so 2026-03-05 alone
  // runs from 03:00Z to 03:00Z the next day at UTC−3; agenda gives the same instants without
  // milliseconds; cash keeps the civil dates as given.
  const std::vector<Case> cases = {
      {"orders", "2026-03-05", "2026-03-05", "2026-03-05T03:00:00.000Z", "2026-03-06T03:00:00.000Z"},
      {"agenda", "2026-03-05", "2026-03-06", "2026-03-05T03:00:00Z", "2026-03-07T03:00:00Z"},
      {"cash", "2026-03-05", "2026-03-06", "2026-03-05", "2026-03-06"},
      {"stock", "2026-03-05", "2026-03-06", "2026-03-05T03:00:00.000Z", "2026-03-07T03:00:00.000Z"},
      {"orders", "2018-11-04", "2018-11-04", "2018-11-04T03:00:00.000Z", "2018-11-05T02:00:00.000Z"},
      {"agenda", "2018-11-03", "2018-11-03", "2018-11-03T03:00:00Z", "2018-11-04T03:00:00Z"},
  };
  // On 2018-11-04 the offset went from −03:00 to −02:00, so that day ended at the next local
  // midnight, 02:00Z, only 23 hours after it began; the day before still ends at 03:00Z on the
  // 4th, the instant that shortened day began.
  for (const auto& c : cases) {
    reports::ReportRead r;
    r.kind = c.kind;
    r.from = c.from;
    r.until = c.until;
    const auto definition = reports::report_definition(c.kind);
    ASSERT_TRUE(definition);
    // Today is fixed at 2026-03-05, so the bounds do not depend on the clock; on failure the error
    // text is printed.
    const auto query = reports::validate_report_filters(r, *definition, "2026-03-05");
    ASSERT_TRUE(query) << query.error();
    EXPECT_EQ(query->lower, c.lower) << c.kind << " " << c.from;
    EXPECT_EQ(query->upper, c.upper) << c.kind << " " << c.until;
  }
}

// Every kind's filtered statement prepares on a fresh database and takes exactly eleven
// parameters, with and without a search.
TEST_F(Requests, EveryKindsFilteredStatementTakesElevenParameters) {
  // The functions the titles', the stock's, the conversions' and the approvals' sources read.
  for (const auto* kind : {"titles", "stock", "conversions", "approved"}) {
    // Every kept source is prepared before any statement reading it is compiled; without it
    // sqlite3_prepare_v2 below would fail on the unknown function.
    ASSERT_TRUE(reports::prepare_kept_sources(db_.handle(), kind, false));
  }
  for (const auto kind : reports::report_kinds()) {
    // An empty query and "ana" are both tried, since a search may change the statement text;
    // either way the count must stay eleven.
    for (const std::string query : {"", "ana"}) {
      reports::ReportRead r;
      r.kind = kind;
      r.from = "2026-01-01";
      r.until = "2026-01-31";
      r.query = query;
      const auto definition = reports::report_definition(kind);
      const auto filtered = reports::validate_report_filters(r, *definition, "2026-03-05");
      ASSERT_TRUE(filtered) << filtered.error();
      for (const auto* source : {&filtered->filtered_source, &filtered->keyed_filtered_source}) {
        sqlite3_stmt* statement = nullptr;
        // Prefixing "SELECT r.* FROM " must give a complete statement, so each source has to
        // supply its own row set aliased r and its WHERE clause, as plain_filtered does in the
        // shaping tests.
        ASSERT_EQ(sqlite3_prepare_v2(db_.handle(), ("SELECT r.* FROM " + *source).c_str(), -1, &statement, nullptr),
                  SQLITE_OK)
            << kind << ": " << sqlite3_errmsg(db_.handle());
        // sqlite3_bind_parameter_count gives the largest parameter index used, so every kind's
        // statement must reach ?11 and the engine can bind the same eleven values to any of them.
        EXPECT_EQ(sqlite3_bind_parameter_count(statement), 11) << kind;
        // Finalized at once so no prepared statement stays open on the shared connection.
        sqlite3_finalize(statement);
      }
    }
  }
}

}  // namespace
}  // namespace velno::test
