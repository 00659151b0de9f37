// A migrated database served by the real dispatcher, with the registers, an approved estimate
// revision and helpers that drive orders through `create_service_order` and
// `change_service_order` or put fixture rows straight into the tables.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "db/lock.hpp"
#include "support/dispatch_call.hpp"

namespace velno::test {

// Identifiers of the fixture's rows.
namespace ids {
// Fixed ids of the rows the constructor seeds, so tests can refer to them by name.
inline constexpr auto kCustomer = "11111111-1111-4111-8111-111111111111";
inline constexpr auto kOtherCustomer = "11111111-1111-4111-8111-222222222222";
inline constexpr auto kVehicle = "22222222-2222-4222-8222-111111111111";
inline constexpr auto kOtherVehicle = "22222222-2222-4222-8222-222222222222";
inline constexpr auto kEmployee = "33333333-3333-4333-8333-111111111111";  // "Ana Souza"
inline constexpr auto kOtherEmployee = "33333333-3333-4333-8333-222222222222";  // "Bruno Lima"
// Archived by the constructor, so the register holds it but not as an active employee.
inline constexpr auto kArchivedEmployee = "33333333-3333-4333-8333-333333333333";
// Linked to kVehicle and used only by kRevision.
inline constexpr auto kInspection = "44444444-4444-4444-8444-111111111111";
inline constexpr auto kEstimate = "55555555-5555-4555-8555-111111111111";
inline constexpr auto kRevision = "66666666-6666-4666-8666-111111111111";        // approved, five items
inline constexpr auto kIssuedRevision = "66666666-6666-4666-8666-222222222222";  // issued only
inline constexpr auto kBareRevision = "66666666-6666-4666-8666-333333333333";    // approved, no identity
}  // namespace ids

// The n-th identifier of series `series` (request ids, tasks, materials).
inline std::string numbered_id(int series, int n) {
  char id[64];  // 36 for the series and numbers used
  // The series is zero-padded to 8 digits and n to 12: numbered_id(5, 3) gives
  // "00000005-0000-4000-8000-000000000003".
  std::snprintf(id, sizeof id, "%08d-0000-4000-8000-%012d", series, n);
  return id;
}

// gtest builds a new fixture for each test, so every test gets its own temporary folder and
// database.
class OrderCommands : public ::testing::Test {
 protected:
  // Members are already built in declaration order, so folder_ and the dispatcher exist before the
  // database is opened and handed to the registry.
  OrderCommands() {
    auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
    EXPECT_TRUE(opened) << opened.error();
    database_ = std::make_shared<db::Database>(std::move(*opened));
    // The dispatcher reaches the database only through the registry it shares.
    states_->manage(database_);
    // Each name declared (a using-directive would leave kCustomer ambiguous beside another fixture's).
    using ids::kArchivedEmployee, ids::kBareRevision, ids::kCustomer, ids::kEmployee, ids::kEstimate;
    using ids::kInspection, ids::kIssuedRevision, ids::kOtherCustomer, ids::kOtherEmployee, ids::kOtherVehicle;
    using ids::kRevision, ids::kVehicle;
    // Two customers, each owning one vehicle below.
    exec(std::string("INSERT INTO customers(id,name,document,phone,email,address) VALUES") +
         "('" + kCustomer + "','Maria Souza','','11 99999-0000','maria@example.com','Rua A, 1')," +
         "('" + kOtherCustomer + "','João Lima','','','','')");
    exec(std::string("INSERT INTO vehicles(id,customer_id,plate,brand,model,year,color) VALUES") + "('" + kVehicle +
         "','" + kCustomer + "','ABC1D23','Fiat','Uno',2012,'Prata'),('" + kOtherVehicle + "','" + kOtherCustomer +
         "','XYZ9W87','VW','Gol',NULL,'')");
    // Three employees; the third is archived right after.
    exec(std::string("INSERT INTO employees(id,name) VALUES('") + kEmployee + "','Ana Souza'),('" + kOtherEmployee +
         "','Bruno Lima'),('" + kArchivedEmployee + "','Carla Dias')");
    exec(std::string("UPDATE employees SET archived_at='2025-01-01T00:00:00.000Z' WHERE id='") + kArchivedEmployee + "'");
    exec(std::string("INSERT INTO inspections(id,vehicle_id,inspected_at,responsible) VALUES('") + kInspection + "','" +
         kVehicle + "','2026-03-02T09:30:00-03:00','Ana Souza')");
    // One estimate, number 42, shared by all three revisions.
    exec(std::string("INSERT INTO estimates(id,number) VALUES('") + kEstimate + "',42)");
    // Inserts a revision, adds items for kRevision only, marks it issued with its snapshot, then
    // approves it if asked; issued and approved are set by separate updates.
    const auto revision = [&](const char* id, int number, const char* inspection, const char* snapshot,
                              const char* status) {
      exec(std::string("INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,inspection_id,"
                       "issue_date,valid_until,discount_kind,discount_value) VALUES('") +
           id + "','" + kEstimate + "'," + std::to_string(number) + ",'" + kCustomer + "','" + kVehicle + "'," +
           inspection + ",'2026-03-02','2026-03-17','fixed',0)");
      // Five items at positions 0 to 4; quantities are in milli and prices in cents.
      if (std::string_view(id) == kRevision) {
        // Two tasks around a part and a material, and a custom item, in position order.
        exec(std::string("INSERT INTO estimate_items(id,revision_id,position,category,category_label,description,unit,"
                         "quantity_milli,price_cents,notes) VALUES") +
             "('" + numbered_id(70, 1) + "','" + id + "',0,'labor','','Troca de pastilhas','hour',1500,20000,'eixo dianteiro')," +
             "('" + numbered_id(70, 2) + "','" + id + "',1,'parts','','Pastilha de freio','unit',2000,9000,'')," +
             "('" + numbered_id(70, 3) + "','" + id + "',2,'materials','','Fluido DOT4','liter',500,3000,'')," +
             "('" + numbered_id(70, 4) + "','" + id + "',3,'custom','Polimento','Polimento dos faróis','service',1000,5000,'')," +
             "('" + numbered_id(70, 5) + "','" + id + "',4,'labor','','Sangria do sistema','hour',500,8000,'')");
      }
      // The snapshot text is inserted as it stands inside the SQL string.
      exec(std::string("UPDATE estimate_revisions SET status='issued',snapshot='") + snapshot + "' WHERE id='" + id + "'");
      if (std::string_view(status) == "approved") {
        exec(std::string("UPDATE estimate_revisions SET status='approved' WHERE id='") + id + "'");
      }
    };
    // The inspection id is wrapped in quotes as an SQL literal; the temporary string lives until
    // the call returns, so c_str stays valid.
    revision(kRevision, 1,
             (std::string("'") + kInspection + "'").c_str(),
             R"j({"data":{"items":[]},"identity":{"customer":{"name":"Maria (orçamento)"},"vehicle":{"brand":"Fiat","model":"Uno","plate":"ABC1D23"},"workshop":{"name":"Oficina"}},"totals":{"total":45000}})j",
             "approved");
    // Passed unquoted, so the column gets SQL NULL.
    revision(kIssuedRevision, 2, "NULL", R"({"totals":{"total":100}})", "issued");
    revision(kBareRevision, 3, "NULL", R"({"totals":{"total":100}})", "approved");
  }

