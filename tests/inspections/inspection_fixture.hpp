// The inspection commands through the real dispatcher over a database file opened and migrated
// as start-up does, in a data folder of its own: one active customer with a vehicle, one active
// employee, and a valid new inspection record to start each case from.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "db/lock.hpp"

namespace velno::test {

inline constexpr auto kCustomerId = "c0000000-0000-4000-8000-000000000001";
inline constexpr auto kVehicleId = "a0000000-0000-4000-8000-000000000001";
inline constexpr auto kEmployeeId = "e0000000-0000-4000-8000-000000000001";
inline constexpr auto kEmployeeName = "Ana Souza";

class InspectionCommands : public ::testing::Test {
 protected:
  InspectionCommands() {
    auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
    EXPECT_TRUE(opened) << opened.error();
    database_ = std::make_shared<db::Database>(std::move(*opened));
    states_->manage(database_);
    sql(std::string("INSERT INTO customers(id,name,document,phone) VALUES('") + kCustomerId +
        "','Maria Lima','12345678901','11 5555-0000');"
        "INSERT INTO vehicles(id,customer_id,plate,brand,model,year,color) VALUES('" + kVehicleId + "','" +
        kCustomerId + "','ABC1D23','Fiat','Uno',2015,'Prata');"
        "INSERT INTO employees(id,name) VALUES('" + kEmployeeId + "','" + kEmployeeName + "');");
  }

  const std::filesystem::path& data_folder() const { return folder_.path(); }
  std::filesystem::path media_folder() const { return folder_.path() / "inspection-media"; }

  // "ok:<json>" or "err:<text>" of one call with the arguments' JSON text; an asynchronous
  // command's answer is waited for.
  std::string call_text(std::string_view command, std::string args = "") {
    auto answer = std::make_shared<std::promise<bridge::Answer>>();
    auto arrived = answer->get_future();
    dispatcher_.dispatch({}, command, bridge::CallArguments{std::move(args)},
                         [answer](bridge::Answer a) { answer->set_value(std::move(a)); });
    if (arrived.wait_for(std::chrono::minutes(2)) != std::future_status::ready) return "no answer";
    const auto got = arrived.get();
    return (got.resolved ? "ok:" : "err:") + got.text;
  }
  std::string call(std::string_view command) { return call_text(command); }
  std::string call(std::string_view command, const nlohmann::json& input) {
    return call_text(command, nlohmann::json{{"input", input}}.dump());
  }
  // The answer of a call that must succeed, parsed (objects keep their written key order).
  nlohmann::ordered_json ok(std::string_view command, const nlohmann::json& input) {
    const std::string answer = call(command, input);
    EXPECT_TRUE(answer.starts_with("ok:")) << command << " " << input.dump() << " -> " << answer;
    if (!answer.starts_with("ok:")) return nullptr;
    return nlohmann::ordered_json::parse(answer.substr(3));
  }

  // A valid record of a new draft: no template (the 13 default keys, all unchecked), the
  // active employee, mileage and fuel set, no damages or photos.
  static nlohmann::json new_input() {
    nlohmann::json checklist = nlohmann::json::array();
    for (const char* key : {"keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield",
                            "glass", "headlights", "taillights", "tires", "accessories"}) {
      checklist.push_back({{"item_key", key}, {"state", "unchecked"}, {"notes", ""}});
    }
    return {{"vehicle_id", kVehicleId},  {"inspected_at", "2026-03-05T14:30"}, {"responsible", ""},
            {"employee_id", kEmployeeId}, {"mileage", 42000},                   {"fuel", "1/2"},
            {"notes", ""},                {"checklist", checklist},              {"damages", nlohmann::json::array()},
            {"photos", nlohmann::json::array()}};
  }
  // The record that saves an answered detail again unchanged.
  static nlohmann::json edit_input(const nlohmann::ordered_json& detail) {
    nlohmann::json input = new_input();
    input["id"] = detail["id"];
    input["expected_version"] = detail["version"];
    input["vehicle_id"] = detail["vehicle_id"];
    input["inspected_at"] = detail["inspected_at"];
    input["responsible"] = detail["responsible"];
    input["employee_id"] = detail["employee_id"];
    input["mileage"] = detail["mileage"];
    input["fuel"] = detail["fuel"];
    input["notes"] = detail["notes"];
    input["checklist"] = detail["checklist"];
    input["damages"] = detail["damages"];
    input["photos"] = nlohmann::json::array();
    for (const auto& photo : detail["photos"]) {
      input["photos"].push_back({{"id", photo["id"]}, {"region", photo["region"]}, {"damage_id", photo["damage_id"]},
                                 {"caption", photo["caption"]}, {"position", photo["position"]}});
    }
    const auto& frozen = detail["checklist_template"];
    input["checklist_template"] =
        frozen.is_null() ? nlohmann::json(nullptr) : nlohmann::json{{"code", frozen["code"]}, {"version", frozen["version"]}};
    return input;
  }

  // Runs SQL under the database lock (setup and changes made behind the program's back).
  void sql(const std::string& text) {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard) << guard.error();
    char* message = nullptr;
    if (sqlite3_exec(guard->connection(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << (message ? message : "?") << " in " << text;
    }
    sqlite3_free(message);
  }
  // Runs SQL with the template freeze lifted for its length, as a file changed by another
  // program could be.
  void sql_past_template_freeze(const std::string& text) {
    const std::string trigger = scalar("SELECT sql FROM sqlite_schema WHERE name='inspection_template_frozen'");
    sql("DROP TRIGGER inspection_template_frozen;" + text + ";" + trigger);
  }
  // The first column of the first row as text ("" for none or NULL).
  std::string scalar(const std::string& text) {
    auto guard = db::lock_database(*database_);
    EXPECT_TRUE(guard) << guard.error();
    if (!guard) return "";
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(guard->connection(), text.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(guard->connection()) << " in " << text;
      return value;
    }
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }
  // Every row of the inspection tables and the version counters, as one text: equal texts
  // before and after a refused command mean it changed nothing.
  std::string inspection_tables() {
    std::string all;
    for (const char* table :
         {"inspections", "inspection_checklist", "inspection_damages", "inspection_photos", "inspection_history"}) {
      all += scalar(std::string("SELECT json_group_array(json_array(*)) FROM (SELECT * FROM ") + table +
                    " ORDER BY rowid)") +
             "\n";
    }
    return all;
  }

  // A photo row of a draft with its two files in the media folder (as an import leaves them).
  void add_photo_row(const std::string& inspection_id, const std::string& photo_id, int position,
                     bool with_files = true) {
    sql("INSERT INTO inspection_photos(id,inspection_id,region,position,file_name,thumbnail_name,width,height,bytes) "
        "VALUES('" + photo_id + "','" + inspection_id + "','Frente'," + std::to_string(position) + ",'" + photo_id +
        ".jpg','" + photo_id + ".thumb.jpg',1200,900,4);");
    if (with_files) add_photo_files(photo_id);
  }
  void add_photo_files(const std::string& photo_id) {
    std::filesystem::create_directories(media_folder());
    write_file(media_folder() / (photo_id + ".jpg"), "jpeg");
    write_file(media_folder() / (photo_id + ".thumb.jpg"), "thumb");
  }
  static void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  TempFolder folder_;
  std::shared_ptr<db::Database> database_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  bridge::Dispatcher dispatcher_{states_, app::register_commands, 1};
};

}  // namespace velno::test
