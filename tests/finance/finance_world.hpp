// A finance world for the command tests: a migrated database behind the real dispatcher, an
// active and an archived employee, a customer and a supplier, and short ways to send
// `change_finance` calls and read what they left.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "db/lock.hpp"

namespace velno::test {

inline constexpr auto kEmployee = "6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60";
inline constexpr auto kArchivedEmployee = "7a2d3b0f-1c4e-4d6f-9a8b-2c3d4e5f6071";
inline constexpr auto kCustomer = "0c1d2e3f-4a5b-4c6d-8e7f-8091a2b3c4d5";
inline constexpr auto kVehicle = "1d2e3f40-5b6c-4d7e-9f80-91a2b3c4d5e6";
inline constexpr auto kSupplier = "2e3f4051-6c7d-4e8f-a091-a2b3c4d5e6f7";

// The current second as the page writes effective times ("2025-03-10T14:30:00-03:00").
inline std::string local_now() {
  return format_local_rfc3339(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// `text` as a JSON string (the tests' texts need no escapes).
inline std::string json_text(std::string_view text) { return "\"" + std::string(text) + "\""; }

class FinanceWorld : public ::testing::Test {
 protected:
  FinanceWorld() {
    auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
    EXPECT_TRUE(opened) << opened.error();
    database_ = std::make_shared<db::Database>(std::move(*opened));
    states_->manage(database_);
    dispatcher_ = std::make_unique<bridge::Dispatcher>(states_, app::register_commands, 1);
    exec(std::string("INSERT INTO employees(id,name) VALUES('") + kEmployee + "','Ana Souza'),('" +
         kArchivedEmployee + "','Bruno Lima'); UPDATE employees SET archived_at='2025-01-01T00:00:00.000Z' WHERE id='" +
         kArchivedEmployee + "'; INSERT INTO customers(id,name) VALUES('" + kCustomer +
         "','Maria Cliente'); INSERT INTO vehicles(id,customer_id,plate,brand,model) VALUES('" + kVehicle + "','" +
         kCustomer + "','ABC1D23','Fiat','Uno'); INSERT INTO suppliers(id,name) VALUES('" + kSupplier +
         "','Auto Peças Sul')");
  }

  // One call through the dispatcher: "ok:<answer>" or "err:<text>".
  std::string call(std::string_view command, std::string arguments) {
    std::optional<bridge::Answer> answer;
    dispatcher_->dispatch({}, command, bridge::CallArguments{std::move(arguments)},
                          [&](bridge::Answer a) { answer = std::move(a); });
    if (!answer) return "no answer";
    return (answer->resolved ? "ok:" : "err:") + answer->text;
  }
  // One `change_finance` call with a new request id unless one is given; `payload` is JSON text.
  std::string change(std::string_view action, std::optional<std::string> entity_id,
                     std::optional<std::int64_t> expected_version, const std::string& payload,
                     std::string request_id = "", std::string employee_id = kEmployee) {
    if (request_id.empty()) request_id = new_record_id();
    return call("change_finance",
                R"({"input":{"request_id":")" + request_id + R"(","employee_id":")" + employee_id +
                    R"(","action":")" + std::string(action) + R"(","entity_id":)" +
                    (entity_id ? json_text(*entity_id) : "null") + R"(,"expected_version":)" +
                    (expected_version ? std::to_string(*expected_version) : "null") + R"(,"payload":)" + payload +
                    "}}");
  }
  // The `changed_id` of a call that must apply (the test fails otherwise).
  std::string applied(const std::string& answer) {
    const std::string prefix = R"(ok:{"changed_id":")";
    EXPECT_TRUE(answer.starts_with(prefix)) << answer;
    if (!answer.starts_with(prefix)) return {};
    return answer.substr(prefix.size(), answer.find('"', prefix.size()) - prefix.size());
  }

