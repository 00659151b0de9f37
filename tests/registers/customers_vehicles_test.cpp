// Customers and vehicles on a migrated database: saves, ids, archive guards and toggles.
#include <gtest/gtest.h>

#include "registers/customers.hpp"
#include "registers/vehicles.hpp"
#include "registers/migrated_db.hpp"

namespace velno::registers {
namespace {

// An id in the accepted lower-case form that no row has, so lookups with it answer not-found
// rather than invalid.
constexpr auto kUnknownId = "0f8fad5b-d9cb-469f-a165-70867728950e";

class CustomersVehicles : public ::testing::Test {
 protected:
  // Saves a new customer with only a name and an optional document. On failure it records the
  // failed expectation and returns an empty id, so the test keeps running.
  std::string customer(const std::string& name, const std::string& document = "") {
    auto id = save_customer({std::nullopt, name, document, "", "", "", ""}, db.handle());
    EXPECT_TRUE(id) << id.error();
    return id ? id->get<std::string>() : "";
  }
  // Saves a new vehicle for the given owner with fixed Fiat Uno 2010 details.
  std::string vehicle(const std::string& owner, const std::string& plate) {
    auto id = save_vehicle({std::nullopt, owner, plate, "Fiat", "Uno", 2010, "", ""}, db.handle());
    EXPECT_TRUE(id) << id.error();
    return id ? id->get<std::string>() : "";
  }
  std::string error_of(const Answer& answer) { return answer ? std::string("ok") : answer.error(); }

  test::MigratedDb db;
};

// New ids are 36 characters long, equal to their lower-case form, and have '4' at index 14, the
// version digit in the standard UUID text layout.
TEST_F(CustomersVehicles, NewRecordsGetLowerCaseIdsAndNormalisedTexts) {
  auto id = save_customer({std::nullopt, "  Maria  ", "123.456.789-09", " (11) 98765-4321 ", " MARIA@X.COM ", " Rua ", " n "}, db.handle());
  ASSERT_TRUE(id) << id.error();
  const auto text = id->get<std::string>();
  EXPECT_EQ(text.size(), 36u);
  EXPECT_EQ(text, db.scalar("SELECT lower(id) FROM customers"));
  EXPECT_EQ(text[14], '4');
  // Name, phone and email are trimmed and email is lower-cased. The document keeps digits only,
  // while address and notes are stored verbatim with their spaces.
  EXPECT_EQ(db.scalar("SELECT name||'|'||document||'|'||phone||'|'||email||'|'||address||'|'||notes FROM customers"),
            "Maria|12345678909|(11) 98765-4321|maria@x.com| Rua | n ");

  // Plates are upper-cased and stripped of the hyphen: "abc-1d23" becomes "ABC1D23".
  const auto car = vehicle(text, "abc-1d23");
  EXPECT_EQ(db.scalar("SELECT plate FROM vehicles WHERE id='" + car + "'"), "ABC1D23");
}

// Ids are compared exactly. The upper-case form, the braced form and an unknown id are each
// refused as not found, for customers and for vehicles, and no row is added or changed.
TEST_F(CustomersVehicles, UpdatesByExactIdOnly) {
  const auto id = customer("Maria");
  ASSERT_TRUE(save_customer({id, "Maria Souza", "", "", "", "", ""}, db.handle()));
  EXPECT_EQ(db.scalar("SELECT name FROM customers"), "Maria Souza");
  std::string upper = id;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& other : {upper, "{" + id + "}", std::string(kUnknownId)}) {
    EXPECT_EQ(error_of(save_customer({other, "Outra", "", "", "", "", ""}, db.handle())),
              "Cadastro não encontrado. Atualize a lista.") << other;
    EXPECT_EQ(error_of(save_vehicle({other, id, "ABC1234", "Fiat", "Uno", std::nullopt, "", ""}, db.handle())),
              "Cadastro não encontrado. Atualize a lista.") << other;
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM customers"), "1");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM vehicles"), "0");
}

TEST_F(CustomersVehicles, UniqueDocumentsAndPlatesAcrossArchivedRecords) {
  // Uniqueness also covers archived rows.
  const auto first = customer("Primeiro", "12345678909");
  const auto car = vehicle(first, "ABC1234");
  customer("Sem documento A");
  customer("Sem documento B");  // two empty documents are allowed
  ASSERT_TRUE(set_vehicle_archived({car, true}, db.handle()));
  ASSERT_TRUE(set_customer_archived({first, true}, db.handle()));
  // The archived customer's document still blocks "123.456.789-09", because it normalizes to the
  // same digits.
  EXPECT_EQ(error_of(save_customer({std::nullopt, "Segundo", "123.456.789-09", "", "", "", ""}, db.handle())),
            "Já existe um cadastro com esse documento ou placa.");
  const auto second = customer("Segundo");
  // The archived vehicle's plate still blocks "abc1234" once it is upper-cased.
  EXPECT_EQ(error_of(save_vehicle({std::nullopt, second, "abc1234", "Fiat", "Uno", std::nullopt, "", ""}, db.handle())),
            "Já existe um cadastro com esse documento ou placa.");
  // An owner id with no customer row gets its own sentence rather than the generic not-found one.
  EXPECT_EQ(error_of(save_vehicle({std::nullopt, kUnknownId, "XYZ9876", "Fiat", "Uno", std::nullopt, "", ""}, db.handle())),
            "Cliente não encontrado. Selecione um cliente cadastrado.");
  // Four customers remain (Primeiro, two without documents, and Segundo) and one vehicle.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM customers"), "4");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM vehicles"), "1");
}

