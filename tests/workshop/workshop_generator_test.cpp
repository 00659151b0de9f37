// The ten-year workshop generator at a small scale: the file is a valid database of the current
// schema (integrity, references, the ledger's balance rule), its photo rows have their files,
// a second run writes the same bytes, a run that holds the ledger's balance guard (as the full
// scale does) writes the same rows and leaves the schema exactly as migrated, and every command
// answers on it through the real dispatcher.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "bridge/command_registry.hpp"
#include "bridge/command_names.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "workshop/command_caller.hpp"
#include "workshop/generator.hpp"

namespace velno::test {
namespace {

constexpr workshop::WorkshopScale kSmall{.factor = 0.002};

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Every row of `sql` as one text, rows separated by '\n'.
std::string rows(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::string out;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      const auto* text = sqlite3_column_text(statement, c);
      out += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    out += '\n';
  }
  sqlite3_finalize(statement);
  return out;
}

// The schema and every row of every table, tables in schema order and rows in rowid order.
std::string contents(sqlite3* db) {
  std::string out = rows(db, "PRAGMA user_version") + rows(db, "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_schema ORDER BY rowid");
  const auto tables = rows(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid");
  for (std::size_t start = 0, end; (end = tables.find('\n', start)) != std::string::npos; start = end + 1) {
    const auto table = tables.substr(start, end - start);
    out += table + ":\n" + rows(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str());
  }
  return out;
}

std::string schema_of(const std::filesystem::path& database) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto schema = rows(db, "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_schema ORDER BY rowid");
  sqlite3_close(db);
  return schema;
}

std::string contents_of(const std::filesystem::path& database) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto text = contents(db);
  sqlite3_close(db);
  return text;
}

class SmallWorkshop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    auto generated = workshop::generate_workshop(folder_->path() / "first", kSmall);
    ASSERT_TRUE(generated) << generated.error();
    database_ = generated->database;
  }
  static void TearDownTestSuite() { delete folder_; }

  static inline TempFolder* folder_ = nullptr;
  static inline std::filesystem::path database_;
};

