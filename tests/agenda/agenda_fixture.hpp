// The agenda commands through the real dispatcher over a migrated database file, with the
// local zone pinned to São Paulo (−03:00 all year since 2019): an active employee, a customer
// with a vehicle, builders of envelopes and payloads, and a second connection to look at rows.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "common/ids.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "support/scoped_time_zone.hpp"

namespace velno::test {

using nlohmann::json;

class AgendaFixture : public ::testing::Test {
 protected:
  AgendaFixture() {
    auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
    EXPECT_TRUE(opened) << opened.error();
    states_->manage(std::make_shared<db::Database>(std::move(*opened)));
    EXPECT_EQ(sqlite3_open(path().c_str(), &raw_), SQLITE_OK);
    sqlite3_busy_timeout(raw_, 5000);
    employee_ = save("save_employee", {{"name", "Ana Souza"}, {"role", ""}, {"phone", ""}, {"email", ""}, {"notes", ""}});
    customer_ = add_customer("Maria Lima");
    vehicle_ = add_vehicle(customer_, "ABC1D23");
  }
  ~AgendaFixture() override { sqlite3_close(raw_); }

  std::string path() const { return (folder_.path() / "vezivud.sqlite3").string(); }

  // "ok:<json>" or "err:<text>" of one synchronous call with the arguments text as sent.
  std::string call(std::string_view command, std::string args) {
    std::optional<bridge::Answer> answer;
    dispatcher_.dispatch({}, command, bridge::CallArguments{std::move(args)},
                         [&](bridge::Answer a) { answer = std::move(a); });
    if (!answer) return "no answer";
    return (answer->resolved ? "ok:" : "err:") + answer->text;
  }
  std::string call(std::string_view command, const json& input) {
    return call(command, json{{"input", input}}.dump());
  }
  // The value of a call that must succeed (null after a failure, which fails the test).
  json ok(std::string_view command, const json& input) {
    const auto answer = call(command, input);
    if (!answer.starts_with("ok:")) {
      ADD_FAILURE() << command << " " << input.dump() << " -> " << answer;
      return nullptr;
    }
    return json::parse(answer.substr(3));
  }
  // The sentence of a call that must be refused.
  std::string refusal(std::string_view command, const json& input) {
    const auto answer = call(command, input);
    if (!answer.starts_with("err:")) {
      ADD_FAILURE() << command << " " << input.dump() << " was accepted";
      return answer;
    }
    return answer.substr(4);
  }
  std::string save(std::string_view command, const json& input) { return ok(command, input).get<std::string>(); }

  std::string add_customer(const std::string& name) {
    return save("save_customer",
                {{"name", name}, {"document", ""}, {"phone", ""}, {"email", ""}, {"address", ""}, {"notes", ""}});
  }
  std::string add_vehicle(const std::string& customer, const std::string& plate) {
    return save("save_vehicle", {{"customer_id", customer}, {"plate", plate}, {"brand", "Fiat"}, {"model", "Uno"},
                                 {"year", 2020}, {"color", ""}, {"notes", ""}});
  }
  std::string add_employee(const std::string& name) {
    return save("save_employee", {{"name", name}, {"role", ""}, {"phone", ""}, {"email", ""}, {"notes", ""}});
  }

  // An envelope of `change_agenda` by the fixture's employee under a new request id.
  json envelope(std::string_view action, json payload, std::optional<std::string> entity = std::nullopt,
                std::optional<std::int64_t> version = std::nullopt) {
    json e = {{"request_id", new_record_id()}, {"employee_id", employee_}, {"action", action}, {"payload", payload}};
    e["entity_id"] = entity ? json(*entity) : json(nullptr);
    e["expected_version"] = version ? json(*version) : json(nullptr);
    return e;
  }

  // A valid `save` payload for the fixture's vehicle, on day `day` of March 2030 from
  // `start` to `end` local time ("HH:MM").
  json appointment(int day, std::string_view start, std::string_view end) {
    return {{"title", "Revisão"}, {"customer_id", customer_}, {"vehicle_id", vehicle_}, {"employee_id", nullptr},
            {"order_id", nullptr}, {"specialty", "mechanical"}, {"specialty_label", "Mecânica geral"},
            {"starts_at", at(day, start)}, {"ends_at", at(day, end)}, {"priority", "normal"}, {"notes", ""},
            {"allow_overlap", false}, {"overlap_reason", ""}, {"resource_ids", nullptr}};
  }
  static std::string at(int day, std::string_view time) {
    char text[40];
    std::snprintf(text, sizeof text, "2030-03-%02dT%.5s:00-03:00", day, time.data());
    return text;
  }

  json create(const json& payload) { return ok("change_agenda", envelope("save", payload)); }
  // A new unit of the given name and kind.
  json add_resource(const std::string& name, std::string_view kind = "box") {
    return ok("change_agenda", envelope("resource_save", {{"name", name}, {"kind", kind}, {"notes", ""}}));
  }

  // SQL on the fixture's second connection.
  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(raw_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << (message ? message : "?") << " in " << sql;
    }
    sqlite3_free(message);
  }
  std::string scalar(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(raw_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(raw_) << " in " << sql;
      return value;
    }
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }
  long long count(const std::string& sql) { return std::stoll(scalar(sql)); }

  ScopedTimeZone zone_{"America/Sao_Paulo"};
  TempFolder folder_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  bridge::Dispatcher dispatcher_{states_, app::register_commands, 1};
  sqlite3* raw_ = nullptr;
  std::string employee_, customer_, vehicle_;
};

}  // namespace velno::test
