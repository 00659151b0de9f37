// The estimate tests' world: a migrated file, the real dispatcher and rows written in SQL.
#include "support/estimate_world.hpp"

#include <optional>
#include <stdexcept>

#include "app/command_table.hpp"
#include "common/ids.hpp"

namespace velno::test {

// Order matters here. The database is handed to the state registry before the dispatcher that
// reads it is built. The vehicle row needs the customer id, so customer runs first.
EstimateWorld::EstimateWorld() {
  auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
  if (!opened) ADD_FAILURE() << opened.error();
  database_ = std::make_shared<db::Database>(std::move(*opened));
  states_->manage(database_);
  dispatcher_ = std::make_unique<bridge::Dispatcher>(states_, app::register_commands, 1);
  customer_id = customer();
  vehicle_id = vehicle(customer_id);
  employee_id = employee();
}

// The callback stores the answer only if dispatch invokes it before returning. If it never does,
// the caller sees the text "no answer" instead of an empty optional.
std::string EstimateWorld::call(std::string_view command, std::string arguments) {
  std::optional<bridge::Answer> answer;
  dispatcher_->dispatch({}, command, bridge::CallArguments{std::move(arguments)},
                        [&](bridge::Answer a) { answer = std::move(a); });
  if (!answer) return "no answer";
  return (answer->resolved ? "ok:" : "err:") + answer->text;
}

// The input is wrapped as {"input": input} and dumped in its own key order. A refusal records a
// test failure and yields null, so callers must not go on to index into the result.
nlohmann::ordered_json EstimateWorld::ok(std::string_view command, const nlohmann::ordered_json& input) {
  const auto answer = call(command, nlohmann::ordered_json{{"input", input}}.dump());
  if (!answer.starts_with("ok:")) {
    ADD_FAILURE() << command << " refused: " << answer;
    return nullptr;
  }
  return nlohmann::ordered_json::parse(answer.substr(3));
}

// On an unexpected answer, the failure message carries only the first 200 characters of that
// answer.
std::string EstimateWorld::refusal(std::string_view command, const nlohmann::ordered_json& input) {
  const auto answer = call(command, nlohmann::ordered_json{{"input", input}}.dump());
  if (!answer.starts_with("err:")) ADD_FAILURE() << command << " answered: " << answer.substr(0, 200);
  return answer.substr(4);
}

// sqlite3_exec runs every statement in the text, so one call can insert several rows. The message
// is freed whether or not it was set.
void EstimateWorld::exec(const std::string& sql) {
  auto guard = lock();
  char* message = nullptr;
  if (sqlite3_exec(guard.connection(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << (message ? message : "?") << " in " << sql;
  }
  sqlite3_free(message);
}

// Returns the first column of the first row. It reads "" both when there is no row and when that
// column is NULL.
std::string EstimateWorld::scalar(const std::string& sql) {
  const auto values = texts(sql);
  return values.empty() ? "" : values.front();
}

// Only the first statement in `sql` is prepared. A prepare error fails the test and yields an
// empty list. NULL columns become "" so that the vector stays aligned with the rows.
std::vector<std::string> EstimateWorld::texts(const std::string& sql) {
  auto guard = lock();
  sqlite3_stmt* statement = nullptr;
  std::vector<std::string> values;
  if (sqlite3_prepare_v2(guard.connection(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(guard.connection()) << " in " << sql;
    return values;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  sqlite3_finalize(statement);
  return values;
}

// Throws instead of returning an error, so a lock failure aborts the caller. The guard keeps the
// lock held until it is destroyed, so exec and texts hold it for their whole statement.
db::DatabaseGuard EstimateWorld::lock() {
  auto guard = db::lock_database(*database_);
  if (!guard) throw std::runtime_error(guard.error());
  return std::move(*guard);
}

// Each register helper takes a fresh new_record_id and fixes every column except the ones passed
// in. The names and ids are spliced into the SQL text as given.
std::string EstimateWorld::customer(const std::string& name) {
  const auto id = new_record_id();
  exec("INSERT INTO customers(id,name,document,phone,email,address) VALUES('" + id + "','" + name +
       "','','(11) 5555-0101','maria@example.com','Rua A, 10')");
  return id;
}

std::string EstimateWorld::vehicle(const std::string& customer, const std::string& plate, const std::string& brand,
                                   const std::string& model) {
  const auto id = new_record_id();
  exec("INSERT INTO vehicles(id,customer_id,plate,brand,model,year,color) VALUES('" + id + "','" + customer + "','" +
       plate + "','" + brand + "','" + model + "',2019,'Prata')");
  return id;
}

std::string EstimateWorld::employee(const std::string& name) {
  const auto id = new_record_id();
  exec("INSERT INTO employees(id,name,role) VALUES('" + id + "','" + name + "','Consultora')");
  return id;
}

std::string EstimateWorld::inspection(const std::string& vehicle) {
  const auto id = new_record_id();
  exec("INSERT INTO inspections(id,vehicle_id,inspected_at,responsible) VALUES('" + id + "','" + vehicle +
       "','2026-03-02T09:30','Ana Lima')");
  return id;
}

std::string EstimateWorld::damage(const std::string& inspection, const std::string& description) {
  const auto id = new_record_id();
  exec("INSERT INTO inspection_damages(id,inspection_id,region,kind,description,body_panel_code,severity) VALUES('" +
       id + "','" + inspection + "','left','scratch','" + description + "','DoorFrontLeft','light')");
  return id;
}

// Both id and expected_version are null, and the issue and validity dates are fifteen days apart.
// There is a single default item, whose quantity_milli 1000 with price_cents 10000 is one unit at
// 100.00.
nlohmann::ordered_json EstimateWorld::new_input() const {
  return {{"id", nullptr},          {"expected_version", nullptr}, {"customer_id", customer_id},
          {"vehicle_id", vehicle_id}, {"employee_id", employee_id},  {"inspection_id", nullptr},
          {"issue_date", "2026-03-02"}, {"valid_until", "2026-03-17"}, {"notes", ""},
          {"conditions", "Pagamento à vista."}, {"discount_kind", "fixed"}, {"discount_value", 0},
          {"items", nlohmann::ordered_json::array({item()})}};
}

nlohmann::ordered_json EstimateWorld::item(std::string description, std::int64_t quantity_milli,
                                           std::int64_t price_cents) {
  return {{"category", "parts"},  {"category_label", ""},           {"description", std::move(description)},
          {"unit", "unit"},       {"quantity_milli", quantity_milli}, {"price_cents", price_cents},
          {"cost_cents", nullptr}, {"notes", ""}};
}

// at throws when the detail has no "data" member.
nlohmann::ordered_json EstimateWorld::resave(const nlohmann::ordered_json& detail) { return detail.at("data"); }

// The expected version is copied from `detail`, so a detail read before another change carries an
// outdated version. Notes are filled only for the refused and cancelled actions.
nlohmann::ordered_json EstimateWorld::action(const nlohmann::ordered_json& detail, const std::string& action) const {
  return {{"id", detail.at("id")},          {"expected_version", detail.at("version")},
          {"action", action},               {"employee_id", employee_id},
          {"occurred_at", "2026-03-03T10:15"}, {"representative", "Maria Souza"},
          {"channel", "whatsapp"},          {"notes", action == "refused" || action == "cancelled" ? "Cliente desistiu." : ""},
          {"reference", ""}};
}

}  // namespace velno::test