TEST_F(CustomersVehicles, ArchiveGuards) {
  const auto owner = customer("Dono");
  const auto car = vehicle(owner, "ABC1234");
  // A customer with an active vehicle cannot be archived; nothing changes.
  EXPECT_EQ(error_of(set_customer_archived({owner, true}, db.handle())),
            "Arquive os veículos ativos deste cliente antes de arquivá-lo.");
  // The refused archive left archived_at untouched.
  EXPECT_EQ(db.scalar("SELECT archived_at IS NULL FROM customers"), "1");
  ASSERT_TRUE(set_vehicle_archived({car, true}, db.handle()));
  ASSERT_TRUE(set_customer_archived({owner, true}, db.handle()));
  // Editing archived records, even with unchanged values, is refused.
  EXPECT_EQ(error_of(save_customer({owner, "Dono", "", "", "", "", ""}, db.handle())),
            "Cadastro arquivado. Restaure-o antes de editar.");
  // A vehicle of an archived owner can neither be restored nor created.
  EXPECT_EQ(error_of(set_vehicle_archived({car, false}, db.handle())),
            "O proprietário está arquivado. Restaure o cliente primeiro.");
  EXPECT_EQ(error_of(save_vehicle({std::nullopt, owner, "XYZ9876", "Fiat", "Uno", std::nullopt, "", ""}, db.handle())),
            "O proprietário está arquivado. Restaure o cliente primeiro.");
  // Restoring the owner does not restore the vehicle, so editing it is still refused until it is
  // restored itself.
  ASSERT_TRUE(set_customer_archived({owner, false}, db.handle()));
  EXPECT_EQ(error_of(save_vehicle({car, owner, "ABC1234", "Fiat", "Uno", 2010, "", ""}, db.handle())),
            "Cadastro arquivado. Restaure-o antes de editar.");
  ASSERT_TRUE(set_vehicle_archived({car, false}, db.handle()));
  ASSERT_TRUE(save_vehicle({car, owner, "ABC1234", "Fiat", "Uno Way", 2010, "", ""}, db.handle()));
  // Moving a vehicle to an archived owner is refused.
  const auto gone = customer("Arquivado");
  ASSERT_TRUE(set_customer_archived({gone, true}, db.handle()));
  EXPECT_EQ(error_of(save_vehicle({car, gone, "ABC1234", "Fiat", "Uno", 2010, "", ""}, db.handle())),
            "O proprietário está arquivado. Restaure o cliente primeiro.");
}

// Pre-setting archived_at shows that archiving an already archived vehicle keeps the original
// instant, and the toggle answers JSON null.
TEST_F(CustomersVehicles, TogglesKeepTheFirstInstantAndAnswerNull) {
  const auto owner = customer("Dono");
  const auto car = vehicle(owner, "ABC1234");
  db.exec("UPDATE vehicles SET archived_at='2020-01-01T00:00:00.000Z' WHERE id='" + car + "'");
  const auto archived = set_vehicle_archived({car, true}, db.handle());
  ASSERT_TRUE(archived);
  EXPECT_TRUE(archived->is_null());
  EXPECT_EQ(db.scalar("SELECT archived_at FROM vehicles"), "2020-01-01T00:00:00.000Z");
  // Restoring an active record only moves updated_at.
  db.exec("UPDATE customers SET updated_at='2000-01-01T00:00:00.000Z'");
  ASSERT_TRUE(set_customer_archived({owner, false}, db.handle()));
  EXPECT_EQ(db.scalar("SELECT archived_at IS NULL AND updated_at>'2000-01-01T00:00:00.000Z' FROM customers"), "1");

  // A function pointer lets both toggles share one table of refusals.
  struct Case {
    Answer (*toggle)(const ArchiveInput&, sqlite3*);
    std::string id;
    const char* sentence;
  } cases[] = {
      {set_customer_archived, "nope", "Identificador inválido."},
      {set_vehicle_archived, "", "Identificador inválido."},
      {set_customer_archived, kUnknownId, "Cliente não encontrado."},
      {set_vehicle_archived, kUnknownId, "Veículo não encontrado."},
      {set_vehicle_archived, "{" + car + "}", "Veículo não encontrado."},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.toggle({c.id, true}, db.handle())), c.sentence) << c.id;
}

}  // namespace
}  // namespace velno::registers