TEST_F(SmallWorkshop, IsAValidDatabaseOfTheCurrentSchema) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(rows(db, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(rows(db, "PRAGMA foreign_key_check"), "");
  EXPECT_EQ(rows(db, "PRAGMA user_version"), "17\n");
  EXPECT_EQ(rows(db, "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(workshop::ledger_balance_violations(db), 0);
  // Every table that the areas write has rows.
  for (std::string_view table : {"customers", "vehicles", "employees", "inspections", "inspection_checklist",
                                 "inspection_damages", "inspection_photos", "inspection_history", "estimates",
                                 "estimate_revisions", "estimate_items", "estimate_events", "estimate_decisions",
                                 "service_orders", "service_order_tasks", "service_order_materials",
                                 "service_order_events", "service_order_task_production", "inventory_products",
                                 "suppliers", "purchase_orders", "purchase_items", "inventory_events",
                                 "inventory_movements", "inventory_reservations", "inventory_reservation_entries",
                                 "finance_accounts", "finance_titles", "finance_events", "finance_transfers",
                                 "finance_entries", "finance_order_links", "finance_payment_details", "appointments",
                                 "appointment_events", "agenda_resources", "appointment_resources",
                                 "agenda_resource_events", "workshop_specialties"}) {
    EXPECT_NE(rows(db, ("SELECT count(*) > 0 FROM " + std::string(table)).c_str()), "0\n") << table;
  }
  // Statuses spread as a workshop's: most orders delivered, some still open.
  EXPECT_EQ(rows(db, "SELECT count(*) > 0 FROM service_orders WHERE status='delivered'"), "1\n");
  EXPECT_EQ(rows(db, "SELECT count(*) > 0 FROM service_orders WHERE status IN ('open','in_progress','waiting_parts')"), "1\n");
  // Every photo row has its two files.
  std::set<std::string> files;
  for (const auto& file : std::filesystem::directory_iterator(database_.parent_path() / "inspection-media"))
    files.insert(file.path().filename().string());
  const auto names = rows(db, "SELECT file_name || '\n' || thumbnail_name FROM inspection_photos");
  std::size_t listed = 0;
  for (std::size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos; start = end + 1, ++listed)
    EXPECT_TRUE(files.contains(names.substr(start, end - start))) << names.substr(start, end - start);
  EXPECT_EQ(listed, files.size());
  sqlite3_close(db);
}

TEST_F(SmallWorkshop, ASecondRunWritesTheSameBytes) {
  auto again = workshop::generate_workshop(folder_->path() / "second", kSmall);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(file_bytes(again->database) == file_bytes(database_));
}

// The full scale writes its ledger with the balance guard held to its archive test and proves
// the balance rule afterwards; the rows must be those the real guard accepts, and the guard's
// text must come back byte for byte: the schema is the freshly migrated one.
TEST_F(SmallWorkshop, HoldingTheBalanceGuardWritesTheSameRowsAndRestoresTheSchema) {
  auto held = workshop::generate_workshop(folder_->path() / "held", {.factor = kSmall.factor, .prove_balances_after = true});
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(contents_of(held->database) == contents_of(database_));

  const auto fresh = folder_->path() / "fresh.sqlite3";
  ASSERT_TRUE(db::open_database(fresh).has_value());
  const auto migrated = schema_of(fresh);
  EXPECT_NE(migrated.find("finance_balance_guard"), std::string::npos);
  EXPECT_EQ(schema_of(held->database), migrated);
  EXPECT_EQ(schema_of(database_), migrated);
}

TEST_F(SmallWorkshop, EveryCommandAnswers) {
  workshop::CommandCaller caller(database_);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const auto first = [&](const char* sql) {
    auto text = rows(db, sql);
    return text.substr(0, text.find('\n'));
  };
  const auto customer = first("SELECT id FROM customers WHERE archived_at IS NULL ORDER BY rowid LIMIT 1");
  const auto vehicle = first("SELECT id FROM vehicles WHERE archived_at IS NULL ORDER BY rowid LIMIT 1");
  const auto employee = first("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY rowid LIMIT 1");
  const auto version = first("SELECT version FROM app_personalization");
  const auto inspection = first("SELECT id FROM inspections ORDER BY number DESC LIMIT 1");
  sqlite3_close(db);

  // The personalization was stored by the command itself: it reads back, and a second
  // completion over it is accepted.
  const auto personalization = caller.call("load_personalization");
  EXPECT_NE(personalization.text.find(R"("profile":"multiservice")"), std::string::npos) << personalization.text;
  EXPECT_NE(personalization.text.find(R"("status":"completed")"), std::string::npos) << personalization.text;
  const auto saved = caller.call(
      "save_personalization",
      R"({"input":{"expected_version":)" + version +
          R"(,"action":"complete","step":5,"draft":{"workshop":{"name":"Auto Center São Jorge","phone":"","email":"",)"
          R"("address":""},"specialties":["mechanical"],"settings":{"profile":"mechanical","checklist":"mechanical"}}}})");
  EXPECT_TRUE(saved.resolved) << saved.text;
  std::set<std::string_view> answered{"load_personalization", "save_personalization"};

  // The other built commands with an input they accept.
  const std::pair<std::string_view, std::string> built[] = {
      {"set_edit_guard", R"({"input":{"dirty":false,"busy":false}})"},
      {"load_workspace", ""},
      {"load_record_history", R"({"input":{"subject":"customer","id":")" + customer + R"(","limit":25}})"},
      {"list_employees", ""},
      {"load_vehicle_catalog", ""},
      {"load_specialties", ""},
      {"save_customer", R"({"input":{"name":"Cliente Novo","document":"","phone":"","email":"","address":"","notes":""}})"},
      {"save_vehicle", R"({"input":{"customer_id":")" + customer +
                           R"(","plate":"ZZZ9Z99","brand":"Fiat","model":"Argo","year":2024,"color":"Prata","notes":""}})"},
      {"save_workshop", R"({"input":{"name":"Auto Center São Jorge","phone":"","email":"","address":""}})"},
      {"save_employee", R"({"input":{"name":"Funcionário Novo","role":"","phone":"","email":"","notes":""}})"},
      {"set_employee_archived", R"({"input":{"id":")" + employee + R"(","archived":false}})"},
      {"set_vehicle_archived", R"({"input":{"id":")" + vehicle + R"(","archived":false}})"},
      {"set_customer_archived", R"({"input":{"id":")" + customer + R"(","archived":false}})"},
      {"save_catalog_entry", R"({"input":{"kind":"color","name":"Verde Musgo"}})"},
      {"save_specialties", R"({"input":{"codes":["mechanical","brakes"]}})"},
      {"list_inspections", ""},
      {"list_employee_inspections", R"({"input":{"id":")" + employee + R"("}})"},
      {"get_inspection", R"({"input":{"id":")" + inspection + R"("}})"},
  };
  for (const auto& [command, arguments] : built) {
    const auto answer = caller.call(command, arguments);
    EXPECT_TRUE(answer.resolved) << command << ": " << answer.text;
    answered.insert(command);
  }
  // A new draft saved, then cancelled.
  const auto draft = caller.call(
      "save_inspection",
      R"({"input":{"vehicle_id":")" + vehicle + R"(","inspected_at":"2026-03-05T14:30","responsible":"",)"
          R"("employee_id":")" + employee + R"(","mileage":1000,"fuel":"1/2","notes":"","damages":[],"photos":[],)"
          R"("checklist":[)" + [] {
            std::string items;
            for (const char* key : {"keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield",
                                    "glass", "headlights", "taillights", "tires", "accessories"}) {
              items += std::string(items.empty() ? "" : ",") + R"({"item_key":")" + key + R"(","state":"regular","notes":""})";
            }
            return items;
          }() + "]}}");
  ASSERT_TRUE(draft.resolved) << draft.text;
  const auto draft_id = draft.text.substr(draft.text.find(R"("id":")") + 6, 36);
  const auto cancelled = caller.call("transition_inspection", R"({"input":{"id":")" + draft_id +
                                                                   R"(","expected_version":2,"status":"cancelled","actor":"","reason":"Teste"}})");
  EXPECT_TRUE(cancelled.resolved) << cancelled.text;
  answered.insert({"save_inspection", "transition_inspection"});
  // Every other name answers an empty input on the ten-year workshop with a sentence: a
  // refusal of the input or "not built yet", never a crash or a silence.
  for (const auto name : bridge::kCommandNames) {
    if (answered.contains(name)) continue;
    const auto answer = caller.call(name, R"({"input":{}})");
    EXPECT_FALSE(answer.text.empty()) << name;
  }
}

}  // namespace
}  // namespace velno::test
