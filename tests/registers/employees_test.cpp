// Employees on a migrated database: saves, archive toggles, ordering and the active check.
#include "registers/employees.hpp"

#include <gtest/gtest.h>

#include "registers/migrated_db.hpp"

namespace velno::registers {
namespace {

// An id in the accepted form that no employee has, so lookups answer not-found rather than
// invalid.
constexpr auto kUnknownEmployee = "0f8fad5b-d9cb-469f-a165-70867728950e";

class Employees : public ::testing::Test {
 protected:
  // Saves an employee with only a name and returns its id, or an empty string after a failed
  // expectation.
  std::string employee(const std::string& name) {
    auto id = save_employee({std::nullopt, name, "", "", "", ""}, db.handle());
    EXPECT_TRUE(id) << id.error();
    return id ? id->get<std::string>() : "";
  }
  static std::string error_of(const Answer& answer) { return answer ? std::string("ok") : answer.error(); }

  test::MigratedDb db;
};

TEST_F(Employees, SaveNormalisesAndListsEveryone) {
  // Name, phone and email are trimmed, email is lower-cased, a blank role becomes empty, and notes
  // keep their spaces.
  auto id = save_employee({std::nullopt, " Ana ", "   ", " (11) 3456-7890 ", " ANA@X.COM ", "  n  "}, db.handle());
  ASSERT_TRUE(id) << id.error();
  const auto answer = list_employees(db.handle());
  ASSERT_TRUE(answer);
  const auto list = Json::parse(answer->text);
  ASSERT_EQ(list.size(), 1u);
  const auto& ana = list[0];
  EXPECT_EQ(ana["id"], *id);
  EXPECT_EQ(ana["name"], "Ana");
  EXPECT_EQ(ana["role"], "");
  EXPECT_EQ(ana["phone"], "(11) 3456-7890");
  EXPECT_EQ(ana["email"], "ana@x.com");
  EXPECT_EQ(ana["notes"], "  n  ");
  EXPECT_TRUE(ana["archived_at"].is_null());
  // Checks the exact field names of a listed employee and their order in the answer.
  std::vector<std::string> keys;
  for (const auto& [key, value] : ana.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "role", "phone", "email", "notes", "created_at", "updated_at",
                                            "archived_at"}));
}

// Names sort by raw bytes, not alphabetically: 'Z' (0x5A) comes before 'a' (0x61), and the UTF-8
// lead byte of 'Á' (0xC3) puts "Ádria" last.
TEST_F(Employees, OrderIsByteOrderOfNameThenId) {
  employee("ana");
  employee("Zé");
  employee("Ádria");
  const auto answer = list_employees(db.handle());
  ASSERT_TRUE(answer);
  std::vector<std::string> names;
  for (const auto& e : Json::parse(answer->text)) names.push_back(e["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Zé", "ana", "Ádria"}));
}

TEST_F(Employees, Refusals) {
  // 119 'a' plus "é" is 120 characters but 121 bytes. It is accepted, so lengths count characters,
  // and one more character is refused.
  const std::string name120 = std::string(119, 'a') + "é";
  EXPECT_TRUE(save_employee({std::nullopt, name120, "", "", "", ""}, db.handle()));
  struct Case {
    EmployeeInput input;
    const char* sentence;
  } cases[] = {
      {{std::string("x"), "Ana", "", "", "", ""}, "Identificador inválido."},
      {{std::nullopt, " A ", "", "", "", ""}, "Nome: use entre 2 e 120 caracteres."},
      {{std::nullopt, name120 + "b", "", "", "", ""}, "Nome: use entre 2 e 120 caracteres."},
      {{std::nullopt, "Ana", std::string(81, 'r'), "", "", ""}, "Função: use entre 0 e 80 caracteres."},
      {{std::nullopt, "Ana", "", "", "", std::string(2001, 'n')}, "Observações: use entre 0 e 2000 caracteres."},
      {{std::nullopt, "Ana", "", "", "", std::string("a\0b", 3)}, "Observações: use entre 0 e 2000 caracteres."},
      {{std::nullopt, "Ana", "", "98765-4321", "", ""}, "Telefone inválido. Inclua o DDD."},
      {{std::nullopt, "Ana", "", "", "ana@x", ""}, "Informe um e-mail válido."},
      {{std::string(kUnknownEmployee), "Ana", "", "", "", ""}, "Funcionário não encontrado."},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(save_employee(c.input, db.handle())), c.sentence) << c.input.name;
  // Only the 120-character save from before the table remains.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM employees"), "1");
}

TEST_F(Employees, ArchivedEmployeeMustBeRestoredBeforeEditing) {
  const auto id = employee("Ana");
  // For an active employee the check answers the stored name.
  EXPECT_EQ(*require_active_employee(db.handle(), id, "Selecione funcionário ativo."), "Ana");
  db.exec("UPDATE employees SET archived_at='2020-01-01T00:00:00.000Z' WHERE id='" + id + "'");
  // The row was archived directly with a fixed instant, so archiving again keeps that instant.
  ASSERT_TRUE(set_employee_archived({id, true}, db.handle()));
  EXPECT_EQ(db.scalar("SELECT archived_at FROM employees"), "2020-01-01T00:00:00.000Z");
  // Once archived, the check answers the caller's own sentence, and saving is refused until the
  // employee is restored.
  EXPECT_EQ(require_active_employee(db.handle(), id, "Selecione funcionário ativo.").error(), "Selecione funcionário ativo.");
  EXPECT_EQ(error_of(save_employee({id, "Ana Maria", "", "", "", ""}, db.handle())), "Restaure o funcionário antes de editar.");
  ASSERT_TRUE(set_employee_archived({id, false}, db.handle()));
  EXPECT_TRUE(save_employee({id, "Ana Maria", "", "", "", ""}, db.handle()));
  EXPECT_EQ(db.scalar("SELECT name FROM employees"), "Ana Maria");
  // Restoring an active employee only moves updated_at.
  ASSERT_TRUE(set_employee_archived({id, false}, db.handle()));
  EXPECT_EQ(db.scalar("SELECT archived_at IS NULL FROM employees"), "1");

  std::string upper = id;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The upper-case form, the braced form and an unknown id are all not found for the toggle. The
  // active check answers the caller's sentence for each, while an empty id fails the format check.
  for (const auto& other : {upper, "{" + id + "}", std::string(kUnknownEmployee)}) {
    EXPECT_EQ(error_of(set_employee_archived({other, true}, db.handle())), "Funcionário não encontrado.") << other;
    EXPECT_EQ(require_active_employee(db.handle(), other, "inativo").error(), "inativo");
  }
  EXPECT_EQ(error_of(set_employee_archived({"", true}, db.handle())), "Identificador inválido.");
}

}  // namespace
}  // namespace velno::registers
