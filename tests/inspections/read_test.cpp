// get_inspection, list_inspections and list_employee_inspections through the real dispatcher:
// the written forms byte for byte, the orders, and the lists against the general statement.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "inspection_fixture.hpp"

namespace velno::test {
namespace {

using Json = nlohmann::json;

// Fixed inspection id, written into every seeded row so the detail can be read back by it.
constexpr auto kInspection = "10000000-0000-4000-8000-000000000001";

// Inherits the InspectionCommands fixture unchanged.
class ReadInspections : public InspectionCommands {};

TEST_F(ReadInspections, DetailIsWrittenInItsFixedOrder) {
  // The seed is built to expose the reader's rules: snapshot and template keys out of order, an
  // unknown "x" item field, checklist rows unsorted, damage d3 and photo p0 marked removed, two
  // photos sharing position 1, and no number, status or version given.
  sql(std::string("INSERT INTO inspections(id,vehicle_id,inspected_at,responsible,mileage,fuel,notes,created_at,"
                  "updated_at,employee_id,snapshot,checklist_template) VALUES('") + kInspection + "','" + kVehicleId +
      "','2026-03-05T14:30','Ana Souza',NULL,'Reserva','Chegou \"guinchado\"\n','2026-03-05T17:30:00.000Z',"
      "'2026-03-05T17:31:00.000Z','" + kEmployeeId + "','{\"b\":1,\"a\":{\"d\":2,\"c\":[3,\"ç\"]}}',"
      "'{\"items\":[{\"category\":\"Recebimento\",\"label\":\"Chaves\",\"key\":\"keys\",\"x\":{}}],\"version\":1,\"name\":\"Geral\",\"code\":\"general\"}');"
      "INSERT INTO inspection_checklist(inspection_id,item_key,state,notes) VALUES"
      "('" + kInspection + "','keys','regular',''),('" + kInspection + "','accessories','irregular','sem tapete'),"
      "('" + kInspection + "','documents','unchecked','');"
      "INSERT INTO inspection_damages(id,inspection_id,region,kind,description,notes,body_panel_code,severity) VALUES"
      "('d2','" + kInspection + "','Teto','Risco','Risco fundo','',NULL,NULL),"
      "('d1','" + kInspection + "','Frente','Amassado','Amassado','leve','Hood','light'),"
      "('d3','" + kInspection + "','Frente','Quebra','x','',NULL,NULL);"
      "UPDATE inspection_damages SET removed_at='2026-03-05T17:35:00.000Z' WHERE id='d3';"
      "INSERT INTO inspection_photos(id,inspection_id,damage_id,region,caption,position,file_name,thumbnail_name,"
      "width,height,bytes) VALUES"
      "('p9','" + kInspection + "',NULL,'Frente','',1,'p9.jpg','p9.thumb.jpg',2400,1800,900000),"
      "('p1','" + kInspection + "','d1','Capô','capô',1,'p1.jpg','p1.thumb.jpg',800,600,1000),"
      "('p0','" + kInspection + "',NULL,'Teto','',3,'p0.jpg','p0.thumb.jpg',1,1,1),"
      "('p5','" + kInspection + "',NULL,'Teto','',0,'p5.jpg','p5.thumb.jpg',1,1,1);"
      "UPDATE inspection_photos SET removed_at='2026-03-05T17:36:00.000Z' WHERE id='p0';"
      "INSERT INTO inspection_history(inspection_id,action,actor,detail,created_at) VALUES"
      "('" + kInspection + "','created','Ana Souza','{\"a\":1}','2026-03-05T17:30:00.000Z'),"
      "('" + kInspection + "','photo_removed','Ana Souza','p0','2026-03-05T17:36:00.000Z');");
  // Template keys come back as code, name, version, items and the item's "x" is dropped; snapshot
  // keys are sorted at every level; the checklist is sorted by item_key; d3 and p0 are left out;
  // photos go by position with the tie at 1 giving p1 before p9; history gets sequences 1 and 2;
  // number, status and version are filled in as 1, draft and 1.
  const std::string expected =
      R"({"checklist_template":{"code":"general","name":"Geral","version":1,"items":[{"key":"keys","label":"Chaves","category":"Recebimento"}]},)"
      R"("id":"10000000-0000-4000-8000-000000000001","number":1,"vehicle_id":"a0000000-0000-4000-8000-000000000001",)"
      R"("inspected_at":"2026-03-05T14:30","responsible":"Ana Souza","employee_id":"e0000000-0000-4000-8000-000000000001",)"
      R"("mileage":null,"fuel":"Reserva","notes":"Chegou \"guinchado\"\n","status":"draft","version":1,)"
      R"("created_at":"2026-03-05T17:30:00.000Z","updated_at":"2026-03-05T17:31:00.000Z","completed_at":null,)"
      R"("snapshot":{"a":{"c":[3,"ç"],"d":2},"b":1},)"
      R"("checklist":[{"item_key":"accessories","state":"irregular","notes":"sem tapete"},{"item_key":"documents","state":"unchecked","notes":""},{"item_key":"keys","state":"regular","notes":""}],)"
      R"("damages":[{"body_panel_code":null,"severity":null,"id":"d2","region":"Teto","kind":"Risco","description":"Risco fundo","notes":""},)"
      R"({"body_panel_code":"Hood","severity":"light","id":"d1","region":"Frente","kind":"Amassado","description":"Amassado","notes":"leve"}],)"
      R"("photos":[{"id":"p5","region":"Teto","damage_id":null,"caption":"","position":0,"width":1,"height":1,"bytes":1},)"
      R"({"id":"p1","region":"Capô","damage_id":"d1","caption":"capô","position":1,"width":800,"height":600,"bytes":1000},)"
      R"({"id":"p9","region":"Frente","damage_id":null,"caption":"","position":1,"width":2400,"height":1800,"bytes":900000}],)"
      R"("history":[{"sequence":1,"action":"created","actor":"Ana Souza","detail":"{\"a\":1}","created_at":"2026-03-05T17:30:00.000Z"},)"
      R"({"sequence":2,"action":"photo_removed","actor":"Ana Souza","detail":"p0","created_at":"2026-03-05T17:36:00.000Z"}]})";
  // The whole answer is compared as text, so key order and escaping matter, not just equal JSON
  // values.
  EXPECT_EQ(call("get_inspection", Json{{"id", kInspection}}), "ok:" + expected);

