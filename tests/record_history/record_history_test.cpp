// Record history: the answer for customers and vehicles across the five record kinds, its
// order, paging limits, refusals, and agreement with the plain union query it is built from.
#include "record_history/record_history.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "db/rows.hpp"
#include "db/statement.hpp"
#include "support/history_fixture.hpp"
#include "support/schema_db.hpp"

namespace velno::record_history {
namespace {

using nlohmann::json;
namespace fx = test::history;

// The history as one plain query: the union of the five branches filtered by subject and
// kind, ordered and cut in one go. The reader must answer exactly what this answers.
constexpr auto kReferenceUnion =
    "SELECT 'inspection' AS kind,i.id AS id,i.id AS record_id,i.number AS number,NULL AS revision,"
    "i.created_at AS created_at,i.status AS status,"
    "'Vistoria do veículo; cliente histórico somente quando identificado no snapshot' AS description,"
    "json_extract(i.snapshot,'$.customer.id') AS customer_id,i.vehicle_id AS vehicle_id,"
    "CASE WHEN json_extract(i.snapshot,'$.customer.id') IS NULL THEN 'Somente veículo; cliente histórico sem ID' "
    "ELSE 'Cliente registrado no snapshot da conclusão' END AS provenance FROM inspections i "
    "UNION ALL SELECT 'estimate',r.id,r.id,e.number,r.revision,r.created_at,r.status,"
    "COALESCE(json_extract(r.snapshot,'$.identity.customer.name'),'Rascunho — cadastro atual'),"
    "r.customer_id,r.vehicle_id,'Cliente e veículo da revisão' "
    "FROM estimate_revisions r JOIN estimates e ON e.id=r.estimate_id "
    "UNION ALL SELECT 'order',o.id,o.id,o.number,NULL,o.created_at,o.status,"
    "COALESCE(json_extract(o.identity,'$.customer.name'),''),o.customer_id,o.vehicle_id,"
    "'Cliente e veículo da OS' FROM service_orders o "
    "UNION ALL SELECT 'appointment',a.id,a.id,a.number,NULL,a.created_at,a.status,a.title,a.customer_id,"
    "a.vehicle_id,'Cliente e veículo do atendimento' FROM appointments a "
    "UNION ALL SELECT 'finance',t.id,t.id,t.number,NULL,t.created_at,"
    "CASE WHEN t.cancelled_at IS NOT NULL THEN 'cancelled' "
    "WHEN COALESCE((SELECT sum(f.amount_cents) FROM finance_entries f WHERE f.title_id=t.id),0)=t.amount_cents "
    "THEN 'paid' WHEN t.due_date<date('now','localtime') THEN 'overdue' "
    "WHEN COALESCE((SELECT sum(f.amount_cents) FROM finance_entries f WHERE f.title_id=t.id),0)>0 THEN 'partial' "
    "ELSE 'open' END,t.description,t.customer_id,"
    "COALESCE((SELECT o.vehicle_id FROM finance_order_links l JOIN service_orders o ON o.id=l.order_id "
    "WHERE l.title_id=t.id),CASE WHEN t.source_kind='estimate' THEN (SELECT r.vehicle_id FROM estimate_revisions r "
    "WHERE r.id=json_extract(t.source_snapshot,'$.revision_id')) END),"
    "'Título vinculado por ID; consulte liquidações e estornos no financeiro' "
    "FROM finance_titles t WHERE t.party_kind='customer'";

// Wraps the union with two correlated columns: starts_at only for appointments and direction only
// for finance titles. ?2 set to '' keeps every kind. julianday gives NULL for instants that do not
// read as dates, and SQLite puts NULLs last under DESC.
std::string reference_page(const std::string& subject_column) {
  return std::string("SELECT kind,id,record_id,number,revision,created_at,status,description,provenance,"
                     "CASE WHEN kind='appointment' THEN (SELECT a.starts_at FROM appointments a WHERE a.id=h.id) "
                     "END AS starts_at,"
                     "CASE WHEN kind='finance' THEN (SELECT t.direction FROM finance_titles t WHERE t.id=h.id) "
                     "END AS direction FROM (") +
         kReferenceUnion + ") h WHERE h." + subject_column +
         "=?1 AND (?2='' OR h.kind=?2) ORDER BY julianday(created_at) DESC,kind,id LIMIT ?3 OFFSET ?4";
}

// Rows of the reference query for one subject, kind and page.
json reference_rows(sqlite3* db, const std::string& sql, const std::string& id, const std::string& kind,
                    std::int64_t limit, std::int64_t offset) {
  // The values bind in order to ?1 subject id, ?2 kind, ?3 limit and ?4 offset.
  auto rows = db::query_rows_json(db, sql, {id, kind, limit, offset});
  EXPECT_TRUE(rows.has_value()) << rows.error();
  // After recording the failure, an empty json is returned so the comparison fails visibly rather
  // than the test aborting.
  return rows.value_or(json());
}

// Counts the same filtered union without ORDER BY or paging, giving the total the reader must
// report.
std::int64_t reference_total(sqlite3* db, const std::string& subject, const std::string& id,
                             const std::string& kind) {
  auto statement = db::Statement::prepare(
      db, std::string("SELECT count(*) FROM (") + kReferenceUnion + ") h WHERE h." +
              (subject == "customer" ? "customer_id" : "vehicle_id") + "=?1 AND (?2='' OR h.kind=?2)");
  EXPECT_TRUE(statement.has_value());
  statement->bind(1, std::string_view(id));
  statement->bind(2, std::string_view(kind));
  EXPECT_TRUE(statement->step().value_or(false));
  return statement->integer(0);
}

class RecordHistory : public ::testing::Test {
 protected:
  void SetUp() override { fx::fill_history_fixture(db_); }

