// load_workspace and save_workshop on a migrated database.
#include "registers/workspace.hpp"

#include <gtest/gtest.h>

#include <random>

#include "registers/migrated_db.hpp"
#include "registers/register_rows.hpp"
#include "registers/workshop.hpp"

namespace velno::registers {
namespace {

// Each test gets a newly migrated database of its own.
class Workspace : public ::testing::Test {
 protected:
  test::MigratedDb db;
};

TEST_F(Workspace, FreshDatabase) {
  const auto workspace = load_workspace(db.guard());
  ASSERT_TRUE(workspace) << workspace.error();
  // The path goes through Json's dump so it is quoted and escaped exactly as the answer writes it.
  EXPECT_EQ(workspace->text,
            R"({"workshop":{"name":"Minha oficina","phone":"","email":"","address":"","logo":null},"customers":[],"vehicles":[],"schema_version":17,"database_path":)" +
                Json(db.path().string()).dump() + "}");
}

// Customers sort on the name with only ASCII letters case-folded, then on the id. "ANA" and "ana"
// tie and fall back to c-a1 before c-a2, a shorter name sorts before its extensions, and "Álvaro"
// comes after "zeca".
TEST_F(Workspace, OrdersCustomersByFoldedNameThenIdAndVehiclesNewestFirst) {
  db.exec(R"(INSERT INTO customers(id,name) VALUES
    ('c-accent','Álvaro'),('c-b','Bruno'),('c-a2','ana'),('c-a1','ANA'),('c-z','zeca'),('c-A','Amanda'),
    ('c-long2','Alexandre Pereira Souza B'),('c-long1','alexandre pereira souza a'),('c-long0','Alexandre Pereira Souza');
    INSERT INTO vehicles(id,customer_id,plate,brand,model,created_at) VALUES
    ('v-old','c-b','AAA1111','Fiat','Uno','2024-01-01T00:00:00.000Z'),
    ('v-new','c-b','BBB2222','Fiat','Uno','2025-01-01T00:00:00.000Z'),
    ('v-tie-b','c-b','CCC3333','Fiat','Uno','2024-06-01T00:00:00.000Z'),
    ('v-tie-a','c-b','DDD4444','Fiat','Uno','2024-06-01T00:00:00.000Z');
    UPDATE vehicles SET archived_at='2025-02-02T00:00:00.000Z' WHERE id='v-old';)");
  const auto answer = load_workspace(db.guard());
  ASSERT_TRUE(answer) << answer.error();
  const auto workspace = Json::parse(answer->text);
  std::vector<std::string> customers, vehicles;
  for (const auto& c : workspace["customers"]) customers.push_back(c["id"]);
  for (const auto& v : workspace["vehicles"]) vehicles.push_back(v["id"]);
  EXPECT_EQ(customers, (std::vector<std::string>{"c-long0", "c-long1", "c-long2", "c-A", "c-a1", "c-a2", "c-b", "c-z",
                                                 "c-accent"}));
  EXPECT_EQ(vehicles, (std::vector<std::string>{"v-new", "v-tie-a", "v-tie-b", "v-old"}));
  const auto& old = workspace["vehicles"][3];
  EXPECT_EQ(old["archived_at"], "2025-02-02T00:00:00.000Z");
  // A year that was never set is answered as JSON null.
  EXPECT_TRUE(old["year"].is_null());
  std::vector<std::string> keys;
  for (const auto& [key, value] : old.items()) keys.push_back(key);
  // Keys come in the table's column order, which the parser here keeps.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "customer_id", "plate", "brand", "model", "year", "color", "notes",
                                            "created_at", "updated_at", "archived_at"}));
  keys.clear();
  for (const auto& [key, value] : workspace["customers"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "document", "phone", "email", "address", "notes", "created_at",
                                            "updated_at", "archived_at"}));
}

// The ids in the order of the register lists' reference SQL, which the core sorts itself.
std::vector<std::string> ids_in_reference_order(sqlite3* db, const char* sql) {
  // Collects the first column of every row in the order the SQL returns them.
  std::vector<std::string> ids;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
  while (sqlite3_step(statement) == SQLITE_ROW) ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  return ids;
}

