// Event rows of the change commands: the row each table receives, the repetition rule on
// request ids (agenda's two tables sharing one space), and a repeated request writing nothing.
#include "db/event_rows.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/expected.hpp"
#include "db/envelope.hpp"
#include "db/prepared_statement.hpp"
#include "support/schema_db.hpp"
#include "support/schema_world.hpp"

namespace velno::db {
namespace {

using nlohmann::json;

// Rows written under kRequest are looked up with it; kOtherRequest is used wherever a second row
// must not collide with the first, as in the agenda-resource row of the all-tables test and the
// unwritable finance row.
constexpr auto kRequest = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr auto kOtherRequest = "aaaaaaaa-0000-4000-8000-000000000002";

// One entry per event table: the table written to, the area whose repetition look-up reads it, the
// SQL table and target column used in the SELECTs, the target id, the target_kind expected back
// from find_prior_request, and the exact error text expected when a request id is reused with
// another command.
struct TableCase {
  EventTable table;
  ChangeArea area;
  const char* name;
  const char* target_column;
  const char* target;
  // Empty for the three areas outside the agenda, where the look-up is expected to return an empty
  // target_kind.
  const char* kind;  // what the repetition check names for the agenda
  // Compared as exact text: service orders expect the short sentence, every other area the longer
  // one.
  const char* reuse_sentence;
};

// Later tests pick entries by index (0 service orders, 2 finance, 3 appointments, 4 resources), so
// reordering this array changes what they check.
const TableCase kTables[] = {
    {EventTable::service_orders, ChangeArea::service_orders, "service_order_events", "order_id", "o1", "",
     "Chave de repetição reutilizada."},
    {EventTable::inventory, ChangeArea::inventory, "inventory_events", "entity_id", "p1", "",
     "Chave de repetição reutilizada com outros campos."},
    {EventTable::finance, ChangeArea::finance, "finance_events", "entity_id", "t1", "",
     "Chave de repetição reutilizada com outros campos."},
    {EventTable::appointments, ChangeArea::agenda, "appointment_events", "appointment_id", "a1", "appointment",
     "Chave de repetição reutilizada com outros campos."},
    {EventTable::agenda_resources, ChangeArea::agenda, "agenda_resource_events", "resource_id", "r1", "resource",
     "Chave de repetição reutilizada com outros campos."},
};

class EventRows : public ::testing::Test {
 protected:
  // Creates the order o1, the appointment a1, the resource r1 and the employee e1 that the rows
  // below refer to.
  void SetUp() override {
    test::add_order_world(db_);  // customer c1, vehicle v1, employee e1, order o1
    test::add_appointment(db_, "a1", 1, "2026-03-02T12:00:00Z", "2026-03-02T13:00:00Z");
    db_.exec("INSERT INTO agenda_resources (id, name, kind) VALUES ('r1', 'Elevador 1', 'lift')");
  }

  // Every table gets the same event except the action, which is "resource_save" for agenda
  // resources. The detail has its payload keys out of order and a "ç" plus a newline, so the
  // stored text can show keys sorted and characters kept.
  EventRow row(const TableCase& c, std::string command = R"({"action":"x"})") const {
    return EventRow{.request_id = kRequest,
                    .command = std::move(command),
                    .target_id = c.target,
                    .action = c.table == EventTable::agenda_resources ? "resource_save" : "save",
                    .detail = json::parse(R"({"payload":{"b":1,"a":"ç\n"},"before":null})"),
                    .employee_id = "e1",
                    .employee_name = "Ana Souza"};
  }

  // The table name comes from kTables and is spliced into the SQL as it stands.
  long long rows_in(const TableCase& c) { return db_.count(std::string("SELECT count(*) FROM ") + c.name); }