  // Reads and writes beside the dispatcher, on the same file (the lock taken for each).
  std::string scalar(const std::string& sql) {
    auto guard = db::lock_database(*database_);
    EXPECT_TRUE(guard) << guard.error();
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(guard->connection(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(guard->connection()) << " in " << sql;
      return value;
    }
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }
  std::int64_t number(const std::string& sql) {
    const auto text = scalar(sql);
    return text.empty() ? -1 : std::stoll(text);
  }
  void exec(const std::string& sql) {
    auto guard = db::lock_database(*database_);
    EXPECT_TRUE(guard) << guard.error();
    char* message = nullptr;
    if (sqlite3_exec(guard->connection(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << (message ? message : "?") << " in " << sql;
    }
    sqlite3_free(message);
  }

  std::int64_t version(std::string_view table, std::string_view id) {
    return number("SELECT version FROM " + std::string(table) + " WHERE id='" + std::string(id) + "'");
  }
  std::int64_t balance(std::string_view account_id) {
    return number("SELECT COALESCE(sum(signed_cents),0) FROM finance_entries WHERE account_id='" +
                  std::string(account_id) + "'");
  }
  std::int64_t paid(std::string_view title_id) {
    return number("SELECT COALESCE(sum(amount_cents),0) FROM finance_entries WHERE title_id='" +
                  std::string(title_id) + "'");
  }
  std::int64_t events() { return number("SELECT count(*) FROM finance_events"); }
  std::int64_t entries() { return number("SELECT count(*) FROM finance_entries"); }
  // What the tables hold, to compare before and after a refusal.
  std::string ledger_state() {
    return scalar(
        "SELECT (SELECT count(*) FROM finance_events)||'|'||(SELECT count(*) FROM finance_entries)||'|'||"
        "(SELECT count(*) FROM finance_transfers)||'|'||(SELECT count(*) FROM finance_titles)||'|'||"
        "(SELECT count(*) FROM finance_accounts)||'|'||(SELECT count(*) FROM finance_order_links)||'|'||"
        "(SELECT count(*) FROM finance_payment_details)||'|'||(SELECT COALESCE(sum(version),0) FROM "
        "finance_accounts)||'|'||(SELECT COALESCE(sum(version),0) FROM finance_titles)");
  }

  // Shortcuts that must apply: an account with an opening balance (none for 0), a manual title
  // (receivable from the customer or payable to the supplier), a payment of a title.
  std::string open_account(std::string_view name, std::int64_t opening_cents, bool allow_negative = false) {
    return applied(change("account_save", std::nullopt, std::nullopt,
                          R"({"name":")" + std::string(name) + R"(","kind":"bank","allow_negative":)" +
                              (allow_negative ? "true" : "false") + R"(,"opening_cents":)" +
                              std::to_string(opening_cents) + R"(,"entry_date":")" + today() +
                              R"(","notes":"Saldo de abertura"})"));
  }
  std::string create_title(std::string_view direction, std::int64_t amount_cents) {
    const bool receivable = direction == "receivable";
    return applied(change("title_create", std::nullopt, std::nullopt,
                          R"({"direction":")" + std::string(direction) +
                              R"(","description":"Serviço","amount_cents":)" + std::to_string(amount_cents) +
                              R"(,"due_date":"2030-01-31","party_kind":")" + (receivable ? "customer" : "supplier") +
                              R"(","party_id":")" + (receivable ? kCustomer : kSupplier) +
                              R"(","party_name":"","source_kind":"manual","notes":""})"));
  }
  std::string payment_payload(std::string_view account_id, std::int64_t amount_cents, std::string occurred_at = "") {
    if (occurred_at.empty()) occurred_at = local_now();
    return R"({"account_id":")" + std::string(account_id) + R"(","account_expected_version":)" +
           std::to_string(version("finance_accounts", account_id)) + R"(,"amount_cents":)" +
           std::to_string(amount_cents) + R"(,"entry_date":")" + occurred_at.substr(0, 10) +
           R"(","notes":"Recebimento","payment_method":"pix","occurred_at":")" + occurred_at + "\"}";
  }
  std::string pay(std::string_view title_id, std::string_view account_id, std::int64_t amount_cents) {
    return change("payment", std::string(title_id), version("finance_titles", title_id),
                  payment_payload(account_id, amount_cents));
  }

  // Commercial origins, written as their own areas store them.
  struct Revision {
    std::string estimate_id, revision_id;
  };
  // An approved revision `revision` of estimate `number` (made when missing) of the customer, with `total` as its
  // snapshot's `totals.total` (JSON text, so a test may write something else there).
  Revision add_approved_revision(int number, int revision, const std::string& total,
                                 const std::string& customer_id = kCustomer) {
    exec("INSERT OR IGNORE INTO estimates(id,number) VALUES('" + new_record_id() + "'," + std::to_string(number) + ")");
    Revision r{scalar("SELECT id FROM estimates WHERE number=" + std::to_string(number)), new_record_id()};
    exec("INSERT INTO estimate_revisions(id,estimate_id,revision,status,customer_id,vehicle_id,issue_date,valid_until,"
         "discount_kind,discount_value,snapshot) VALUES('" + r.revision_id + "','" + r.estimate_id + "'," +
         std::to_string(revision) + ",'issued','" + customer_id + "','" + kVehicle +
         "','2026-03-02','2026-03-17','fixed',0,'{\"identity\":{\"customer\":{\"name\":\"Maria Cliente\"}},"
         "\"totals\":{\"total\":" + total + "}}'); UPDATE estimate_revisions SET status='approved' WHERE id='" +
         r.revision_id + "'");
    return r;
  }
  // A service order `number` in `status`, from `revision` when one is given (its source snapshot
  // carrying the estimate and the approved total), its identity naming the customer `name`.
  std::string add_order(int number, std::string_view status, const std::optional<Revision>& revision = std::nullopt,
                        std::int64_t total = 0, std::string_view name = "Maria Cliente") {
    const std::string id = new_record_id();
    const std::string source =
        revision ? "'" + revision->revision_id + "','{\"estimate_id\":\"" + revision->estimate_id +
                       "\",\"snapshot\":{\"totals\":{\"total\":" + std::to_string(total) + "}}}'"
                 : std::string("NULL,NULL");
    exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,source_revision_id,"
         "source_snapshot,identity,status) VALUES('" + id + "'," + std::to_string(number) + ",'" + new_record_id() +
         "','{}','" + kCustomer + "','" + kVehicle + "'," + source +
         ",'{\"customer\":{\"name\":\"" + std::string(name) + "\"},\"vehicle\":{\"plate\":\"ABC1D23\"}}','" +
         std::string(status) + "')");
    return id;
  }
  // A receipt of purchase `number` from the supplier: one line per (received thousandths, unit
  // cost in cents); answers the receipt's inventory event id.
  std::string add_receipt(int number, std::initializer_list<std::pair<std::int64_t, std::int64_t>> lines) {
    const std::string purchase = new_record_id(), event = new_record_id();
    exec("INSERT INTO purchase_orders(id,number,supplier_id,supplier_name) VALUES('" + purchase + "'," +
         std::to_string(number) + ",'" + kSupplier + "','Auto Peças Sul')");
    std::string sql = "BEGIN; INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,"
                      "employee_name) VALUES('" + event + "','" + new_record_id() + "','{}','" + purchase +
                      "','purchase_receive','{}','" + kEmployee + "','Ana Souza');";
    std::string items, movements;
    for (const auto& [milli, cost] : lines) {
      const std::string product = new_record_id(), item = new_record_id();
      items += "INSERT INTO inventory_products(id,sku,name,unit) VALUES('" + product + "','" + product +
               "','Pastilha','unit'); INSERT INTO purchase_items(id,purchase_id,product_id,description,unit,"
               "quantity_milli,unit_cost_cents) VALUES('" + item + "','" + purchase + "','" + product +
               "','Pastilha de freio','unit'," + std::to_string(milli) + "," + std::to_string(cost) + ");";
      movements += "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,purchase_item_id,event_id,notes) "
                   "VALUES('" + new_record_id() + "','" + product + "'," + std::to_string(milli) +
                   ",'purchase','" + item + "','" + event + "','Recebimento');";
    }
    exec(items + "UPDATE purchase_orders SET status='ordered' WHERE id='" + purchase + "'");
    exec(sql + movements + "COMMIT");
    return event;
  }

  static std::string today() { return local_today(); }

  TempFolder folder_;
  std::shared_ptr<db::Database> database_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
};

}  // namespace velno::test