  // "ok:<json>" or "err:<text>" of one synchronous call.
  std::string call(std::string_view command, std::string args = "") {
    // One synchronous call; the reply is the "ok:" or "err:" text.
    return dispatch_call(dispatcher_, command, std::move(args));
  }
  std::string call_input(std::string_view command, const nlohmann::json& input) {
    // Commands take their input wrapped under the key "input".
    return call(command, nlohmann::json{{"input", input}}.dump());
  }
  // The answer's JSON, failing the test on a refusal.
  nlohmann::json answer(std::string_view command, const nlohmann::json& input) {
    // Parses what follows the three-character "ok:" prefix; on a refusal it records a failure and
    // answers null so the test can go on.
    const auto text = call_input(command, input);
    if (!text.starts_with("ok:")) {
      ADD_FAILURE() << command << " refused: " << text << " for " << input.dump();
      return nullptr;
    }
    return nlohmann::json::parse(text.substr(3));
  }
  // The refusal text, failing the test when the call is applied.
  std::string refusal(std::string_view command, const nlohmann::json& input) {
    // Mirror of answer: records a failure when the call is applied and answers a placeholder
    // instead of a refusal.
    const auto text = call_input(command, input);
    if (!text.starts_with("err:")) {
      ADD_FAILURE() << command << " applied: " << input.dump();
      return "(applied)";
    }
    return text.substr(4);
  }

