// Vehicle catalogue and workshop specialties on a migrated database.
#include <gtest/gtest.h>

#include "registers/catalogue.hpp"
#include "registers/migrated_db.hpp"
#include "registers/specialties.hpp"

namespace velno::registers {
namespace {

class Catalogue : public ::testing::Test {
 protected:
  // Folds success into "ok" and failure into its error text, so each expectation compares a single
  // string.
  static std::string error_of(const Answer& answer) { return answer ? std::string("ok") : answer.error(); }
  // The table name is pasted into the SQL text and scalar answers as text, which is why counts are
  // compared with strings such as "15".
  std::string count(const char* table) { return db.scalar(std::string("SELECT count(*) FROM ") + table); }
  test::MigratedDb db;
};

// The migrated database is seeded with 22 brands, 111 models and 15 colors. Every seeded entry has
// custom false, and only models carry a brand_id.
TEST_F(Catalogue, SeededCatalogue) {
  const auto catalog = load_vehicle_catalog(db.handle());
  ASSERT_TRUE(catalog) << catalog.error();
  EXPECT_EQ((*catalog)["brands"].size(), 22u);
  EXPECT_EQ((*catalog)["models"].size(), 111u);
  EXPECT_EQ((*catalog)["colors"].size(), 15u);
  for (const auto& list : {"brands", "models", "colors"}) {
    for (const auto& entry : (*catalog)[list]) {
      EXPECT_EQ(entry["custom"], false);
      // brand_id must be null for brands and colors and non-null for models.
      EXPECT_EQ(entry["brand_id"].is_null(), std::string(list) != "models");
    }
  }
  // Byte order of names: "BMW" before "Fiat", "Citroën" before "Fiat".
  EXPECT_EQ((*catalog)["brands"][0].dump(), R"({"id":"seed-brand-audi","name":"Audi","custom":false,"brand_id":null})");
}

// A name whose normalized key matches a seeded row adds no row. "  branco pérola " lands on
// seed-color-brancoperola, and that row keeps its stored name "Branco Pérola".
TEST_F(Catalogue, DuplicatesByKeyAddNothing) {
  ASSERT_TRUE(save_catalog_entry({"color", "  branco pérola ", std::nullopt}, db.handle()));
  EXPECT_EQ(count("vehicle_colors"), "15");
  EXPECT_EQ(db.scalar("SELECT name FROM vehicle_colors WHERE id='seed-color-brancoperola'"), "Branco Pérola");
  // The brand is matched by key too, so "volkswagen" in lower case adds neither a model nor a
  // brand.
  ASSERT_TRUE(save_catalog_entry({"model", "t cross", std::string("volkswagen")}, db.handle()));
  EXPECT_EQ(count("vehicle_models"), "111");
  EXPECT_EQ(count("vehicle_brands"), "22");
  // Model keys are unique within a brand only.
  const auto gol = save_catalog_entry({"model", "Gol", std::string("Chevrolet")}, db.handle());
  // "Gol" under Chevrolet is a new key within that brand, so it is stored as a new row with custom
  // set to 1.
  ASSERT_TRUE(gol);
  EXPECT_EQ(count("vehicle_models"), "112");
  EXPECT_EQ(db.scalar("SELECT custom FROM vehicle_models WHERE name='Gol' AND brand_id='seed-brand-chevrolet'"), "1");
}

// An unknown brand name on a model creates the brand as well. " Marca Nova " is trimmed to "Marca
// Nova", gets the key "marcanova" and is flagged custom.
TEST_F(Catalogue, NewBrandWithModelInOneTransactionAndAccentedKeys) {
  ASSERT_TRUE(save_catalog_entry({"model", "Modelo X", std::string(" Marca Nova ")}, db.handle()));
  EXPECT_EQ(db.scalar("SELECT m.name||'|'||b.name||'|'||b.normalized_key||'|'||b.custom FROM vehicle_models m "
                      "JOIN vehicle_brands b ON b.id=m.brand_id WHERE m.normalized_key='modelox'"),
            "Modelo X|Marca Nova|marcanova|1");
  // "Ônix" and "ONIX" both reduce to the key "onix". The second save succeeds without adding a
  // row, and the first spelling is kept.
  ASSERT_TRUE(save_catalog_entry({"brand", "Ônix", std::nullopt}, db.handle()));
  ASSERT_TRUE(save_catalog_entry({"brand", "ONIX", std::nullopt}, db.handle()));
  EXPECT_EQ(db.scalar("SELECT count(*)||name FROM vehicle_brands WHERE normalized_key='onix'"), "1Ônix");
}

// Each case gets one exact sentence. The kind must match exactly ("Brand" is refused). Name limits
// are 40 for colors, 80 for models and 60 for brands. A blank name counts as empty. A model needs
// a brand, a blank brand gets the brand-length sentence, and a name without letters or digits is
// refused.
TEST_F(Catalogue, Refusals) {
  struct Case {
    CatalogInput input;
    const char* sentence;
  } cases[] = {
      {{"Brand", "Nova", std::nullopt}, "Tipo de catálogo inválido."},
      {{"color", std::string(41, 'c'), std::nullopt}, "Nome: use entre 1 e 40 caracteres."},
      {{"model", std::string(81, 'm'), std::string("Fiat")}, "Nome: use entre 1 e 80 caracteres."},
      {{"brand", "   ", std::nullopt}, "Nome: use entre 1 e 60 caracteres."},
      {{"model", "Novo", std::nullopt}, "Selecione um fabricante."},
      {{"model", "Novo", std::string("   ")}, "Fabricante: use entre 1 e 60 caracteres."},
      {{"brand", "****", std::nullopt}, "Informe um nome com letras ou números."},
      {{"model", "---", std::string("Marca Inédita")}, "Informe um nome com letras ou números."},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(save_catalog_entry(c.input, db.handle())), c.sentence) << c.input.name;
  EXPECT_EQ(count("vehicle_brands"), "22");  // the brand of the refused model was rolled back
  // No transaction is left open after the refusals, including the one that had already begun
  // creating "Marca Inédita".
  EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
  // Exactly 80 characters is accepted, so the model limit is inclusive.
  EXPECT_TRUE(save_catalog_entry({"model", std::string(80, 'm'), std::string("Fiat")}, db.handle()));
}

class Specialties : public ::testing::Test {
 protected:
  static std::string error_of(const Answer& answer) { return answer ? std::string("ok") : answer.error(); }
  // Reads the personalization version as a number, so increases can be compared arithmetically.
  long long version() { return std::stoll(db.scalar("SELECT version FROM app_personalization")); }
  test::MigratedDb db;
};

// Duplicate codes collapse and loading answers the codes in sorted order. The version rises once
// per row changed: going from {ac, paint, tires} to {brakes, engine} removes three rows and adds
// two, giving +5.
TEST_F(Specialties, ReplaceLoadInCodeOrderAndRaiseTheVersion) {
  ASSERT_TRUE(save_specialties({{"tires", "paint", "paint", "paint", "ac"}}, db.handle()));
  EXPECT_EQ(load_specialties(db.handle())->dump(), R"(["ac","paint","tires"])");
  const auto before = version();
  ASSERT_TRUE(save_specialties({{"engine", "brakes"}}, db.handle()));
  EXPECT_EQ(version(), before + 5);  // three rows removed, two added
  // All ten known codes are accepted together, and an empty list clears the set.
  ASSERT_TRUE(save_specialties({{"multiservice", "maintenance", "tires", "paint", "bodywork", "ac",
                                              "electrical", "brakes", "engine", "mechanical"}}, db.handle()));
  EXPECT_EQ(load_specialties(db.handle())->dump(),
            R"(["ac","bodywork","brakes","electrical","engine","maintenance","mechanical","multiservice","paint","tires"])");
  ASSERT_TRUE(save_specialties({{}}, db.handle()));
  EXPECT_EQ(load_specialties(db.handle())->dump(), "[]");
}

// Eleven entries are refused even though they hold one distinct code, so the limit counts entries
// before duplicates collapse, while ten pass. Codes must match exactly ("Paint" and "paint " are
// refused), and "labor" is not among the accepted codes.
TEST_F(Specialties, RefusalsLeaveTheSetUnchanged) {
  ASSERT_TRUE(save_specialties({{"ac"}}, db.handle()));
  const std::vector<std::string> eleven{"ac", "ac", "ac", "ac", "ac", "ac", "ac", "ac", "ac", "ac", "ac"};
  for (const auto& codes : {eleven, std::vector<std::string>{"Paint"}, std::vector<std::string>{"paint "},
                            std::vector<std::string>{"labor"}}) {
    EXPECT_EQ(error_of(save_specialties({codes}, db.handle())), "Especialidade inválida.");
  }
  EXPECT_TRUE(save_specialties({{"ac", "ac", "ac", "ac", "ac", "ac", "ac", "ac", "ac", "paint"}}, db.handle()));
  EXPECT_EQ(load_specialties(db.handle())->dump(), R"(["ac","paint"])");
}

}  // namespace
}  // namespace velno::registers
