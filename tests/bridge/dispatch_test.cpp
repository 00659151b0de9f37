// Admission, routing and the arms' fixed order: decode → state → lock → body → release → answer,
// with exactly one answer per call, also when a body throws.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "bridge/async_failures.hpp"
#include "bridge_test_support.hpp"
#include "test_records.hpp"

namespace velno::test {
namespace {

using bridge::CommandRegistry;
using db::DatabaseGuard;
using Result = std::expected<nlohmann::json, std::string>;

// Drives the bridge dispatcher through BridgeHarness, which registers arms on a CommandRegistry
// and calls commands by name with a JSON argument string, answering text prefixed with ok: or
// err:. The tests check that the access check refuses any name or caller it does not admit before
// an arm runs, and that an admitted name without an arm answers not found. They also check that
// decoding and record id checks answer ahead of missing state, a prepared restore or a poisoned
// database. Finally, a body's result or exception must become exactly one answer, which most tests
// confirm at the end with expect_each_call_answered_once.
constexpr auto kRestoreSentence =
    "err:Restauração preparada. Cancele a preparação ou feche e reabra o aplicativo antes de trabalhar.";
// Answer given once a body has thrown while holding the database lock; later locked calls get it
// before their body runs, and it wins over a prepared restore.
constexpr auto kPoisonedSentence = "err:Banco local indisponível. Reinicie o aplicativo.";

// Walks every entry of kCommandNames, so giving a command an arm means adding its name to built,
// or this test fails on the pending comparison.
TEST(Dispatch, EveryNameOfTheTableRoutesAndIsAnsweredOnce) {
  // Commands of the areas built so far answer with their own arms (their suites check what);
  // every other command answers that it is not available yet.
  const std::set<std::string_view> built = {
      "set_edit_guard",
      "load_workspace",
      "save_customer",
      "save_vehicle",
      "save_workshop",
      "set_customer_archived",
      "set_vehicle_archived",
      "list_employees",
      "save_employee",
      "set_employee_archived",
      "load_vehicle_catalog",
      "save_catalog_entry",
      "load_specialties",
      "save_specialties",
      "load_personalization",
      "save_personalization",
      "load_record_history",
      "export_report_pdf",
      "export_estimate_pdf",
      "export_inspection_pdf",
      "export_service_order_pdf",
      "list_inspections",
      "list_employee_inspections",
      "get_inspection",
      "save_inspection",
      "transition_inspection",
      "list_estimates",
      "get_estimate",
      "save_estimate",
      "revise_estimate",
      "act_estimate",
      "load_agenda",
      "change_agenda",
      "load_agenda_history",
      "load_agenda_resource_history",
      "list_service_orders",
      "list_approved_order_sources",
      "get_service_order",
      "create_service_order",
      "change_service_order",
      "load_production_board",
      "maintenance_status",
      "check_local_data",
      "create_complete_backup",
      "select_restore_backup",
      "prepare_restore_backup",
      "cancel_restore_preparation",
      "close_for_recovery",
      "load_inventory",
      "load_inventory_history",
      "change_inventory",
      "change_finance",
      "load_finance",
      "load_finance_history",
      "remove_inspection_photo",
      "add_inspection_photo",
      "read_inspection_photo",
      "load_operations_dashboard",
      "load_report",
      "load_report_pdf_snapshot",
      "export_report_csv",
  };
  // Exact text of the placeholder arm; a built arm may still answer an error, just never this one.
  constexpr auto kPending = "err:Função ainda não disponível nesta versão.";
  BridgeHarness bridge;
  for (const auto name : bridge::kCommandNames) {
    // What a built arm answers to this input is not checked here beyond differing from the pending
    // text.
    const std::string answer = bridge.call(name, R"({"input":{}})");
    // Neither the ACL refusal nor not found may appear: every table name must be admitted and must
    // have an arm.
    EXPECT_EQ(answer.find("not allowed by ACL"), std::string::npos) << name;
    EXPECT_EQ(answer.find("not found"), std::string::npos) << name;
    if (built.contains(name)) {
      EXPECT_NE(answer, kPending) << name;
    } else {
      EXPECT_EQ(answer, kPending) << name;
    }
  }
  bridge.expect_each_call_answered_once();
}

// Only one arm is registered, and the counter shows that no refused call reaches it.
TEST(Dispatch, NearMissesAndForeignCallersAreRefusedByTheAccessCheck) {
  std::atomic<int> bodies{0};
  // The lambda is the harness's registration step; anything not registered in it is left to the
  // harness's own setup.
  BridgeHarness bridge([&](CommandRegistry& r) {
    r.locked_without_input("load_workspace", [&](DatabaseGuard&) -> Result {
      ++bodies;
      return nlohmann::json::object();
    });
  });
  // Case changes, a hyphen, leading or trailing space, truncation, a trailing newline, the empty
  // name and a plugin-style name all fail the exact lookup; the name is echoed verbatim, so the
  // empty name yields two spaces between Command and not.
  for (const std::string name : {"Load_workspace", "LOAD_WORKSPACE", "load-workspace", "load_workspace ", " load_workspace",
                                 "load_workspac", "load_workspace\n", "", "plugin:window|set_title"}) {
    EXPECT_EQ(bridge.call(name), "err:Command " + name + " not allowed by ACL");
  }
  // A known name is still refused from a label other than main, and from main with a remote
  // origin, so both the label and the origin take part in admission.
  EXPECT_EQ(bridge.call("load_workspace", "", bridge::CallContext{"other", bridge::CallOrigin::local, nullptr}),
            "err:Command load_workspace not allowed by ACL");
  EXPECT_EQ(bridge.call("load_workspace", "", bridge::CallContext{"main", bridge::CallOrigin::remote, nullptr}),
            "err:Command load_workspace not allowed by ACL");
  // Zero bodies so far: every refusal above happened before an arm ran.
  EXPECT_EQ(bodies.load(), 0);
  // The default context of call is admitted, and the body's empty object comes back as ok:{}.
  EXPECT_EQ(bridge.call("load_workspace"), "ok:{}");
  EXPECT_EQ(bodies.load(), 1);
  bridge.expect_each_call_answered_once();
}

TEST(Dispatch, AdmittedNameWithoutAnArmIsNotFound) {
  auto states = std::make_shared<bridge::StateRegistry>();
  // Built straight on a Dispatcher whose setup registers nothing, so load_workspace passes the
  // access check yet finds no arm.
  bridge::Dispatcher dispatcher(states, [](CommandRegistry&) {});
  std::string answer;
  // The raw Answer text is captured here, and it carries no ok:/err: prefix.
  dispatcher.dispatch({}, "load_workspace", {}, [&](bridge::Answer a) { answer = a.text; });
  EXPECT_EQ(answer, "Command load_workspace not found");
}

TEST(Dispatch, MissingStateIsReportedWithTheParameterKeyAfterDecoding) {
  // with_states=false leaves the states unmanaged, so each arm that gets past decoding reports the
  // parameter key it could not resolve.
  BridgeHarness bridge(
      [](CommandRegistry& r) {
        r.locked<bridge::RecordId>("get_inspection", [](bridge::RecordId, DatabaseGuard&) -> Result { return 1; });
        r.maintenance("maintenance_status", [](bridge::AppHandle*, db::Database&) -> Result { return 1; });
      },
      /*with_states=*/false);
  // Decoding comes first: a wrong input shape answers the decoding text even though the store
  // state is also missing.
  EXPECT_EQ(bridge.call("get_inspection", R"({"input":5})"),
            "err:invalid args `input` for command `get_inspection`: invalid type: integer `5`, expected struct RecordId");
  // The input decodes, and a plain locked arm does not check the id, so the missing store state is
  // what gets reported.
  EXPECT_EQ(bridge.call("get_inspection", R"({"input":{"id":"x"}})"),
            "err:state not managed for field `store` on command `get_inspection`. You must call `.manage()` before "
            "using this command");
  // A maintenance arm needs the db state rather than store.
  EXPECT_EQ(bridge.call("maintenance_status"),
            "err:state not managed for field `db` on command `maintenance_status`. You must call `.manage()` before "
            "using this command");
  // set_edit_guard is not registered in the lambda yet still answers, needing the guard state; the
  // array form [false,false] decodes.
  EXPECT_EQ(bridge.call("set_edit_guard", R"({"input":[false,false]})"),
            "err:state not managed for field `guard` on command `set_edit_guard`. You must call `.manage()` before "
            "using this command");
}

TEST(Dispatch, DecodingAndTheIdCheckComeBeforeTheRestoreRefusal) {
  std::atomic<int> bodies{0};
  // Shared by both arms; the counter ends at one, from the single valid-id call made before the
  // restore.
  const auto body = [&](bridge::RecordId in, DatabaseGuard&) -> Result {
    ++bodies;
    return in.id;
  };
  BridgeHarness bridge([&](CommandRegistry& r) {
    r.locked<bridge::RecordId>("get_inspection", body);
    // check_record_id runs on the decoded input before any state, restore or lock step.
    r.checked_then_locked<bridge::RecordId>("list_employee_inspections", bridge::check_record_id<bridge::RecordId>, body);
  });
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // A malformed id is refused by the check, and no body runs.
  EXPECT_EQ(bridge.call("list_employee_inspections", R"({"input":{"id":"nope"}})"), "err:Identificador inválido.");
  EXPECT_EQ(bridge.call("list_employee_inspections", R"({"input":{"id":")" + id + "\"}}"), "ok:\"" + id + "\"");
  // From here a restore is prepared, so every locked arm refuses once decoding and checks have
  // passed.
  bridge.prepare_restore();
  EXPECT_EQ(bridge.call("get_inspection", R"({"input":5})"),
            "err:invalid args `input` for command `get_inspection`: invalid type: integer `5`, expected struct RecordId");
  // Decodes fine, so now the restore refusal answers instead of the body.
  EXPECT_EQ(bridge.call("get_inspection", R"({"input":{"id":"x"}})"), kRestoreSentence);
  // The id check still answers first, ahead of the restore refusal.
  EXPECT_EQ(bridge.call("list_employee_inspections", R"({"input":{"id":"nope"}})"), "err:Identificador inválido.");
  EXPECT_EQ(bridge.call("list_employee_inspections", R"({"input":{"id":")" + id + "\"}}"), kRestoreSentence);
  // The exit guard arm takes no database lock, so the restore marker does not refuse it.
  EXPECT_EQ(bridge.call("set_edit_guard", R"({"input":{"dirty":true,"busy":true}})"), "ok:null");
  EXPECT_EQ(bodies.load(), 1);
}