// The order sorted in the core is exactly the order of the reference ORDER BY clauses, on
// names that differ by case, accents, length and ties, and on equal creation instants.
TEST_F(Workspace, OrderEqualsTheSharedReadersOrder) {
  const char* const names[] = {"ana", "ANA", "Ana Maria", "ana maria", "Álvaro", "álvaro", "Zé", "zé", "Bruno",
                               "bruno souza da silva pereira", "Bruno Souza da Silva Pereira", "bb", "B_", "b-", "Ωm"};
  const char* const instants[] = {"2024-01-01T00:00:00.000Z", "2024-01-01T00:00:00.001Z", "2023-12-31T23:59:59.999Z"};
  // A fixed seed makes the shuffled data the same on every run.
  std::mt19937 random(5);
  // One transaction around the 600 inserts.
  db.exec("BEGIN");
  for (int n = 0; n < 300; ++n) {
    // The random prefix mixes id order against insertion order, and the suffix n keeps every id
    // unique.
    const std::string id = "c" + std::to_string(random() % 1000) + "-" + std::to_string(n);
    db.exec("INSERT INTO customers(id,name) VALUES('" + id + "','" + names[random() % std::size(names)] + "')");
    char plate[8];
    // ABC0000 to ABC0299: seven characters and the terminator fit the buffer, and each plate is
    // distinct.
    std::snprintf(plate, sizeof plate, "ABC%04d", n);
    // With three instants, a millisecond apart at most, many vehicles share a created_at, so the
    // tie-break on id is exercised.
    db.exec("INSERT INTO vehicles(id,customer_id,plate,brand,model,created_at) VALUES('v" + std::to_string(random() % 50) +
            "-" + std::to_string(n) + "','" + id + "','" + plate + "','Fiat','Uno','" + instants[random() % 3] + "')");
  }
  db.exec("COMMIT");
  const auto answer = load_workspace(db.guard());
  ASSERT_TRUE(answer) << answer.error();
  const auto workspace = Json::parse(answer->text);
  // The answer is compared with SQLite's own ORDER BY on the same rows; NOCASE folds only ASCII
  // letters.
  const auto customers = ids_in_reference_order(
      db.handle(),
      "SELECT id,name,document,phone,email,address,notes,created_at,updated_at,archived_at\n"
      "FROM customers ORDER BY name COLLATE NOCASE, id;\n");
  const auto vehicles = ids_in_reference_order(
      db.handle(),
      "SELECT id,customer_id,plate,brand,model,year,color,notes,created_at,updated_at,archived_at\n"
      "FROM vehicles ORDER BY created_at DESC, id;\n");
  // 300 rows confirms that every insert succeeded.
  ASSERT_EQ(customers.size(), 300u);
  ASSERT_EQ(workspace["customers"].size(), customers.size());
  for (std::size_t i = 0; i < customers.size(); ++i) EXPECT_EQ(workspace["customers"][i]["id"], customers[i]) << i;
  ASSERT_EQ(workspace["vehicles"].size(), vehicles.size());
  for (std::size_t i = 0; i < vehicles.size(); ++i) EXPECT_EQ(workspace["vehicles"][i]["id"], vehicles[i]) << i;
}

TEST_F(Workspace, SingleRecordsReadAsInTheWorkspace) {
  db.exec("INSERT INTO customers(id,name) VALUES('c1','Ana'); INSERT INTO vehicles(id,customer_id,plate,brand,model,year) "
          "VALUES('v1','c1','ABC1234','Fiat','Uno',2010)");
  const auto answer = load_workspace(db.guard());
  ASSERT_TRUE(answer);
  const auto workspace = Json::parse(answer->text);
  // A single record read gives byte for byte the same JSON as the workspace entry.
  EXPECT_EQ(read_customer(db.handle(), "c1")->value().dump(), workspace["customers"][0].dump());
  EXPECT_EQ(read_vehicle(db.handle(), "v1")->value().dump(), workspace["vehicles"][0].dump());
  // For an unknown id the outer result succeeds and holds an empty value; ids are matched
  // case-sensitively.
  EXPECT_FALSE(read_customer(db.handle(), "C1")->has_value());
  EXPECT_FALSE(read_vehicle(db.handle(), "v2")->has_value());
}

