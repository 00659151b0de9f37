// The shared change-command frame, driven by a small area of our own over the finance accounts
// and finance_events of a real migrated database: one event row per applied call, repetition,
// the size cap at its edge, the version check, and all-or-nothing on any refusal.
#include "db/change_command.hpp"

#include <gtest/gtest.h>

#include "common/expected.hpp"
#include "db/statement.hpp"
#include "registers/employees.hpp"
#include "registers/migrated_db.hpp"

namespace velno::db {
namespace {

using nlohmann::json;

constexpr auto kEmployee = "6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60";
constexpr auto kArchivedEmployee = "7a2d3b0f-1c4e-4d6f-9a8b-2c3d4e5f6071";
constexpr auto kAccount = "8b3e4c1a-2d5f-4e7a-8b9c-3d4e5f607182";
// The stale-version sentence that `save_account` answers.
constexpr auto kStale = "Conta alterada. Atualize antes de salvar.";

// The fake area: "account_save" creates or renames a finance account (version checked on a
// rename), "note" changes nothing but its event, "account_fail" writes an account and then
// refuses.
std::expected<void, std::string> save_account(const CommandEnvelope& change, ChangeContext& context) {
  // An account not found by `target_id` is inserted without a version check. An existing one is
  // renamed only when `expected_version` matches.
  const std::string name = change.payload.value("name", "");
  auto current = TRY(Statement::prepare(context.db, "SELECT version FROM finance_accounts WHERE id=?1",
                                        {context.target_id}));
  if (!TRY(current.step())) {
    TRY(execute(context.db, "INSERT INTO finance_accounts(id,name,kind) VALUES(?1,?2,'cash')",
                {context.target_id, name}));
    return {};
  }
  // An empty `expected_version` never equals a stored version, so a rename sent without one is
  // refused as stale.
  if (change.expected_version != current.integer(0)) return std::unexpected(kStale);
  TRY(execute(context.db, "UPDATE finance_accounts SET name=?2,version=version+1 WHERE id=?1",
              {context.target_id, name}));
  return {};
}

// Writes nothing itself. Only the frame's event row marks the call.
std::expected<void, std::string> note(const CommandEnvelope&, ChangeContext&) { return {}; }

// Inserts or renames the account before refusing. The refusal must roll back that write as well as
// any event.
std::expected<void, std::string> fail_after_writing(const CommandEnvelope& change, ChangeContext& context) {
  TRY(save_account(change, context));
  return std::unexpected("Recusado pela regra da área.");
}

// Finds its change already made: nothing written, no event row wanted.
std::expected<void, std::string> already_done(const CommandEnvelope&, ChangeContext& context) {
  // Setting `unchanged` tells the frame to write no event row, which also leaves the request id
  // free for later use.
  context.unchanged = true;
  return {};
}

// Action names are matched exactly, including case: "Account_save" is unknown.
const ChangeAction<CommandEnvelope> kActions[] = {{"account_save", save_account},
                                                  {"note", note},
                                                  {"account_fail", fail_after_writing},
                                                  {"already_done", already_done}};

// The answer reads the account as it is now, whether the call applied or was recognised as a
// repetition. `account` is left out when no row exists.
std::expected<json, std::string> current_account(const CommandEnvelope&, ChangeContext& context) {
  auto row = TRY(Statement::prepare(context.db, "SELECT name,version FROM finance_accounts WHERE id=?1",
                                    {context.target_id}));
  // `repeated` is copied from the frame, so the answer shows whether this call was a repetition.
  json answer = {{"changed_id", context.target_id}, {"repeated", context.repeated}};
  if (TRY(row.step())) answer["account"] = {{"name", row.text(0)}, {"version", row.integer(1)}};
  return answer;
}

ChangeRules<CommandEnvelope> fake_rules() {
  return {
      .area = ChangeArea::finance,
      .events = EventTable::finance,
      .check = check_envelope_ids,
      .acting_employee =
          [](sqlite3* db, std::string_view id) {
            return registers::require_active_employee(db, id, "Selecione funcionário ativo.");
          },
      .prepare = [](const CommandEnvelope& change,
                    ChangeContext& context) -> std::expected<void, std::string> {
        // Whatever `prepare` puts in `detail` is what the event row's `detail` column stores.
        context.detail["payload"] = change.payload;
        return {};
      },
      .actions = kActions,
      .unknown_action = "Operação desconhecida.",
      .answer = current_account,
  };
}

class ChangeCommand : public ::testing::Test {
 protected:
  ChangeCommand() {
    // One active and one archived employee. Only the first may act.
    db.exec(std::string("INSERT INTO employees(id,name) VALUES('") + kEmployee + "','Ana Souza'),('" +
            kArchivedEmployee + "','Bruno Lima'); UPDATE employees SET archived_at='2025-01-01T00:00:00.000Z' WHERE id='" +
            kArchivedEmployee + "'");
  }