TEST(Dispatch, AnswerKindsFollowTheBodysResult) {
  // Each arm returns a different expected type, and the answer text is derived from that type.
  BridgeHarness bridge([](CommandRegistry& r) {
    r.locked_without_input("save_workshop", [](DatabaseGuard&) -> std::expected<void, std::string> { return {}; });
    r.locked_without_input("save_customer",
                           [](DatabaseGuard&) -> std::expected<std::string, std::string> { return "id-\"1\""; });
    r.locked_without_input("load_workspace",
                           [](DatabaseGuard&) -> std::expected<bridge::RawJson, std::string> {
                             return bridge::RawJson{R"({"z":1,"a":2})"};
                           });
    r.locked_without_input("save_vehicle", [](DatabaseGuard&) -> Result {
      return std::unexpected("Placa inválida.");
    });
    r.locked_without_input("save_employee", [](DatabaseGuard&) -> Result { return std::string("\xff"); });
  });
  // An empty expected<void> answers the JSON null.
  EXPECT_EQ(bridge.call("save_workshop"), "ok:null");
  // A string is written as a JSON string, so id-"1" comes back with its quotes escaped.
  EXPECT_EQ(bridge.call("save_customer"), R"(ok:"id-\"1\"")");
  // RawJson is passed on as given; a nlohmann::json object would have sorted a before z.
  EXPECT_EQ(bridge.call("load_workspace"), R"(ok:{"z":1,"a":2})");
  // The unexpected string becomes the err: text unchanged.
  EXPECT_EQ(bridge.call("save_vehicle"), "err:Placa inválida.");
  // A value the JSON writer cannot write is refused with the writer's message.
  EXPECT_EQ(bridge.call("save_employee").rfind("err:[json.exception.type_error.316] invalid UTF-8 byte", 0), 0u);
  bridge.expect_each_call_answered_once();
}

