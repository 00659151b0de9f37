// What the tests of the sums kept with the connection share: the current report's first row
// with the dashboard, read through a fixture's dispatcher, and a write by another connection.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velno::test {

struct ReportAndDashboard {
  nlohmann::json row;        // the first row of the current report of the kind
  nlohmann::json dashboard;  // the dashboard's answer
};

// `call(command, arguments)` answers "ok:<json>" or "err:<text>", as the fixtures' call does.
template <class Call>
ReportAndDashboard current_report_and_dashboard(Call&& call, std::string_view kind) {
  const auto report = call("load_report", R"({"input":{"kind":")" + std::string(kind) +
                                              R"(","from":"2020-01-01","until":"2020-01-01","current":true}})");
  const auto dashboard = call("load_operations_dashboard", R"({"input":{"from":"2020-01-01","until":"2020-01-01"}})");
  EXPECT_TRUE(report.starts_with("ok:") && dashboard.starts_with("ok:")) << report << " " << dashboard;
  if (!report.starts_with("ok:") || !dashboard.starts_with("ok:")) return {};
  return {nlohmann::json::parse(report.substr(3))["rows"].at(0), nlohmann::json::parse(dashboard.substr(3))};
}

// Runs `sql` on a connection of its own to `database`, as another process would.
inline void exec_on_another_connection(const std::filesystem::path& database, const std::string& sql) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(other);
}

}  // namespace velno::test