  // Builds an envelope from the fixed employee and account. Tests change the fields they need
  // afterwards.
  CommandEnvelope call(std::string request, std::string action, json payload,
                       std::optional<std::int64_t> version = std::nullopt) {
    return {.request_id = std::move(request), .employee_id = kEmployee, .action = std::move(action),
            .entity_id = kAccount, .expected_version = version, .payload = std::move(payload)};
  }
  std::expected<json, std::string> run(const CommandEnvelope& change) {
    return run_change_command(db.handle(), change, rules);
  }
  // Returns the refusal sentence. A success is returned as "(applied) " plus its JSON, so it can
  // never equal a sentence.
  std::string refusal(const CommandEnvelope& change) {
    auto answer = run(change);
    return answer ? "(applied) " + answer->dump() : answer.error();
  }
  std::string count(const char* table) { return db.scalar(std::string("SELECT count(*) FROM ") + table); }
  // Autocommit is back on only when no transaction was left open.
  bool idle() { return sqlite3_get_autocommit(db.handle()) != 0; }

  // A well-formed id: 36 characters plus NUL fit in 37. For example, `request(1)` is
  // "00000000-0000-4000-8000-000000000001".
  static std::string request(int n) {
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return id;
  }

  test::MigratedDb db;
  ChangeRules<CommandEnvelope> rules = fake_rules();
};

TEST_F(ChangeCommand, AnAppliedCallWritesExactlyOneEventRow) {
  const auto answer = run(call(request(1), "account_save", json::parse(R"({"name":"Caixa","z":[1,"ç\n"]})")));
  ASSERT_TRUE(answer) << answer.error();
  // The dumped keys come out sorted. The version is 1 on creation.
  EXPECT_EQ(answer->dump(), R"({"account":{"name":"Caixa","version":1},"changed_id":")" + std::string(kAccount) +
                                R"(","repeated":false})");
  EXPECT_EQ(count("finance_events"), "1");
  EXPECT_EQ(db.scalar("SELECT request_id||'|'||entity_id||'|'||action||'|'||employee_id||'|'||employee_name FROM "
                      "finance_events"),
            request(1) + "|" + kAccount + "|account_save|" + kEmployee + "|Ana Souza");
  // The `command` column stores the envelope in field order, with `expected_version` null and the
  // payload as it was sent.
  EXPECT_EQ(db.scalar("SELECT command FROM finance_events"),
            R"({"request_id":")" + request(1) + R"(","employee_id":")" + kEmployee +
                R"(","action":"account_save","entity_id":")" + kAccount +
                R"(","expected_version":null,"payload":{"name":"Caixa","z":[1,"ç\n"]}})");
  EXPECT_EQ(db.scalar("SELECT detail FROM finance_events"), R"({"payload":{"name":"Caixa","z":[1,"ç\n"]}})");
  // The event row gets an id of its own, 36 characters long.
  EXPECT_EQ(db.scalar("SELECT length(id) FROM finance_events"), "36");
  EXPECT_TRUE(idle());
}