  // A snapshot that is not JSON answers null; no template answers null.
  sql(std::string("UPDATE inspections SET snapshot='{not json',mileage=0 WHERE id='") + kInspection + "'");
  // Text that is not JSON turns into a null snapshot instead of a failure, and a mileage of 0
  // stays 0 rather than null.
  const auto detail = ok("get_inspection", Json{{"id", kInspection}});
  EXPECT_TRUE(detail["snapshot"].is_null());
  EXPECT_EQ(detail["mileage"], 0);
}

TEST_F(ReadInspections, RefusalsOfTheLoader) {
  // A malformed id is refused before any lookup.
  EXPECT_EQ(call("get_inspection", Json{{"id", "x"}}), "err:Identificador inválido.");
  // A well-formed id with no row answers with the database-access message, not a not-found one.
  EXPECT_EQ(call("get_inspection", Json{{"id", kInspection}}),
            "err:Não foi possível acessar o banco local. Os dados não foram confirmados.");
  sql(std::string("INSERT INTO inspections(id,vehicle_id,inspected_at) VALUES('") + kInspection + "','" + kVehicleId +
      "','2026-03-05T14:30')");
  // The id is used exactly as received: another spelling of the same UUID finds nothing.
  EXPECT_EQ(call("get_inspection", Json{{"id", "{10000000-0000-4000-8000-000000000001}"}}),
            "err:Não foi possível acessar o banco local. Os dados não foram confirmados.");
  // A row with only the required columns still loads: null template and snapshot, and an empty
  // checklist array rather than null.
  const auto detail = ok("get_inspection", Json{{"id", kInspection}});
  EXPECT_TRUE(detail["checklist_template"].is_null());
  EXPECT_TRUE(detail["snapshot"].is_null());
  EXPECT_EQ(detail["checklist"], Json::array());
  // A template that parses but is an array is refused with its own message, unlike the bad
  // snapshot above.
  sql(std::string("UPDATE inspections SET checklist_template='[1,2]' WHERE id='") + kInspection + "'");
  EXPECT_EQ(call("get_inspection", Json{{"id", kInspection}}), "err:Modelo de checklist inválido.");
}

// The general statement of the lists, rows made JSON by SQLite in the answer's key order.
constexpr auto kReferenceList =
    "SELECT json_group_array(json_object('id',id,'number',number,'vehicle_id',vehicle_id,'plate',plate,"
    "'vehicle',vehicle,'customer',customer,'status',status,'responsible',responsible,'employee_id',employee_id,"
    "'created_at',created_at,'completed_at',completed_at)) FROM ("
    "SELECT i.id,i.number,i.vehicle_id,v.plate,v.brand||' '||v.model AS vehicle,c.name AS customer,i.status,"
    "i.responsible,i.created_at,i.completed_at,i.employee_id FROM inspections i JOIN vehicles v ON v.id=i.vehicle_id "
    "JOIN customers c ON c.id=v.customer_id WHERE (?1 IS NULL OR i.employee_id=?1) ORDER BY i.number DESC)";

