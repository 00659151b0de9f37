// Shared pieces of the connection and lock tests: a temporary folder, a stand-in list of 17
// small migration scripts, and raw access to a database file beside the one under test.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "common/embedded_file.hpp"

namespace velno::test {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("velno-db-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// 17 scripts that each log their number into `applied`; script 7 creates the personalization
// singleton and script 13 the maintenance singleton that the first-run marks update, as the
// real schema does. Entry i can be replaced before use.
class StandInScripts {
 public:
  StandInScripts() {
    for (int n = 1; n <= 17; ++n) {
      std::string sql;
      if (n == 1) sql = "CREATE TABLE applied(n INTEGER NOT NULL) STRICT;";
      if (n == 2)
        sql =
            "CREATE TABLE parent(id TEXT PRIMARY KEY) STRICT;"
            "CREATE TABLE child(parent_id TEXT REFERENCES parent(id)) STRICT;";
      if (n == 7)
        sql =
            "CREATE TABLE app_personalization(id INTEGER PRIMARY KEY CHECK(id=1),"
            " installation_kind TEXT NOT NULL DEFAULT 'existing') STRICT;"
            "INSERT INTO app_personalization(id) VALUES(1);";
      if (n == 13)
        sql =
            "CREATE TABLE app_maintenance(id INTEGER PRIMARY KEY CHECK(id=1),"
            " installation_id TEXT NOT NULL DEFAULT '') STRICT;"
            "INSERT INTO app_maintenance(id) VALUES(1);";
      sql += "INSERT INTO applied VALUES(" + std::to_string(n) + ");";
      sources_.push_back(sql);
    }
  }
  void replace(int n, std::string sql) { sources_[static_cast<std::size_t>(n - 1)] = std::move(sql); }
  std::vector<EmbeddedFile> files() const {
    std::vector<EmbeddedFile> files;
    for (const auto& sql : sources_) files.push_back({"stand-in.sql", sql});
    return files;
  }
  const std::string& sql(int n) const { return sources_[static_cast<std::size_t>(n - 1)]; }

 private:
  std::vector<std::string> sources_;
};

// A plain connection to a file, outside open_database, for preparing and inspecting files.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "cannot open " << file;
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* handle() const { return db_; }
  int try_exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  void exec(const std::string& sql) {
    EXPECT_EQ(try_exec(sql), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
  }
  // The rows of `sql` as one text: columns joined by "|", rows by ",".
  std::string rows(const std::string& sql) { return query_rows(db_, sql); }

  static std::string query_rows(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      return std::string("error: ") + sqlite3_errmsg(db);
    std::string text;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      if (!text.empty()) text += ',';
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) text += '|';
        const auto* value = sqlite3_column_text(statement, i);
        text += value ? reinterpret_cast<const char*>(value) : "NULL";
      }
    }
    if (rc != SQLITE_DONE) text = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return text;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace velno::test