TEST_F(ChangeCommand, ARepetitionAnswersTheCurrentStateAndAppliesNothing) {
  ASSERT_TRUE(run(call(request(1), "account_save", json::parse(R"({"name":"Caixa","a":1})"))));
  ASSERT_TRUE(run(call(request(2), "account_save", json{{"name", "Caixa 2"}}, 1)));
  // The first call again, its payload keys in another order: recognised, nothing applied, and
  // the answer is today's account (renamed by the second call).
  const auto again = run(call(request(1), "account_save", json::parse(R"({"a":1,"name":"Caixa"})")));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)["repeated"], true);
  EXPECT_EQ((*again)["account"]["name"], "Caixa 2");
  EXPECT_EQ((*again)["account"]["version"], 2);
  EXPECT_EQ(count("finance_events"), "2");
  // The same request id with any field changed is refused and leaves no trace.
  for (const auto& changed : {call(request(1), "account_save", json::parse(R"({"a":2,"name":"Caixa"})")),
                              call(request(1), "note", json::parse(R"({"a":1,"name":"Caixa"})")),
                              call(request(1), "account_save", json::parse(R"({"a":1,"name":"Caixa"})"), 2)}) {
    // The same id is refused when a payload value changes, when the action changes, or when a
    // version is added.
    EXPECT_EQ(refusal(changed), "Chave de repetição reutilizada com outros campos.");
  }
  EXPECT_EQ(count("finance_events"), "2");
  // "Caixa 2" followed by version 2.
  EXPECT_EQ(db.scalar("SELECT name||version FROM finance_accounts"), "Caixa 22");
  EXPECT_TRUE(idle());
}

TEST_F(ChangeCommand, TheSizeCapHoldsAtItsEdgeBeforeAnyTransaction) {
  // A note whose command text is exactly the finance cap (30000 bytes) passes; one more byte
  // is refused before anything is opened.
  auto sized = [&](std::string request_id, std::size_t size) {
    // The size is first measured with empty text. Then `size - base` copies of 'x' are added,
    // which need no escaping, so the serialized envelope is exactly `size` bytes.
    auto change = call(std::move(request_id), "note", json{{"text", ""}});
    const std::size_t base = serialize_change_envelope(change)->size();
    change.payload["text"] = std::string(size - base, 'x');
    EXPECT_EQ(serialize_change_envelope(change)->size(), size);
    return change;
  };
  EXPECT_EQ(command_size_cap(ChangeArea::finance), 30000u);
  // One byte over the cap is refused, with no transaction opened and no event written.
  EXPECT_EQ(refusal(sized(request(1), 30001)), "Operação financeira muito grande.");
  EXPECT_TRUE(idle());
  EXPECT_EQ(count("finance_events"), "0");
  const auto at_cap = run(sized(request(2), 30000));
  ASSERT_TRUE(at_cap) << at_cap.error();
  // The stored command is the same serialized text, so its length is the cap itself.
  EXPECT_EQ(db.scalar("SELECT length(command) FROM finance_events"), "30000");
}

TEST_F(ChangeCommand, AStaleVersionIsRefusedAndTheRequestStaysFree) {
  ASSERT_TRUE(run(call(request(1), "account_save", json{{"name", "Caixa"}})));
  // Version 7 does not match the stored version 1.
  EXPECT_EQ(refusal(call(request(2), "account_save", json{{"name", "Banco"}}, 7)), kStale);
  EXPECT_EQ(refusal(call(request(2), "account_save", json{{"name", "Banco"}})), kStale);  // no version at all
  EXPECT_EQ(db.scalar("SELECT name||version FROM finance_accounts"), "Caixa1");
  EXPECT_EQ(count("finance_events"), "1");
  // A refused request leaves its id free: sent again with the right version it applies.
  ASSERT_TRUE(run(call(request(2), "account_save", json{{"name", "Banco"}}, 1)));
  EXPECT_EQ(db.scalar("SELECT name||version FROM finance_accounts"), "Banco2");
}