  // Runs SQL on the served database under its lock; a failure fails the test.
  void exec(const std::string& sql) {
    // Takes the database lock for each call; ASSERT_TRUE returns from this function when the lock
    // fails.
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard) << guard.error();
    char* message = nullptr;
    // sqlite3_exec runs every statement in the text, so one call can hold BEGIN to COMMIT.
    if (sqlite3_exec(guard->connection(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << (message ? message : "?") << " in " << sql;
    }
    // sqlite3_free accepts a null pointer, so this runs on success too.
    sqlite3_free(message);
  }
  // The first column of the first row as text ("" for none or NULL).
  std::string scalar(const std::string& sql) {
    auto guard = db::lock_database(*database_);
    // No failure is recorded here; the caller sees "no lock" as the value.
    if (!guard) return "no lock";
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(guard->connection(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(guard->connection()) << " in " << sql;
    } else if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // sqlite3_finalize accepts a null statement, so this also runs after a failed prepare.
    sqlite3_finalize(statement);
    return value;
  }
  // The count comes back as text.
  std::string count(std::string_view table) { return scalar("SELECT count(*) FROM " + std::string(table)); }
  std::int64_t version_of(const std::string& order) {
    // An unknown order yields "", which std::stoll rejects by throwing.
    return std::stoll(scalar("SELECT version FROM service_orders WHERE id='" + order + "'"));
  }

  // A `CreateOrder` for the fixture's customer and vehicle, without an estimate.
  nlohmann::json create_input(int request) {
    // Request ids of created orders use series 1.
    return {{"request_id", numbered_id(1, request)}, {"customer_id", ids::kCustomer}, {"vehicle_id", ids::kVehicle},
            {"due_date", "2026-04-10"},              {"notes", "Barulho ao frear"}};
  }
  // Creates a standalone order and answers its document.
  nlohmann::json create_order(int request = 1) { return answer("create_service_order", create_input(request)); }

  // An `OrderChange` on `order` at its current version, by the fixture's employee.
  nlohmann::json change_input(const std::string& order, std::string action, nlohmann::json payload) {
    // The version is read just before each call, so a change does not meet a version mismatch;
    // request ids use series 2 and consume next_request_.
    return {{"id", order},
            {"expected_version", version_of(order)},
            {"request_id", numbered_id(2, next_request_++)},
            {"employee_id", ids::kEmployee},
            {"action", std::move(action)},
            {"payload", std::move(payload)}};
  }
  nlohmann::json change(const std::string& order, std::string action, nlohmann::json payload) {
    return answer("change_service_order", change_input(order, std::move(action), std::move(payload)));
  }
  std::string change_refusal(const std::string& order, std::string action, nlohmann::json payload) {
    return refusal("change_service_order", change_input(order, std::move(action), std::move(payload)));
  }

  // Payloads with every field, as the screens send them.
  static nlohmann::json task_payload(const std::string& id, std::string status, std::string notes = "",
                                     std::optional<std::string> employee = ids::kEmployee) {
    // The responsible defaults to kEmployee; std::nullopt sends a null employee_id.
    return {{"id", id},
            {"description", "Trocar pastilhas"},
            {"specialty", "brakes"},
            {"employee_id", employee ? nlohmann::json(*employee) : nlohmann::json(nullptr)},
            {"priority", "normal"},
            {"status", std::move(status)},
            {"due_date", ""},
            {"notes", std::move(notes)}};
  }
  // The quantity is in milli, so the default 1000 is one unit.
  static nlohmann::json material_payload(const std::string& id, std::int64_t quantity = 1000,
                                         std::string status = "planned") {
    return {{"id", id},         {"description", "Pastilha"}, {"quantity_milli", quantity},
            {"unit", "unit"},   {"notes", ""},               {"status", std::move(status)}};
  }
  static nlohmann::json status_payload(std::string status, std::string notes = "motivo registrado",
                                       std::string delivered_at = "") {
    // Always confirmed; the default note is long enough for cancelling.
    return {{"status", std::move(status)}, {"confirmed", true}, {"notes", std::move(notes)},
            {"delivered_at", std::move(delivered_at)}};
  }

  // Fixture rows: moves an order to `status` straight in the table, along the moves the schema
  // allows (a completed order first gets one completed task).
  void put_order_in(const std::string& order, std::string_view status) {
    // Writes the status straight to the row, so no version change or event is recorded.
    const auto move = [&](std::string_view to) {
      exec("UPDATE service_orders SET status='" + std::string(to) + "' WHERE id='" + order + "'");
    };
    // A draft order is left untouched, keeping the status it was created with.
    if (status == "draft") return;
    // Cancelled is set straight from whatever status the order has.
    if (status == "cancelled") return move("cancelled");
    move("open");
    if (status == "open") return;
    // waiting_parts is reached from open.
    if (status == "waiting_parts") return move("waiting_parts");
    move("in_progress");
    if (status == "in_progress") return;
    // Completing needs a completed task first, added with a series 99 id.
    exec("INSERT INTO service_order_tasks(id,order_id,description,specialty,priority,status,completed_at) VALUES('" +
         numbered_id(99, next_request_++) + "','" + order +
         "','Feito','brakes','normal','completed','2026-03-03T10:00:00.000Z')");
    move("completed");
    if (status == "completed") return;
    // Delivery sets the status with its instant and the seeded employee as deliverer in one
    // update.
    exec("UPDATE service_orders SET status='delivered',delivered_at='2026-03-04T10:00:00.000Z',delivered_by='" +
         std::string(ids::kEmployee) + "',delivered_name='Ana Souza' WHERE id='" + order + "'");
  }

  // Declared first, so it is destroyed last, after the database and dispatcher that use its file.
  TempFolder folder_;
  std::shared_ptr<db::Database> database_;
  // Shared with the dispatcher, which reaches the database through it.
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  bridge::Dispatcher dispatcher_{states_, app::register_commands, 1};
  // One counter serves the request ids and the fixture task ids of all helpers, so none repeats
  // within a test.
  int next_request_ = 1000;
};

}  // namespace velno::test