  test::SchemaDb db_{17};
};

TEST_F(EventRows, EachTableReceivesTheRowAsGiven) {
  for (const auto& c : kTables) {
    // The agenda keeps one space of request ids: its second table needs another one.
    auto event = row(c);
    if (c.table == EventTable::agenda_resources) event.request_id = kOtherRequest;
    // No id is passed, so one is generated; the regex expects the version-4 UUID form, with 4 as
    // the first digit of the third group and 8, 9, a or b as the first digit of the fourth.
    const auto id = append_event_row(db_.handle(), c.table, event);
    ASSERT_TRUE(id.has_value()) << c.name << ": " << id.error().message;
    EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << *id;
    // Columns are named in a fixed order so the indexes read below map to them; column 4 (action)
    // is not checked.
    auto read = PreparedStatement::prepare(
        db_.handle(), std::string("SELECT id,request_id,command,") + c.target_column +
                          ",action,detail,employee_id,employee_name,created_at,sequence FROM " + c.name);
    ASSERT_TRUE(read.has_value());
    // Each iteration writes to a different table, so each table holds exactly this one row.
    ASSERT_TRUE(read->step().value_or(false)) << c.name;
    EXPECT_EQ(read->text(0), *id);
    EXPECT_EQ(read->text(1), event.request_id);
    EXPECT_EQ(read->text(2), R"({"action":"x"})");
    EXPECT_EQ(read->text(3), c.target);
    // Detail is stored compactly with keys sorted at every level ("before" before "payload", "a"
    // before "b"); the ç stays a raw character and only the newline is escaped.
    EXPECT_EQ(read->text(5), "{\"before\":null,\"payload\":{\"a\":\"ç\\n\",\"b\":1}}") << c.name;
    EXPECT_EQ(read->text(6), "e1");
    EXPECT_EQ(read->text(7), "Ana Souza");
    // created_at is UTC with exactly three digits of milliseconds and a trailing Z.
    EXPECT_TRUE(std::regex_match(read->text(8), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    // The first row in each table gets sequence 1.
    EXPECT_EQ(read->integer(9), 1);
  }
}

TEST_F(EventRows, ServiceOrderEventWithoutEmployeeAndWithGivenId) {
  auto event = row(kTables[0]);
  // An absent employee id must be stored as NULL, and an empty name as '' rather than NULL, as the
  // count below checks.
  event.employee_id = std::nullopt;
  event.employee_name = "";
  // The last argument supplies the row id, which is then stored and returned unchanged instead of
  // a generated one.
  const auto id = append_event_row(db_.handle(), EventTable::service_orders, event,
                                   "bbbbbbbb-0000-4000-8000-000000000001");
  ASSERT_TRUE(id.has_value()) << id.error().message;
  EXPECT_EQ(*id, "bbbbbbbb-0000-4000-8000-000000000001");
  EXPECT_EQ(db_.scalar("SELECT id FROM service_order_events"), *id);
  EXPECT_EQ(db_.count("SELECT count(*) FROM service_order_events WHERE employee_id IS NULL AND employee_name=''"),
            1);
}

TEST_F(EventRows, RepetitionRulePerArea) {
  for (const auto& c : kTables) {
    // Each case gets its own database, so a row left by another table, such as the other agenda
    // table, cannot make kRequest look already used.
    test::SchemaDb db(17);
    test::add_order_world(db);
    test::add_appointment(db, "a1", 1, "2026-03-02T12:00:00Z", "2026-03-02T13:00:00Z");
    db.exec("INSERT INTO agenda_resources (id, name, kind) VALUES ('r1', 'Elevador 1', 'lift')");
    // Seeds one row under kRequest whose command is exactly {"n":1}.
    ASSERT_TRUE(append_event_row(db.handle(), c.table, row(c, R"({"n":1})")).has_value()) << c.name;

    // The result has three outcomes: an error sentence when the id was used with another command,
    // an empty optional for an unused id, and the earlier row for an exact repeat.
    const auto same = find_prior_request(db.handle(), c.area, kRequest, R"({"n":1})");
    ASSERT_TRUE(same.has_value()) << same.error();
    ASSERT_TRUE(same->has_value()) << c.name;
    EXPECT_EQ((*same)->target_id, c.target);
    EXPECT_EQ((*same)->target_kind, c.kind);

    // Same id, different command: refused with the area's sentence instead of being reported as
    // unused.
    const auto other = find_prior_request(db.handle(), c.area, kRequest, R"({"n":2})");
    ASSERT_FALSE(other.has_value()) << c.name;
    EXPECT_EQ(other.error(), c.reuse_sentence);
    // A longer text with the same beginning is another command too.
    EXPECT_FALSE(find_prior_request(db.handle(), c.area, kRequest, R"({"n":1} )").has_value());

    // An id never written gives success with nothing found.
    const auto fresh = find_prior_request(db.handle(), c.area, kOtherRequest, R"({"n":1})");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(fresh->has_value());
    // The request id is compared as text: another letter case is another request.
    const auto upper = find_prior_request(db.handle(), c.area, "AAAAAAAA-0000-4000-8000-000000000001", R"({"n":1})");
    ASSERT_TRUE(upper.has_value());
    EXPECT_FALSE(upper->has_value());
  }
}

TEST_F(EventRows, AgendaTablesShareOneRequestSpace) {
  const TableCase& resources = kTables[4];
  const TableCase& appointments = kTables[3];
  // The resource row takes kRequest, which the appointment table below must then not reuse.
  ASSERT_TRUE(append_event_row(db_.handle(), resources.table, row(resources, R"({"r":1})")).has_value());

  // An appointment command that reuses the resource's request id is found by the look-up …
  const auto found = find_prior_request(db_.handle(), ChangeArea::agenda, kRequest, R"({"r":1})");
  ASSERT_TRUE(found.has_value() && found->has_value());
  EXPECT_EQ((*found)->target_kind, "resource");
  EXPECT_EQ((*found)->target_id, "r1");
  // The same id with another command is refused for the whole agenda, not just for one table.
  EXPECT_EQ(find_prior_request(db_.handle(), ChangeArea::agenda, kRequest, R"({"a":1})").error(),
            "Chave de repetição reutilizada com outros campos.");

  // … and refused by the schema should it be written all the same.
  const auto written = append_event_row(db_.handle(), appointments.table, row(appointments, R"({"r":1})"));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "agenda_request_conflict");
  EXPECT_EQ(rows_in(appointments), 0);
}

TEST_F(EventRows, FailedWritesLeaveNothing) {
  const TableCase& finance = kTables[2];
  ASSERT_TRUE(append_event_row(db_.handle(), finance.table, row(finance)).has_value());
  // Writing the same request id again to the same table fails with the extended code
  // SQLITE_CONSTRAINT_UNIQUE.
  const auto duplicate = append_event_row(db_.handle(), finance.table, row(finance));
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error().extended, SQLITE_CONSTRAINT_UNIQUE);

  auto unwritable = row(finance);
  unwritable.request_id = kOtherRequest;
  // A lone 0xFF byte is never valid UTF-8, so this detail cannot be written as JSON text; a fresh
  // request id keeps the unique rule out of the way, and the failure must come back as an error
  // value, not an exception.
  unwritable.detail = json::object({{"text", "\xff"}});
  EXPECT_FALSE(append_event_row(db_.handle(), finance.table, unwritable).has_value());
  // Neither failed write left a row: only the first one remains.
  EXPECT_EQ(rows_in(finance), 1);
}

// Creation repetition is looked up in service_orders' request_id and request_payload, not in an
// event table.
TEST_F(EventRows, CreationRepetitionComparesTheRequestPayload) {
  const CreateOrder order{.request_id = kRequest, .customer_id = "c1", .vehicle_id = "v1", .due_date = "",
                          .notes = "Barulho na suspensão"};
  const std::string text = serialize_create_order(order).value();
  // The row is inserted directly, with the serialized order stored as its request payload.
  db_.exec("INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, vehicle_id, "
           "identity) VALUES ('o2', 2, '" + std::string(kRequest) + "', '" + text + "', 'c1', 'v1', '{}')");

  // The same id with byte-identical payload text finds the order o2.
  const auto same = find_prior_creation(db_.handle(), kRequest, text);
  ASSERT_TRUE(same.has_value() && same->has_value());
  EXPECT_EQ((*same)->target_id, "o2");

  CreateOrder changed = order;
  changed.notes = "Outro texto";
  // Changing one field changes the serialized text, and the same id is then refused.
  EXPECT_EQ(find_prior_creation(db_.handle(), kRequest, serialize_create_order(changed).value()).error(),
            "Chave de repetição reutilizada com outros campos.");
  const auto fresh = find_prior_creation(db_.handle(), kOtherRequest, text);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_FALSE(fresh->has_value());
}

// The frame of a change command as the areas run it: the same operation sent twice, the
// second time with its payload keys in another order and other blanks, is applied once; the
// same request id with one payload value changed is refused and leaves no trace.
TEST_F(EventRows, RepeatedRequestIsAppliedOnce) {
  // Runs one finance command the way the areas do: serialize, check its size, open a write
  // transaction, look for a prior request, then commit a repeat unchanged or write the event row
  // and commit.
  const auto send = [&](const std::string& payload_text) -> std::expected<std::string, std::string> {
    const CommandEnvelope envelope{.request_id = kRequest,
                                   .employee_id = "e1",
                                   .action = "title_note",
                                   .entity_id = "t1",
                                   .expected_version = std::nullopt,
                                   .payload = json::parse(payload_text)};
    // This serialization is the text compared by the look-up, so two payloads differing only in
    // key order or blanks must serialize the same.
    const std::string command = TRY(serialize_change_envelope(envelope));
    // The size check comes before BEGIN, so a refusal here needs no rollback.
    if (auto size = check_command_size(ChangeArea::finance, command); !size) return std::unexpected(size.error());
    // IMMEDIATE takes the write lock before the look-up, so the look-up and the insert see the
    // same state.
    EXPECT_TRUE(execute(db_.handle(), "BEGIN IMMEDIATE").has_value());
    const auto prior = find_prior_request(db_.handle(), ChangeArea::finance, kRequest, command);
    // A reuse with another command rolls back, so the refusal writes nothing.
    if (!prior) {
      EXPECT_TRUE(execute(db_.handle(), "ROLLBACK").has_value());
      return std::unexpected(prior.error());
    }
    // A repeat commits a transaction that wrote nothing and answers with the earlier target.
    if (prior->has_value()) {
      EXPECT_TRUE(execute(db_.handle(), "COMMIT").has_value());
      return "repeated " + (*prior)->target_id;
    }
    const auto written = append_event_row(db_.handle(), EventTable::finance,
                                          {.request_id = kRequest,
                                           .command = command,
                                           .target_id = "t1",
                                           .action = "title_note",
                                           .detail = {{"payload", envelope.payload}},
                                           .employee_id = "e1",
                                           .employee_name = "Ana Souza"});
    EXPECT_TRUE(written.has_value());
    EXPECT_TRUE(execute(db_.handle(), "COMMIT").has_value());
    return "applied";
  };

  // First send: nothing under kRequest yet, so the row is written.
  EXPECT_EQ(send(R"({"notes":"Cliente pediu segunda via","copies":2})").value_or("refused"), "applied");
  // Keys reversed and blanks added serialize to the same command, so this send is found as a
  // repeat of t1.
  EXPECT_EQ(send("{ \"copies\" : 2 ,\n  \"notes\" : \"Cliente pediu segunda via\" }").value_or("refused"),
            "repeated t1");
  // copies 2 becomes 3, so the command text differs and the same id is refused.
  const auto changed = send(R"({"notes":"Cliente pediu segunda via","copies":3})");
  ASSERT_FALSE(changed.has_value());
  EXPECT_EQ(changed.error(), "Chave de repetição reutilizada com outros campos.");
  // After three sends, only the first one wrote a row.
  EXPECT_EQ(db_.count("SELECT count(*) FROM finance_events WHERE request_id='" + std::string(kRequest) + "'"), 1);
  // The stored command keeps the envelope fields in the order shown, while the payload keys are
  // sorted (copies before notes) and the whole text is compact.
  EXPECT_EQ(db_.scalar("SELECT command FROM finance_events WHERE request_id='" + std::string(kRequest) + "'"),
            R"({"request_id":"aaaaaaaa-0000-4000-8000-000000000001","employee_id":"e1","action":"title_note",)"
            R"("entity_id":"t1","expected_version":null,"payload":{"copies":2,"notes":"Cliente pediu segunda via"}})");
}

}  // namespace
}  // namespace velno::db