  // The defaults ask for every kind from the start, and a limit of 0, which the paging test shows
  // means 50.
  json load(std::string subject, std::string id, std::string kind = "", std::uint64_t offset = 0,
            std::uint64_t limit = 0) {
    auto answer = load_record_history({.subject = std::move(subject),
                                                     .id = std::move(id),
                                                     .kind = std::move(kind),
                                                     .offset = offset,
                                                     .limit = limit}, db_.handle());
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(json());
  }

  // A success comes back as "(answered)", so an input that should have been refused fails the
  // comparison.
  std::string refusal(HistoryRead input) {
    auto answer = load_record_history(input, db_.handle());
    return answer.has_value() ? std::string("(answered)") : answer.error();
  }

  test::SchemaDb db_{17};
};

std::vector<std::string> ids_of(const json& answer) {
  std::vector<std::string> ids;
  for (const auto& row : answer["rows"]) ids.push_back(row["kind"].get<std::string>() + ":" + row["id"].get<std::string>());
  return ids;
}

std::string key(const char* kind, const char* id) { return std::string(kind) + ":" + id; }

TEST_F(RecordHistory, CustomerHistorySpansAllKindsNewestFirst) {
  const json answer = load("customer", fx::kMaria);
  // Three documents share one instant written three ways; they follow the kind order.
  EXPECT_THAT(ids_of(answer),
              ::testing::ElementsAre(key("finance", fx::kTitleOpen), key("finance", fx::kTitleCancelled),
                                     key("finance", fx::kTitleOverdue), key("finance", fx::kTitlePartial),
                                     key("appointment", fx::kAppointmentUno), key("finance", fx::kTitlePaid),
                                     key("order", fx::kOrderUno), key("estimate", fx::kRevisionApproved),
                                     key("estimate", fx::kRevisionDraft), key("estimate", fx::kRevisionIssued),
                                     key("inspection", fx::kInspectionGol),
                                     key("inspection", fx::kInspectionMaria)));
  // total counts all twelve rows, not just the returned page.
  EXPECT_EQ(answer["total"], 12);
  EXPECT_EQ(answer["subject"], "customer");
  EXPECT_EQ(answer["subject_id"], fx::kMaria);
  EXPECT_EQ(answer["name"], "Maria Silva");
  EXPECT_EQ(answer["archived"], false);
  EXPECT_EQ(answer["basis"], std::string(kHistoryBasis));
  // generated_at is UTC with "+00:00" and an optional fraction of 3, 6 or 9 digits.
  EXPECT_TRUE(std::regex_match(answer["generated_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << answer["generated_at"];
  // json objects iterate their keys alphabetically, so this checks the exact set of keys and that
  // no others are present.
  const std::vector<std::string> keys = {"archived", "basis", "generated_at", "name",
                                         "rows",     "subject", "subject_id",  "total"};
  std::vector<std::string> answered;
  for (const auto& [name, value] : answer.items()) answered.push_back(name);
  EXPECT_EQ(answered, keys);
}

TEST_F(RecordHistory, RowsCarryTheirKindsColumns) {
  const json rows = load("customer", fx::kMaria)["rows"];
  // Finds a row by id. When it is missing, it records a failure and returns null json so later
  // checks fail without crashing.
  const auto row = [&](const char* id) {
    for (const auto& r : rows)
      if (r["id"] == id) return r;
    ADD_FAILURE() << "no row " << id;
    return json();
  };
  // A full finance row: starts_at is null outside appointments, and direction comes from the title
  // itself.
  EXPECT_EQ(row(fx::kTitleOpen),
            json::parse(R"({"kind":"finance","id":"60000000-0000-4000-8000-000000000005",
              "record_id":"60000000-0000-4000-8000-000000000005","number":5,"revision":null,
              "created_at":"2026-02-10T10:00:00.000Z","status":"open","description":"Reembolso",
              "provenance":"Título vinculado por ID; consulte liquidações e estornos no financeiro",
              "starts_at":null,"direction":"payable"})"));
  EXPECT_EQ(row(fx::kTitleCancelled)["status"], "cancelled");
  EXPECT_EQ(row(fx::kTitleOverdue)["status"], "overdue");
  EXPECT_EQ(row(fx::kTitlePartial)["status"], "partial");
  EXPECT_EQ(row(fx::kTitlePaid)["status"], "paid");
  EXPECT_EQ(row(fx::kTitlePaid)["direction"], "receivable");

  EXPECT_EQ(row(fx::kAppointmentUno)["starts_at"], "2026-03-01T12:00:00Z");
  EXPECT_EQ(row(fx::kAppointmentUno)["description"], "Revisão dos freios");
  EXPECT_EQ(row(fx::kAppointmentUno)["direction"], nullptr);
  EXPECT_EQ(row(fx::kOrderUno)["description"], "Maria Silva (OS)");
  EXPECT_EQ(row(fx::kOrderUno)["provenance"], "Cliente e veículo da OS");

  EXPECT_EQ(row(fx::kRevisionIssued)["description"], "Maria S. (revisão 1)");
  EXPECT_EQ(row(fx::kRevisionIssued)["revision"], 1);
  EXPECT_EQ(row(fx::kRevisionIssued)["number"], 1);
  EXPECT_EQ(row(fx::kRevisionDraft)["description"], "Rascunho — cadastro atual");
  EXPECT_EQ(row(fx::kRevisionDraft)["revision"], 2);

  EXPECT_EQ(row(fx::kInspectionMaria)["provenance"], "Cliente registrado no snapshot da conclusão");
  EXPECT_EQ(row(fx::kInspectionMaria)["description"],
            "Vistoria do veículo; cliente histórico somente quando identificado no snapshot");
  EXPECT_EQ(row(fx::kInspectionMaria)["revision"], nullptr);
  EXPECT_EQ(row(fx::kInspectionMaria)["status"], "completed");
}

TEST_F(RecordHistory, VehicleHistoriesFollowIdentifiersNotOwners) {
  // The draft inspection without a snapshot and the title linked through the order count
  // for the vehicle; same-instant inspections are ordered by id.
  EXPECT_THAT(ids_of(load("vehicle", fx::kUno)),
              ::testing::ElementsAre(key("appointment", fx::kAppointmentUno), key("finance", fx::kTitlePaid),
                                     key("order", fx::kOrderUno), key("estimate", fx::kRevisionDraft),
                                     key("estimate", fx::kRevisionIssued), key("inspection", fx::kInspectionMaria),
                                     key("inspection", fx::kInspectionDraft)));
  const json uno = load("vehicle", fx::kUno);
  EXPECT_EQ(uno["rows"].back()["provenance"], "Somente veículo; cliente histórico sem ID");
  EXPECT_EQ(uno["name"], "ABC1D23 · Fiat Uno");

  // The title from the approved revision reaches the revision's vehicle; the archived
  // vehicle still answers.
  const json palio = load("vehicle", fx::kPalio);
  EXPECT_THAT(ids_of(palio), ::testing::ElementsAre(key("finance", fx::kTitlePartial),
                                                    key("estimate", fx::kRevisionApproved)));
  EXPECT_EQ(palio["archived"], true);

  // The inspection that froze Maria stays in Gol's history and Maria's, never in João's.
  const json gol = load("vehicle", fx::kGol, "inspection");
  EXPECT_THAT(ids_of(gol), ::testing::ElementsAre(key("inspection", fx::kInspectionGol)));
  // Limit 100 is asked for so the single-page check covers rows beyond the default 50.
  const json joao = load("customer", fx::kJoao, "", 0, 100);
  EXPECT_EQ(joao["total"], fx::kJoaoExtraAppointments + 2);
  for (const auto& row : joao["rows"]) EXPECT_NE(row["id"], fx::kInspectionGol);
}

TEST_F(RecordHistory, KindFilterNarrowsRowsAndTotal) {
  const json titles = load("customer", fx::kMaria, "finance");
  EXPECT_EQ(titles["total"], 5);
  for (const auto& row : titles["rows"]) EXPECT_EQ(row["kind"], "finance");
  // The kind filter narrows total as well as rows.
  EXPECT_EQ(load("customer", fx::kMaria, "estimate")["total"], 3);
  EXPECT_EQ(load("vehicle", fx::kUno, "inspection")["total"], 2);
}

TEST_F(RecordHistory, PagingLimitsAndOffsets) {
  const int joao_total = fx::kJoaoExtraAppointments + 2;
  struct Case {
    std::uint64_t offset;
    std::uint64_t limit;
    std::size_t rows;
  };
  // Each case checks the page size while total stays the same.
  const Case cases[] = {
      {0, 0, 50},                                              // 0 means 50
      {0, 100, 100},                                           // the largest page
      {0, 1, 1},                                               //
      {100, 100, static_cast<std::size_t>(joao_total - 100)},  // the last, short page
      {1000000, 10, 0},                                        // the largest offset: empty page
  };
  for (const auto& c : cases) {
    const json answer = load("customer", fx::kJoao, "", c.offset, c.limit);
    EXPECT_EQ(answer["rows"].size(), c.rows) << c.offset << "/" << c.limit;
    EXPECT_EQ(answer["total"], joao_total) << c.offset << "/" << c.limit;
  }
  // Consecutive pages join into the whole history.
  std::vector<std::string> paged;
  // Pages of 7 joined together must equal the two pages of 100 from offsets 0 and 100. These two
  // cover the whole history only while the total is at most 200.
  for (std::uint64_t offset = 0; offset < static_cast<std::uint64_t>(joao_total); offset += 7) {
    const auto page = ids_of(load("customer", fx::kJoao, "", offset, 7));
    paged.insert(paged.end(), page.begin(), page.end());
  }
  auto whole = ids_of(load("customer", fx::kJoao, "", 0, 100));
  const auto rest = ids_of(load("customer", fx::kJoao, "", 100, 100));
  whole.insert(whole.end(), rest.begin(), rest.end());
  EXPECT_EQ(paged, whole);
}

TEST_F(RecordHistory, RefusalsAndTheirOrder) {
  struct Case {
    HistoryRead input;
    const char* sentence;
  };
  const std::string maria = fx::kMaria;
  // The id is checked before the subject. Subject and kind must match exactly, a limit above 100
  // or an offset above 1000000 is refused, and a well-formed id with no record, or a customer id
  // sent as a vehicle, is not found.
  const Case cases[] = {
      {{.subject = "customer", .id = "not-an-id"}, "Identificador inválido."},
      {{.subject = "Customer", .id = maria + " "}, "Identificador inválido."},  // the id is checked first
      {{.subject = "Customer", .id = maria}, "Filtros do histórico inválidos."},
      {{.subject = "", .id = maria}, "Filtros do histórico inválidos."},
      {{.subject = "customer", .id = maria, .kind = "Order"}, "Filtros do histórico inválidos."},
      {{.subject = "customer", .id = maria, .kind = " order"}, "Filtros do histórico inválidos."},
      {{.subject = "customer", .id = maria, .limit = 101}, "Filtros do histórico inválidos."},
      {{.subject = "customer", .id = maria, .offset = 1000001}, "Filtros do histórico inválidos."},
      {{.subject = "vehicle", .id = maria}, "Cadastro não encontrado."},
      {{.subject = "customer", .id = "C1000000-0000-4000-8000-000000000001"}, "Cadastro não encontrado."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.input), c.sentence) << c.input.subject << " " << c.input.id;

  // The id is answered as received, in any accepted form.
  const std::string braced = "{" + std::string(fx::kUno) + "}";
  const auto answer = load_record_history({.subject = "vehicle", .id = braced}, db_.handle());
  EXPECT_EQ(answer.has_value() ? "" : answer.error(), "Cadastro não encontrado.");
}

TEST_F(RecordHistory, DamagedInspectionSnapshotCountsAsWithoutCustomer) {
  // A snapshot cut off mid-JSON.
  db_.exec("INSERT INTO inspections (id, vehicle_id, inspected_at, snapshot, created_at) VALUES "
           "('10000000-0000-4000-8000-000000000009', '" + std::string(fx::kPalio) +
           "', '2026-02-21T07:00:00-03:00', '{\"customer\":', '2026-02-21T10:00:00.000Z')");
  // Opening with the customer's id does not make a damaged snapshot that customer's.
  db_.exec("INSERT INTO inspections (id, vehicle_id, inspected_at, snapshot, created_at) VALUES "
           "('10000000-0000-4000-8000-000000000010', '" + std::string(fx::kUno) +
           "', '2026-02-21T07:00:00-03:00', '{\"customer\":{\"id\":\"" + std::string(fx::kMaria) +
           "\"', '2026-02-21T10:00:00.000Z')");
  const json palio = load("vehicle", fx::kPalio);
  // The damaged inspection is the newest of the three rows and is read as having no customer.
  ASSERT_EQ(palio["rows"].size(), 3u);
  EXPECT_EQ(palio["rows"][0]["id"], "10000000-0000-4000-8000-000000000009");
  EXPECT_EQ(palio["rows"][0]["provenance"], "Somente veículo; cliente histórico sem ID");
  // The total stays at 12, so the truncated snapshot that holds the customer's id is not counted
  // for that customer.
  EXPECT_EQ(load("customer", fx::kMaria)["total"], 12);
}

TEST_F(RecordHistory, AnswersWhatThePlainUnionAnswers) {
  // Instants that do not read as dates sort after every dated row, then by kind and id.
  for (const char* n : {"3", "4"}) {
    db_.exec(std::string("INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
                         "vehicle_id, identity, created_at) VALUES ('4f000000-0000-4000-8000-00000000000") + n +
             "', " + n + ", 'f0000000-0000-4000-8000-00000000000" + n + "', '{}', '" + fx::kMaria + "', '" +
             fx::kUno + "', '{}', 'ontem')");
  }
  // Snapshots not opening with the customer, and repeated customer keys (a path reads the first).
  const std::string maria = std::string(R"({"id":")") + fx::kMaria + R"("})";
  const std::string joao = std::string(R"({"id":")") + fx::kJoao + R"("})";
  const std::string snapshots[] = {
      R"({"vehicle":{"id":"x"},"customer":)" + maria + "}",
      R"({"customer":)" + maria + R"(,"customer":)" + joao + "}",
      R"({"customer":)" + joao + R"(,"customer":)" + maria + "}",
      R"({"customer":{"name":"Maria","id":")" + std::string(fx::kMaria) + R"("}})",
  };
  // The four inspections get created_at days 21 to 24, one for each snapshot shape.
  for (int n = 0; n < 4; ++n) {
    db_.exec("INSERT INTO inspections (id, vehicle_id, inspected_at, snapshot, created_at) VALUES "
             "('10000000-0000-4000-8000-00000000002" + std::to_string(n) + "', '" + fx::kUno +
             "', '2026-02-21T07:00:00-03:00', '" + snapshots[n] + "', '2026-02-2" + std::to_string(n + 1) +
             "T10:00:00.000Z')");
  }
  const std::vector<std::pair<std::string, std::string>> subjects = {
      {"customer", fx::kMaria}, {"customer", fx::kJoao}, {"vehicle", fx::kUno},
      {"vehicle", fx::kPalio},  {"vehicle", fx::kGol},
  };
  const char* kinds[] = {"", "inspection", "estimate", "order", "appointment", "finance"};
  // Pairs of (limit, offset). The last one starts beyond every subject's smallest history, so it
  // tests short and empty pages.
  const std::pair<std::int64_t, std::int64_t> pages[] = {{50, 0}, {3, 2}, {100, 5}, {7, 110}};
  for (const auto& [subject, id] : subjects) {
    const std::string sql = reference_page(subject == "customer" ? "customer_id" : "vehicle_id");
    for (const char* kind : kinds) {
      for (const auto& [limit, offset] : pages) {
        const json expected = reference_rows(db_.handle(), sql, id, kind, limit, offset);
        const json answer = load(subject, id, kind, static_cast<std::uint64_t>(offset),
                                 static_cast<std::uint64_t>(limit));
        // Rows must match the reference exactly, in value and in order, for every subject, kind
        // and page.
        EXPECT_EQ(answer["rows"], expected) << subject << " " << id << " " << kind << " " << limit;
        EXPECT_EQ(answer["total"], reference_total(db_.handle(), subject, id, kind));
      }
    }
  }
}

}  // namespace
}  // namespace velno::record_history
