// The register and personalization commands through the real dispatcher over a migrated
// database: decoding texts of the real records, answers written in declaration order.
#include <gtest/gtest.h>

#include <memory>

#include "app/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "support/dispatch_call.hpp"

namespace velno::test {
namespace {

// Runs the real command table through a dispatcher whose state registry owns a database opened in
// the fixture's own temporary folder, so each test starts from a newly migrated file.
class RegisterCommands : public ::testing::Test {
 protected:
  RegisterCommands() {
    // The tests below rely on this open having already migrated and seeded the file, for example
    // the default workshop row and the seed brands.
    auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
    EXPECT_TRUE(opened) << opened.error();
    // The registry holds the database through a shared pointer, and the dispatcher reaches it
    // through the same registry.
    states_->manage(std::make_shared<db::Database>(std::move(*opened)));
  }

  // "ok:<json>" or "err:<text>" of one synchronous call.
  std::string call(std::string_view command, std::string args = "") {
    return dispatch_call(dispatcher_, command, std::move(args));
  }

  // Declared first, so the folder exists before the constructor body opens the file in it and is
  // destroyed after the dispatcher and registry.
  TempFolder folder_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  bridge::Dispatcher dispatcher_{states_, app::register_commands, 1};
};

// Each row pairs a command and its raw argument text with only the decoder's message; the loop
// adds the common prefix, so every row checks both which field failed and the exact wording.
TEST_F(RegisterCommands, DecodingTextsOfTheRealRecords) {
  struct Row {
    const char* command;
    const char* args;
    const char* message;
  } rows[] = {
      {"save_customer", "", "command save_customer missing required key input"},
      {"save_customer", R"({"input":null})", "invalid type: null, expected struct CustomerInput"},
      {"save_customer", R"({"input":{}})", "missing field `name`"},
      {"save_vehicle", R"({"input":{}})", "missing field `customer_id`"},
      {"save_workshop", R"({"input":{}})", "missing field `name`"},
      {"set_vehicle_archived", R"({"input":{}})", "missing field `id`"},
      {"save_employee", R"({"input":{}})", "missing field `name`"},
      {"save_catalog_entry", R"({"input":{}})", "missing field `kind`"},
      {"save_specialties", R"({"input":{}})", "missing field `codes`"},
      {"save_personalization", R"({"input":{}})", "missing field `expected_version`"},
      {"save_vehicle", R"({"input":{"Plate":"x"}})",
       "unknown field `Plate`, expected one of `id`, `customer_id`, `plate`, `brand`, `model`, `year`, `color`, `notes`"},
      {"save_vehicle", R"({"input":{"customer_id":"c","plate":"p","brand":"b","model":"m","color":"","notes":"","year":2020.0}})",
       "invalid type: floating point `2020.0`, expected i32"},
      {"save_vehicle", R"({"input":{"customer_id":"c","plate":"p","brand":"b","model":"m","color":"","notes":"","year":3000000000}})",
       "invalid value: integer `3000000000`, expected i32"},
      {"set_customer_archived", R"({"input":["id"]})", "invalid length 1, expected struct ArchiveInput with 2 elements"},
      {"set_employee_archived", R"({"input":{"id":"x","archived":"true"}})",
       "invalid type: string \"true\", expected a boolean"},
      {"save_workshop", R"({"input":{"name":"a","phone":"","email":"","address":"","x":1}})",
       "unknown field `x`, expected one of `name`, `phone`, `email`, `address`, `logo`"},
      {"save_catalog_entry", R"({"input":{"kind":"brand","name":"x","zzz":1}})",
       "unknown field `zzz`, expected one of `kind`, `name`, `brand`"},
      {"save_specialties", R"({"input":{"codes":["ac",1]}})", "invalid type: integer `1`, expected a string"},
      {"save_specialties", R"({"input":{"codes":null,"x":1}})", "invalid type: null, expected a sequence"},
      {"set_customer_archived", R"({"input":{"x":1}})", "unknown field `x`, expected `id` or `archived`"},
  };
  // For example, the third row must answer exactly "err:invalid args `input` for command
  // `save_customer`: missing field `name`".
  for (const auto& row : rows) {
    EXPECT_EQ(call(row.command, row.args),
              std::string("err:invalid args `input` for command `") + row.command + "`: " + row.message)
        << row.command << " " << row.args;
  }
}

TEST_F(RegisterCommands, AnswersKeepDeclarationOrder) {
  // The name carries spaces on both sides; the workspace check below shows it stored trimmed.
  const auto saved = call("save_customer", R"({"input":{"name":" Maria ","document":"","phone":"","email":"","address":"","notes":""}})");
  ASSERT_TRUE(saved.starts_with("ok:\"")) << saved;
  // Three bytes of "ok:" plus a 36-character id in two quotes, 38 bytes in all.
  EXPECT_EQ(saved.size(), 3 + 38u);
  // substr(4, 36) skips `ok:"` and takes the bare id; the archive input is sent as a positional
  // array of id and flag.
  EXPECT_EQ(call("set_customer_archived", R"({"input":[")" + saved.substr(4, 36) + R"(",false]})"), "ok:null");
  // An input value is passed and the workspace is still answered.
  const auto workspace = call("load_workspace", R"({"input":"ignored"})");
  // The workshop comes first and the customers follow, with each record's id as its first key.
  ASSERT_TRUE(workspace.starts_with(R"(ok:{"workshop":{"name":"Minha oficina","phone":"","email":"","address":"","logo":null},"customers":[{"id":)"))
      << workspace;
  EXPECT_NE(workspace.find(R"("name":"Maria","document":"")"), std::string::npos);
  EXPECT_EQ(call("load_specialties"), "ok:[]");
  EXPECT_TRUE(call("load_personalization").starts_with(R"(ok:{"installation_kind":"new","status":"not_started","step":0,"settings":{"profile":null,)"));
  EXPECT_TRUE(call("load_vehicle_catalog").starts_with(R"(ok:{"brands":[{"id":"seed-brand-audi","name":"Audi","custom":false,"brand_id":null})"));
  // A validation refusal is answered as its bare sentence, with none of the "invalid args" prefix
  // that decoding failures carry.
  EXPECT_EQ(call("save_specialties", R"({"input":{"codes":["Paint"]}})"), "err:Especialidade inválida.");
  EXPECT_EQ(call("list_employees"), "ok:[]");
}

}  // namespace
}  // namespace velno::test