// Sixty random inspections are listed and compared with rows produced by kReferenceList.
TEST_F(ReadInspections, ListsGiveTheGeneralStatementsRows) {
  // An empty table answers an empty array, not an error.
  EXPECT_EQ(call("list_inspections"), "ok:[]");
  // Fixed seed, so the same mix of employees, vehicles and statuses is built on every run.
  std::mt19937 random(20260305);
  const std::string employees[] = {kEmployeeId, "e0000000-0000-4000-8000-000000000002",
                                   "e0000000-0000-4000-8000-000000000003"};
  sql(std::string("INSERT INTO employees(id,name) VALUES('") + employees[1] + "','Bruno Reis'),('" + employees[2] +
      "','Célia Dias');"
      "INSERT INTO customers(id,name) VALUES('c2','João \"Jota\" Alves'),('c3','Zuleica');"
      "INSERT INTO vehicles(id,customer_id,plate,brand,model) VALUES('v2','c2','XYZ9A87','VW','Gol'),('v3','c3','KLM0B12','Ford','Ka');");
  const std::string vehicles[] = {kVehicleId, "v2", "v3"};
  for (int n = 0; n < 60; ++n) {
    // The suffix runs from 100000000000 to 100000000059, keeping each id twelve digits in its last
    // group.
    const std::string id = "20000000-0000-4000-8000-" + std::to_string(100000000000 + n);
    const auto& employee = employees[random() % 3];
    // About one in four inspections has no employee, so the unfiltered list must show rows the
    // filtered lists omit.
    const bool with_employee = random() % 4 != 0;
    sql("INSERT INTO inspections(id,vehicle_id,inspected_at,employee_id,responsible,created_at) VALUES('" + id + "','" +
        vehicles[random() % 3] + "','2026-03-05T14:30'," + (with_employee ? "'" + employee + "'" : "NULL") +
        ",'Resp " + std::to_string(n) + "','2026-03-0" + std::to_string(1 + random() % 9) + "T10:00:00.000Z')");
    // About a third are cancelled; of the rest, only those with an employee may be completed, and
    // completing takes the responsible name from that employee, as a completed inspection's data
    // would.
    if (random() % 3 == 0) {
      sql("UPDATE inspections SET status='cancelled' WHERE id='" + id + "'");
    } else if (with_employee && random() % 2 == 0) {
      sql("UPDATE inspections SET status='completed',completed_at='2026-03-10T10:00:00.000Z',snapshot='{}',"
          "responsible=(SELECT name FROM employees WHERE id=employee_id) WHERE id='" + id + "'");
    }
  }
  // Archived registers stay listed.
  sql("UPDATE vehicles SET archived_at='2026-03-11T00:00:00.000Z' WHERE id='v2';"
      "UPDATE customers SET archived_at='2026-03-11T00:00:00.000Z' WHERE id='c2'");

  // Runs the statement directly on the locked connection; for the empty string ?1 stays unbound,
  // which SQLite reads as NULL, so the WHERE clause keeps every row.
  const auto reference = [&](const std::string& employee) {
    auto guard = db::lock_database(*database_);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(guard->connection(), kReferenceList, -1, &statement, nullptr);
    if (!employee.empty()) sqlite3_bind_text(statement, 1, employee.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(statement);
    std::string rows = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return rows;
  };
  // Archiving v2 and c2 just before must not drop their inspections from these answers.
  const std::string all = call("list_inspections");
  EXPECT_EQ(all, "ok:" + reference(""));
  // The 60 rows, with substr(3) skipping the "ok:" prefix.
  EXPECT_EQ(Json::parse(all.substr(3)).size(), 60u);
  // The last inserted comes first as number 60, so numbers are given in insertion order and listed
  // descending.
  EXPECT_TRUE(all.starts_with(R"(ok:[{"id":"20000000-0000-4000-8000-100000000059","number":60,)")) << all.substr(0, 80);
  // Each employee's list must equal the statement with ?1 bound to that id, including employees
  // with no matching rows.
  for (const auto& employee : employees) {
    EXPECT_EQ(call("list_employee_inspections", Json{{"id", employee}}), "ok:" + reference(employee));
  }
  // Any spelling that parses is taken as received; an employee without inspections has none.
  EXPECT_EQ(call("list_employee_inspections", Json{{"id", "E0000000-0000-4000-8000-000000000001"}}), "ok:[]");
  // A 32-digit form without hyphens is also accepted and, being no stored id, lists nothing.
  EXPECT_EQ(call("list_employee_inspections", Json{{"id", "f0000000000040008000000000000009"}}), "ok:[]");
}

}  // namespace
}  // namespace velno::test