TEST_F(ChangeCommand, ARefusalAfterWritesRollsEverythingBack) {
  // The account insert made before the refusal does not survive.
  EXPECT_EQ(refusal(call(request(1), "account_fail", json{{"name", "Caixa"}})), "Recusado pela regra da área.");
  EXPECT_EQ(count("finance_accounts"), "0");
  EXPECT_EQ(count("finance_events"), "0");
  EXPECT_TRUE(idle());
}

TEST_F(ChangeCommand, RefusalsOfTheFrameInTheirOrder) {
  // The checks come in this order: request id, entity id, text validity, acting employee, then
  // action name.
  auto bad_id = call("not-an-id", "account_save", json{{"name", "Caixa"}});
  EXPECT_EQ(refusal(bad_id), "Identificador inválido.");
  auto bad_entity = call(request(1), "account_save", json{{"name", "Caixa"}});
  bad_entity.entity_id = "x";
  EXPECT_EQ(refusal(bad_entity), "Identificador inválido.");
  // A lone 0xFF byte is not valid UTF-8, so the whole command is refused.
  auto bad_text = call(request(1), "account_save", json{{"name", "\xff"}});
  EXPECT_EQ(refusal(bad_text), "Comando inválido.");
  auto archived = call(request(1), "account_save", json{{"name", "Caixa"}});
  archived.employee_id = kArchivedEmployee;
  EXPECT_EQ(refusal(archived), "Selecione funcionário ativo.");
  // The employee is checked before the action's name.
  archived.action = "Account_save";
  EXPECT_EQ(refusal(archived), "Selecione funcionário ativo.");
  EXPECT_EQ(refusal(call(request(1), "Account_save", json{{"name", "Caixa"}})), "Operação desconhecida.");
  EXPECT_EQ(count("finance_events"), "0");
  EXPECT_TRUE(idle());
  // A creation without an entity gets a new id of its own.
  auto creation = call(request(2), "account_save", json{{"name", "Caixa"}});
  // With no entity id, the frame creates a 36-character id of its own, and the action inserts at
  // that id.
  creation.entity_id.reset();
  const auto created = run(creation);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ((*created)["changed_id"].get<std::string>().size(), 36u);
  EXPECT_EQ(db.scalar("SELECT id FROM finance_accounts"), (*created)["changed_id"].get<std::string>());
}

TEST_F(ChangeCommand, TheAnswersPlaceDecidesWhetherItsFailureUndoesTheChange) {
  rules.answer = [](const CommandEnvelope&, ChangeContext&) -> std::expected<json, std::string> {
    return std::unexpected("Leitura falhou.");
  };
  // When true, the answer is read before commit, so its failure undoes the account and the event.
  rules.answer_before_commit = true;  // inventory, agenda: the read is part of the change
  EXPECT_EQ(refusal(call(request(1), "account_save", json{{"name", "Caixa"}})), "Leitura falhou.");
  EXPECT_EQ(count("finance_events"), "0");
  // When false, the change is committed first. The failed read still answers its sentence, but the
  // account and its event remain.
  rules.answer_before_commit = false;  // service orders: the change stands, the read's sentence answers
  EXPECT_EQ(refusal(call(request(1), "account_save", json{{"name", "Caixa"}})), "Leitura falhou.");
  EXPECT_EQ(count("finance_events"), "1");
  EXPECT_EQ(count("finance_accounts"), "1");
  EXPECT_TRUE(idle());
}

TEST_F(ChangeCommand, AnActionThatChangedNothingLeavesNoEventAndItsRequestFree) {
  // An unchanged action still answers, here with the target account's id.
  const auto answer = run(call(request(1), "already_done", json::object()));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["changed_id"], kAccount);
  EXPECT_EQ(count("finance_events"), "0");
  EXPECT_TRUE(idle());
  // The same request id, now with another action, applies normally because the first call left it
  // free.
  ASSERT_TRUE(run(call(request(1), "account_save", json{{"name", "Caixa"}})));
  EXPECT_EQ(count("finance_events"), "1");
}

}  // namespace
}  // namespace velno::db