TEST_F(Workspace, SingleRecordsReadOddColumnsAsTheWorkspaceDoes) {
  // A file changed behind the program's back: ill-formed UTF-8 reads as U+FFFD in both, and a
  // vehicle year beyond 32 bits fails both.
  db.exec("PRAGMA ignore_check_constraints=ON; INSERT INTO customers(id,name,notes) VALUES('c1','Ana',"
          "CAST(X'41FF42' AS TEXT)); INSERT INTO vehicles(id,customer_id,plate,brand,model,year) "
          "VALUES('v1','c1','ABC1234','Fiat','Uno',5000000000)");
  // The invalid byte reads as one U+FFFD between the two letters.
  EXPECT_EQ(read_customer(db.handle(), "c1")->value()["notes"], std::string("A\uFFFDB"));
  // An out-of-range year makes the read itself fail, not return an empty value.
  EXPECT_FALSE(read_vehicle(db.handle(), "v1"));
  // The bad vehicle is removed so the workspace can load and the customer can be compared.
  db.exec("DELETE FROM vehicles");
  const auto answer = load_workspace(db.guard());
  ASSERT_TRUE(answer);
  EXPECT_EQ(read_customer(db.handle(), "c1")->value().dump(), Json::parse(answer->text)["customers"][0].dump());
}

TEST_F(Workspace, SaveWorkshop) {
  const std::string logo = "data:image/jpeg;base64,/9j/4A==";
  // The name and e-mail are trimmed and the e-mail lower-cased; the logo text is stored unchanged.
  ASSERT_TRUE(save_workshop({" Oficina Boa ", "", " X@Y.COM ", "Rua 1", logo}, db.handle()));
  auto stored = read_workshop(db.handle());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (Workshop{"Oficina Boa", "", "x@y.com", "Rua 1", logo}));
  // A null logo clears it.
  ASSERT_TRUE(save_workshop({"Oficina Boa", "", "", "", std::nullopt}, db.handle()));
  EXPECT_FALSE(read_workshop(db.handle())->logo);
  // A refused save leaves the row as it was.
  const auto refused = save_workshop({"O", "", "", "", std::nullopt}, db.handle());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Nome da oficina: informe entre 2 e 120 caracteres.");
  EXPECT_EQ(read_workshop(db.handle())->name, "Oficina Boa");
}

TEST_F(Workspace, SaveWorkshopWithoutItsRowIsAFailure) {
  // A file changed behind the program's back: with the one workshop row gone, the save
  // changes nothing and must say so rather than answer success.
  db.exec("PRAGMA foreign_keys=OFF; DELETE FROM workshop; PRAGMA foreign_keys=ON");
  const auto saved = save_workshop({"Oficina Boa", "", "", "", std::nullopt}, db.handle());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Não foi possível acessar o banco local. Os dados não foram confirmados.");
  // The failed save did not insert a new row.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM workshop"), "0");
}

TEST_F(Workspace, AColumnOfAnotherKindFailsTheReading) {
  // A file changed behind the program's back (the strict schema forbids it): a vehicle year
  // beyond 32 bits is refused rather than answered.
  db.exec("PRAGMA ignore_check_constraints=ON; INSERT INTO customers(id,name) VALUES('c1','Ana');"
          "INSERT INTO vehicles(id,customer_id,plate,brand,model,year) VALUES('v1','c1','ABC1234','Fiat','Uno',5000000000)");
  const auto workspace = load_workspace(db.guard());
  ASSERT_FALSE(workspace);
  EXPECT_EQ(workspace.error(), "Não foi possível acessar o banco local. Os dados não foram confirmados.");
}

TEST_F(Workspace, ReadFailureRollsBackAndAnswersTheSentence) {
  // With the table renamed, reading vehicles fails partway through the load.
  db.exec("DROP INDEX vehicles_archived; ALTER TABLE vehicles RENAME TO vehicles_gone");
  const auto workspace = load_workspace(db.guard());
  ASSERT_FALSE(workspace);
  EXPECT_EQ(workspace.error(), "Não foi possível acessar o banco local. Os dados não foram confirmados.");
  // Autocommit is back on, so the read's transaction was rolled back and the connection is not
  // left inside it.
  EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
}

}  // namespace
}  // namespace velno::registers
