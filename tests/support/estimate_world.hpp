// A migrated database behind the real dispatcher for the estimate tests, with the register and
// inspection rows an estimate refers to written straight in SQL (the inspection commands live
// in their own area) and the estimate commands called by name.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/lock.hpp"
#include "support/scratch_folder.hpp"

namespace velno::test {

class EstimateWorld {
 public:
  EstimateWorld();

  // "ok:<json>" or "err:<text>" of one call with the arguments text as sent.
  std::string call(std::string_view command, std::string arguments = "");
  // The call with {"input": input}: its answer parsed (keys in the answer's order), failing the
  // test on a refusal; or its refusal, failing the test on an answer.
  nlohmann::ordered_json ok(std::string_view command, const nlohmann::ordered_json& input);
  std::string refusal(std::string_view command, const nlohmann::ordered_json& input);

  // Raw SQL under the database lock; failures fail the test.
  void exec(const std::string& sql);
  std::string scalar(const std::string& sql);
  long long count(const std::string& sql) { return std::stoll(scalar(sql)); }
  // The first column of every row.
  std::vector<std::string> texts(const std::string& sql);
  // A held lock on the database, for tests that call the area's functions directly.
  db::DatabaseGuard lock();

  // Register rows: a customer named `name`, a vehicle of `customer_id`, an active employee, an
  // inspection of `vehicle_id` (number given by the table) and its damages. Each answers the
  // new record's id.
  std::string customer(const std::string& name = "Maria Souza");
  std::string vehicle(const std::string& customer_id, const std::string& plate = "ABC1D23",
                      const std::string& brand = "Fiat", const std::string& model = "Uno");
  std::string employee(const std::string& name = "Ana Lima");
  std::string inspection(const std::string& vehicle_id);
  std::string damage(const std::string& inspection_id, const std::string& description = "Risco na porta");

  // A valid new-estimate input for the world's customer and vehicle, with one item.
  nlohmann::ordered_json new_input() const;
  static nlohmann::ordered_json item(std::string description = "Troca de pastilhas", std::int64_t quantity_milli = 1000,
                                     std::int64_t price_cents = 10000);
  // The input that saves `detail`'s draft again as it is (its `data`).
  static nlohmann::ordered_json resave(const nlohmann::ordered_json& detail);
  // An action on `detail`'s revision by the world's employee, at its current version.
  nlohmann::ordered_json action(const nlohmann::ordered_json& detail, const std::string& action) const;

  std::string customer_id, vehicle_id, employee_id;

 private:
  ScratchFolder folder_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  std::shared_ptr<db::Database> database_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
};

}  // namespace velno::test
