// The report commands through the real dispatcher over a migrated database file, with the local
// zone pinned to São Paulo: rows are written straight into the tables (the schema's checks and
// triggers still apply) by small builders, and a save dialog answers as the test says.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "app/managed_states.hpp"
#include "bridge/app_handle.hpp"
#include "bridge/bridge_test_support.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/sql_functions.hpp"
#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/scoped_time_zone.hpp"

namespace velno::test {

using nlohmann::json;

// A save dialog that records what it was asked and answers `answer` (nothing: cancelled).
class AnsweringDialogs final : public platform::NativeDialogs {
 public:
  std::optional<std::filesystem::path> answer;
  std::vector<platform::SaveFileDialog> asked;

  void show_message(platform::MessageDialog, std::function<void(bool)> on_answer) override { on_answer(false); }
  std::optional<std::filesystem::path> save_file(const platform::SaveFileDialog& dialog) override {
    asked.push_back(dialog);
    return answer;
  }
  std::optional<std::filesystem::path> pick_folder(const platform::FolderDialog&) override { return std::nullopt; }
};

class DialogApp final : public bridge::AppHandle {
 public:
  void request_exit(int) override {}
  platform::NativeDialogs& dialogs() override { return dialogs_; }
  AnsweringDialogs dialogs_;
};

class ReportWorld : public ::testing::Test {
 protected:
  ReportWorld() {
    EXPECT_TRUE(db::register_sql_functions(db_.handle()));
    auto opened = db::open_database(db_.path());
    EXPECT_TRUE(opened) << opened.error();
    app::manage_states(*states_, std::move(*opened));
    add_employee(db_, "e1");
  }

  // "ok:<json>" or "err:<text>" of one call with `input` as its argument.
  std::string call(std::string_view command, const json& input) {
    auto box = std::make_shared<AnswerBox>();
    dispatcher_.dispatch(bridge::CallContext{"main", bridge::CallOrigin::local, app_}, command,
                         bridge::CallArguments{json{{"input", input}}.dump()},
                         [box](bridge::Answer answer) { box->put(std::move(answer)); });
    return box->wait();
  }
  json ok(std::string_view command, const json& input) {
    const auto answer = call(command, input);
    if (!answer.starts_with("ok:")) {
      ADD_FAILURE() << command << " " << input.dump() << " -> " << answer;
      return nullptr;
    }
    return json::parse(answer.substr(3));
  }
  std::string refusal(std::string_view command, const json& input) {
    const auto answer = call(command, input);
    if (!answer.starts_with("err:")) ADD_FAILURE() << command << " " << input.dump() << " was accepted";
    return answer.substr(4);
  }

  // A finance account (may go negative) and an event of employee e1 for the rows below.
  void account(std::string_view id, bool archived = false) {
    run(db_, "INSERT INTO finance_accounts(id,name,kind,allow_negative) VALUES(?1,'Conta '||?1,'bank',1)", {id});
    if (archived) db_.exec("UPDATE finance_accounts SET archived_at='2026-01-01T00:00:00.000Z' WHERE id='" + std::string(id) + "'");
  }
  void event(std::string_view id, std::string_view entity = "x", std::string_view action = "test") {
    run(db_,
        "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
        "VALUES(?1,'req-'||?1,'{}',?2,?3,'{}','e1','Ana Souza')",
        {id, entity, action});
  }
  // A manual title due on `due`, receivable from "c1" or payable to another party.
  void title(std::string_view id, int number, std::string_view direction, long long cents, std::string_view due,
             std::string_view category = "Geral") {
    if (db_.count("SELECT count(*) FROM customers WHERE id='c1'") == 0) add_customer(db_, "c1");
    run(db_,
        "INSERT INTO finance_titles(id,number,direction,category,description,amount_cents,due_date,party_kind,"
        "customer_id,party_name) VALUES(?1,CAST(?2 AS integer),?3,?6,'Título '||?1,CAST(?4 AS integer),?5,CASE ?3 "
        "WHEN 'receivable' THEN 'customer' ELSE 'other' END,CASE ?3 WHEN 'receivable' THEN 'c1' END,'Parte '||?1)",
        {id, std::to_string(number), direction, std::to_string(cents), due, category});
    event("ev-" + std::string(id), id, "title_create");
  }
  // An entry of `kind` on `account_id`; a payment or reversal names its title and settles
  // `cents` of it (signed by the title's direction). Notes default to "Lançamento <id>".
  void entry(std::string_view id, std::string_view account_id, std::string_view kind, long long signed_cents,
             std::string_view date, std::string_view title_id = "", std::string_view reverses = "",
             std::string_view notes = "") {
    event("ev-" + std::string(id));
    const bool settles = kind == "payment" || kind == "payment_reversal";
    run(db_,
        "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,entry_date,notes,"
        "reverses_id,event_id) VALUES(?1,?2,nullif(?3,''),?4,CAST(?5 AS integer),CASE WHEN ?7='1' THEN "
        "(SELECT CASE t.direction WHEN 'receivable' THEN CAST(?5 AS integer) ELSE -CAST(?5 AS integer) END FROM "
        "finance_titles t WHERE t.id=?3) END,?6,COALESCE(nullif(?9,''),'Lançamento '||?1),nullif(?8,''),'ev-'||?1)",
        {id, account_id, title_id, kind, std::to_string(signed_cents), date, settles ? "1" : "0", reverses, notes});
  }

  ScopedTimeZone zone_{"America/Sao_Paulo"};
  SchemaDb db_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  bridge::Dispatcher dispatcher_{states_, app::register_commands, 1};
  std::shared_ptr<DialogApp> app_ = std::make_shared<DialogApp>();
};

}  // namespace velno::test
