// Each area's main write path on a failing disk: the Nth write or sync of the command answers
// an I/O error or "disk full". The command must answer a Portuguese sentence, leave every table
// exactly as it was, and succeed when sent again once the disk works.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ids.hpp"
#include "db/db_error.hpp"
#include "support/fault_vfs.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/scratch_folder.hpp"
#include "workshop/command_caller.hpp"

namespace velno {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FaultOperation;

// Every table's rows in rowid order, as one text: equal texts mean nothing was written.
std::string contents(const fs::path& database) {
  sqlite3* connection = nullptr;
  // Opened read-only, so taking the snapshot cannot itself write to the file.
  sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
  std::string text;
  std::vector<std::string> tables;
  // Table names are read in name order, so two snapshots of the same rows produce the same text.
  sqlite3_exec(
      connection, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name",
      [](void* out, int, char** values, char**) {
        // Only the first column, the table name, is collected.
        static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const auto& table : tables) {
    text += "[" + table + "]";
    // Every column of every row is appended with no separator, and each row ends with a newline.
    sqlite3_exec(
        connection, ("SELECT * FROM \"" + table + "\"").c_str(),
        [](void* out, int columns, char** values, char**) {
          auto& into = *static_cast<std::string*>(out);
          // A NULL is written as a marker that begins with a control byte, so it can never equal a
          // stored text "NULL".
          for (int i = 0; i < columns; ++i) into += values[i] ? values[i] : "\x01NULL";
          into += '\n';
          return 0;
        },
        &text, nullptr);
  }
  sqlite3_close(connection);
  return text;
}

// A small workshop day up to the moment each write below is sent: people, a completed
// inspection, an approved estimate and a draft one, an order in progress with a task, a product
// in stock with an ordered purchase, a cash account and an open title.
struct Day {
  // The ids that `make_day` fills in and the write cases refer to.
  std::string employee, customer, vehicle, inspection, approved_revision, draft_estimate;
  // The versions that the write cases send as `expected_version` for the draft estimate and the
  // order.
  int draft_version = 0;
  std::string order, task, product, purchase, purchase_item, account, title;
  int order_version = 0;
};

// Sends `input` wrapped as {"input": ...} and parses the answer as JSON. Any refusal throws with
// the command's name and sentence, so a broken setup stops the test rather than feeding later
// steps bad ids.
json answer(workshop::CommandCaller& caller, std::string_view command, const json& input) {
  const auto answered = caller.call(command, json{{"input", input}}.dump());
  if (!answered.resolved) throw std::runtime_error(std::string(command) + ": " + answered.text);
  return json::parse(answered.text);
}

json envelope(const std::string& employee, std::string_view action, const json& entity, const json& version,
              json payload) {
  // Each call takes a fresh request id, so no two envelopes built here are ever taken as a
  // repetition.
  return {{"request_id", new_record_id()}, {"employee_id", employee}, {"action", action},
          {"entity_id", entity}, {"expected_version", version}, {"payload", std::move(payload)}};
}

json estimate_input(const Day& day) {
  // A new estimate, since `id` is null: one labour item of 1 hour (1000 thousandths) at 15000
  // cents. It is used both to build the day and as the "estimate" write case.
  return {{"id", nullptr}, {"expected_version", nullptr}, {"customer_id", day.customer}, {"vehicle_id", day.vehicle},
          {"employee_id", day.employee}, {"inspection_id", day.inspection}, {"issue_date", "2026-03-05"},
          {"valid_until", "2026-03-20"}, {"notes", ""}, {"conditions", ""}, {"discount_kind", "percent"},
          {"discount_value", 0},
          {"items", {{{"category", "labor"}, {"category_label", ""}, {"description", "Troca de pastilhas"},
                      {"unit", "hour"}, {"quantity_milli", 1000}, {"price_cents", 15000}, {"cost_cents", nullptr},
                      {"notes", ""}}}}};
}

json inspection_input(const Day& day) {
  json checklist = json::array();
  // Thirteen checklist keys, each marked "regular".
  for (const char* key : {"keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
                          "headlights", "taillights", "tires", "accessories"}) {
    checklist.push_back({{"item_key", key}, {"state", "regular"}, {"notes", ""}});
  }
  return {{"vehicle_id", day.vehicle}, {"inspected_at", "2026-03-05T14:30"}, {"responsible", ""},
          {"employee_id", day.employee}, {"mileage", 42000}, {"fuel", "1/2"}, {"notes", ""}, {"checklist", checklist},
          {"photos", json::array()},
          {"damages", {{{"id", new_record_id()}, {"region", "Frente"}, {"kind", "Risco"}, {"description", "Risco fundo"},
                        {"notes", ""}}}}};
}

Day make_day(workshop::CommandCaller& caller) {
  Day day;
  // The employee, customer and vehicle come first, because every later input refers to their ids.
  day.employee = answer(caller, "save_employee", {{"name", "Ana Souza"}, {"role", ""}, {"phone", ""}, {"email", ""},
                                                  {"notes", ""}});
  day.customer = answer(caller, "save_customer", {{"name", "Maria Lima"}, {"document", ""}, {"phone", ""},
                                                  {"email", ""}, {"address", ""}, {"notes", ""}});
  day.vehicle = answer(caller, "save_vehicle", {{"customer_id", day.customer}, {"plate", "ABC1D23"}, {"brand", "Fiat"},
                                                {"model", "Uno"}, {"year", 2015}, {"color", ""}, {"notes", ""}});
  const auto inspection = answer(caller, "save_inspection", inspection_input(day));
  day.inspection = inspection["id"];
  // The inspection is completed before the estimates, which refer to it.
  answer(caller, "transition_inspection", {{"id", day.inspection}, {"expected_version", inspection["version"]},
                                           {"status", "completed"}, {"actor", "Ana Souza"}, {"reason", ""}});
  // Sends an estimate action at the id and version of the detail it is given, and returns the new
  // detail. That lets calls be chained, each at the current version.
  const auto act = [&](const json& detail, std::string_view action) {
    return answer(caller, "act_estimate", {{"id", detail["id"]}, {"expected_version", detail["version"]},
                                           {"action", action}, {"employee_id", day.employee},
                                           {"occurred_at", "2026-03-05T15:00"}, {"representative", "Maria"},
                                           {"channel", "phone"}, {"notes", ""}, {"reference", ""}});
  };
  // Saved, issued, then approved. The approved revision is the source of the "order from estimate"
  // case.
  const auto approved = act(act(answer(caller, "save_estimate", estimate_input(day)), "issued"), "approved");
  day.approved_revision = approved["id"];
  // A second estimate stays a draft, for the "estimate issued" case.
  const auto draft = answer(caller, "save_estimate", estimate_input(day));
  day.draft_estimate = draft["id"];
  day.draft_version = draft["version"];

  auto order = answer(caller, "create_service_order",
                      {{"request_id", new_record_id()}, {"customer_id", day.customer},
                       {"vehicle_id", day.vehicle}, {"due_date", "2026-04-10"}, {"notes", "Barulho ao frear"}});
  // Each change replaces `order` with its answer, so the next change carries the version just
  // produced.
  const auto change_order = [&](std::string_view action, json payload) {
    order = answer(caller, "change_service_order",
                   {{"id", order["id"]}, {"expected_version", order["version"]}, {"request_id", new_record_id()},
                    {"employee_id", day.employee}, {"action", action}, {"payload", std::move(payload)}});
  };
  for (const char* status : {"open", "in_progress"}) {
    // Moved to "open" and then "in_progress". The "order task" case later runs on an order in
    // progress.
    change_order("status", {{"status", status}, {"confirmed", true}, {"notes", ""}, {"delivered_at", ""}});
  }
  day.order = order["id"];
  day.order_version = order["version"];

  // Sends an inventory envelope for one entity at one expected version.
  const auto inventory = [&](std::string_view action, const json& entity, const json& version, json payload) {
    return answer(caller, "change_inventory", envelope(day.employee, action, entity, version, std::move(payload)));
  };
  day.product = inventory("product_save", nullptr, nullptr,
                          {{"sku", "PAST-1"}, {"name", "Pastilha"}, {"unit", "unit"}, {"minimum_milli", 0},
                           {"acquisition_cost_cents", 9000}, {"suggested_price_cents", 20000}})["changed_id"];
  // Five units (5000 thousandths) come into stock, at product version 1. The "stock reserved" case
  // then sends version 2.
  inventory("movement_create", day.product, 1, {{"kind", "in"}, {"quantity_milli", 5000}, {"notes", "Compra no balcão"}});
  const auto supplier = inventory("supplier_save", nullptr, nullptr,
                                  {{"name", "Autopeças"}, {"document", ""}, {"phone", ""}, {"email", ""},
                                   {"address", ""}, {"notes", ""}})["changed_id"];
  // A purchase of four units. It is moved to "ordered" at version 1, and "purchase received" sends
  // version 2.
  const auto purchase = inventory("purchase_save", nullptr, nullptr,
                                  {{"supplier_id", supplier}, {"due_date", ""}, {"notes", ""},
                                   {"items", {{{"product_id", day.product}, {"quantity_milli", 4000},
                                               {"unit_cost_cents", 9000}}}}});
  day.purchase = purchase["changed_id"];
  inventory("purchase_status", day.purchase, 1, {{"status", "ordered"}, {"notes", "Confirmado"}});
  // The purchase's item id is read back from the workspace that came with the `purchase_save`
  // answer, matched by the purchase id.
  for (const auto& row : purchase["workspace"]["purchases"]) {
    if (row["id"] == day.purchase) day.purchase_item = row["items"][0]["id"];
  }

  // Finance changes have no entity or version of their own here. Only the `changed_id` of the
  // answer is kept.
  const auto finance = [&](std::string_view action, json payload) {
    return answer(caller, "change_finance",
                  envelope(day.employee, action, nullptr, nullptr, std::move(payload)))["changed_id"];
  };
  day.account = finance("account_save", {{"name", "Caixa"}, {"kind", "cash"}, {"allow_negative", false},
                                         {"opening_cents", 0}, {"entry_date", "2026-03-05"}, {"notes", "Abertura"}});
  // The open title of 10000 cents. The "payment" case pays 4000 of it at title version 1 and
  // account version 1.
  day.title = finance("title_create", {{"direction", "receivable"}, {"description", "Revisão"}, {"amount_cents", 10000},
                                       {"due_date", "2030-01-31"}, {"party_kind", "customer"},
                                       {"party_id", day.customer}, {"party_name", ""}, {"source_kind", "manual"},
                                       {"notes", ""}});
  return day;
}

// One write path: the command and its input on the day above.
struct WriteCase {
  const char* name;
  const char* command;
  // Built from the day on every attempt, so inputs that call `new_record_id` send new ids each
  // time.
  std::function<json(const Day&)> input;
};

const std::vector<WriteCase>& write_cases() {
  // Ten write paths, built once and shared by every fault and attempt.
  static const std::vector<WriteCase> cases{
      {"customer", "save_customer",
       [](const Day&) {
         return json{{"name", "João Pereira"}, {"document", ""}, {"phone", ""}, {"email", ""}, {"address", ""},
                     {"notes", ""}};
       }},
      {"inspection", "save_inspection", inspection_input},
      {"estimate", "save_estimate", estimate_input},
      {"estimate issued", "act_estimate",
       [](const Day& day) {
         return json{{"id", day.draft_estimate}, {"expected_version", day.draft_version}, {"action", "issued"},
                     {"employee_id", day.employee}, {"occurred_at", "2026-03-05T15:00"}, {"representative", "Maria"},
                     {"channel", "phone"}, {"notes", ""}, {"reference", ""}};
       }},
      {"order from estimate", "create_service_order",
       [](const Day& day) {
         return json{{"request_id", new_record_id()}, {"source_revision_id", day.approved_revision},
                     {"customer_id", day.customer}, {"vehicle_id", day.vehicle}, {"employee_id", day.employee},
                     {"inspection_id", day.inspection}, {"due_date", "2026-03-10"}, {"notes", ""}};
       }},
      {"order task", "change_service_order",
       [](const Day& day) {
         return json{{"id", day.order}, {"expected_version", day.order_version},
                     {"request_id", new_record_id()}, {"employee_id", day.employee}, {"action", "task"},
                     {"payload", {{"id", new_record_id()}, {"description", "Trocar pastilhas"},
                                  {"specialty", "brakes"}, {"employee_id", day.employee}, {"priority", "normal"},
                                  {"status", "pending"}, {"due_date", ""}, {"notes", ""}}}};
       }},
      {"purchase received", "change_inventory",
       [](const Day& day) {
         return envelope(day.employee, "purchase_receive", day.purchase, 2,
                         {{"notes", "Chegou"}, {"items", {{{"item_id", day.purchase_item}, {"quantity_milli", 4000}}}}});
       }},
      {"stock reserved", "change_inventory",
       [](const Day& day) {
         return envelope(day.employee, "reservation_create", day.product, 2,
                         {{"order_id", day.order}, {"material_id", nullptr}, {"quantity_milli", 1000},
                          {"notes", "Para a OS"}});
       }},
      {"payment", "change_finance",
       [](const Day& day) {
         return envelope(day.employee, "payment", day.title, 1,
                         {{"account_id", day.account}, {"account_expected_version", 1}, {"amount_cents", 4000},
                          {"entry_date", "2026-03-05"}, {"notes", "Sinal"}, {"payment_method", "pix"},
                          {"occurred_at", "2026-03-05T15:00:00-03:00"}, {"payment_reference", ""}});
       }},
      {"appointment", "change_agenda",
       [](const Day& day) {
         return envelope(day.employee, "save", nullptr, nullptr,
                         {{"title", "Retorno"}, {"customer_id", day.customer}, {"vehicle_id", day.vehicle},
                          {"employee_id", nullptr}, {"order_id", day.order}, {"specialty", "brakes"},
                          {"specialty_label", "Freios"}, {"starts_at", "2030-03-10T08:00:00-03:00"},
                          {"ends_at", "2030-03-10T09:00:00-03:00"}, {"priority", "normal"}, {"notes", ""},
                          {"allow_overlap", false}, {"overlap_reason", ""}, {"resource_ids", nullptr}});
       }},
  };
  return cases;
}

struct DiskFault {
  const char* name;
  FaultOperation operation;
  // The result code that the fault layer answers in place of the operation.
  int error;
  // The exact text that the command must answer.
  std::string_view sentence;
};
// Two write faults and one sync fault. Both I/O errors answer the general database sentence, and a
// full disk answers its own.
constexpr DiskFault kFaults[] = {
    {"write I/O error", FaultOperation::write, SQLITE_IOERR_WRITE, db::kGeneralDbFailure},
    {"disk full", FaultOperation::write, SQLITE_FULL,
     "Falha de armazenamento: Espaço em disco insuficiente (os error 28)"},
    {"sync I/O error", FaultOperation::sync, SQLITE_IOERR_FSYNC, db::kGeneralDbFailure},
};

// Fault reached at every write (or sync) of every case until the command no longer reaches it.
constexpr int kMostOperations = 60;

TEST(WriteFaults, EveryWritePathAnswersASentenceAndWritesNothingOnAFailingDisk) {
  test::ScopedTimeZone zone("America/Sao_Paulo");  // the payment's effective time is local
  test::ScratchFolder folder;
  const fs::path day_file = folder.path() / "day.sqlite3";
  Day day;
  {
    // The day is built with a normal caller. Closing it at the end of the scope leaves the file on
    // its own, which the next line checks.
    workshop::CommandCaller caller(day_file);
    day = make_day(caller);
  }
  ASSERT_FALSE(fs::exists(day_file.string() + "-wal")) << "the day's file is copied alone";
  // Faults fire only between `arm` and `disarm`, so opening the copy and taking its snapshots run
  // on a working disk.
  test::FaultVfs vfs;
  int faults_checked = 0;
  for (const auto& write : write_cases()) {
    for (const auto& disk : kFaults) {
      bool reached = true;
      int nth = 1;
      // `nth` picks which operation fails: the 1st, then the 2nd, and so on. The loop stops once a
      // command finishes without reaching it.
      for (; reached && nth <= kMostOperations; ++nth) {
        SCOPED_TRACE(std::string(write.name) + ", " + disk.name + " at operation " + std::to_string(nth));
        const fs::path file = folder.path() / "run.sqlite3";
        // Removing any leftover "-wal" and "-shm" files lets each attempt start from the day's
        // file alone.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
        fs::copy_file(day_file, file);
        workshop::CommandCaller caller(file);
        // The snapshot is taken after the caller has opened the copy, so anything the opening
        // writes is part of "before".
        const std::string before = contents(file);
        // Built once, so the retry below sends the very same request. Its success shows the failed
        // attempt left that request id unused.
        const std::string arguments = json{{"input", write.input(day)}}.dump();
        // The nth operation of this kind answers this error.
        vfs.arm(disk.operation, nth, disk.error);
        const auto failed = caller.call(write.command, arguments);
        vfs.disarm();
        reached = vfs.fired();
        // The fault never fired, so the command ran on a working disk and must have succeeded.
        // `break` skips `++nth`, which leaves `nth` at the first unreached operation.
        if (!reached) {
          ASSERT_TRUE(failed.resolved) << failed.text;
          break;
        }
        ++faults_checked;
        EXPECT_FALSE(failed.resolved);
        EXPECT_EQ(failed.text, disk.sentence);
        EXPECT_TRUE(contents(file) == before) << "rows changed";
        // The same caller sends again with the disk working.
        const auto again = caller.call(write.command, arguments);
        EXPECT_TRUE(again.resolved) << again.text;
        // Stops the whole test at the first failure of any attempt.
        if (::testing::Test::HasFailure()) return;
      }
      // If the fault does not fire at operation 1, the loop breaks with `nth` equal to 1, meaning
      // no fault was ever tested.
      EXPECT_GT(nth, 1) << write.name << ": " << disk.name << " never reached";
      // If every operation up to 60 fired, the loop ends with `nth` equal to 61.
      EXPECT_LE(nth, kMostOperations) << write.name << ": more operations than the test reaches";
    }
  }
  RecordProperty("faults_checked", faults_checked);
}

}  // namespace
}  // namespace velno