TEST(Dispatch, ABodyThatThrowsUnderTheLockIsAnsweredOnceAndPoisonsTheDatabase) {
  // Throws from locked bodies poison the database; the exit guard arm also throws, but it holds no
  // database lock.
  BridgeHarness bridge([](CommandRegistry& r) {
    r.locked_without_input("save_workshop", [](DatabaseGuard&) -> Result { throw std::runtime_error("boom"); });
    r.locked_without_input("save_vehicle", [](DatabaseGuard&) -> Result { throw std::bad_alloc(); });
    r.locked_without_input("load_workspace", [](DatabaseGuard&) -> Result { return 1; });
    r.exit_guard<bridge::EditGuardInput>("set_edit_guard", [](bridge::EditGuardInput, bridge::ExitGuard&) -> Result {
      // Throws an int, not a std::exception, so the dispatcher's catch must take any type.
      throw 42;
    });
  });
  EXPECT_EQ(bridge.call("load_workspace"), "ok:1");
  EXPECT_EQ(bridge.call("set_edit_guard", R"({"input":[false,false]})"), "err:Não foi possível concluir a operação.");
  EXPECT_EQ(bridge.call("load_workspace"), "ok:1");  // no database lock was held
  // The first throw under the lock gets the same generic failure answer and leaves the database
  // poisoned.
  EXPECT_EQ(bridge.call("save_workshop"), "err:Não foi possível concluir a operação.");
  // From now on every locked call answers the poisoned sentence.
  EXPECT_EQ(bridge.call("load_workspace"), kPoisonedSentence);
  EXPECT_EQ(bridge.call("save_vehicle"), kPoisonedSentence);  // refused before its body runs
  bridge.prepare_restore();
  EXPECT_EQ(bridge.call("load_workspace"), kPoisonedSentence);  // poisoned wins over the marker
  bridge.expect_each_call_answered_once();
}

TEST(Dispatch, AThrowingAllocationInABodyIsAnsweredToo) {
  BridgeHarness bridge([](CommandRegistry& r) {
    // On a fresh harness the only call throws bad_alloc, which must still become the generic
    // failure answer.
    r.locked_without_input("load_workspace", [](DatabaseGuard&) -> Result { throw std::bad_alloc(); });
  });
  EXPECT_EQ(bridge.call("load_workspace"), "err:Não foi possível concluir a operação.");
  bridge.expect_each_call_answered_once();
}

}  // namespace
}  // namespace velno::test
