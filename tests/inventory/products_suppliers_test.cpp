// Products and suppliers through change_inventory.
#include "inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

// Raised on create when the code exists in any letter case, e.g. "abc-1" against "ABC-1".
constexpr auto kCodeTaken = "Código de produto já cadastrado.";
// On update, one sentence covers both a code held by another product and a change of unit.
constexpr auto kUpdateRefused = "Código já cadastrado ou unidade original diferente. A unidade é imutável.";
constexpr auto kTypeOrMoney = "Tipo ou referência monetária de produto inválida.";
constexpr auto kUnitOrMinimum = "Unidade ou estoque mínimo inválido.";
constexpr auto kOpenPurchases = "Há pedidos de compra em aberto vinculados ao cadastro.";

// A minimal valid payload. Details left out take their defaults on create and keep their stored
// values on edit.
json product(std::string_view sku, std::string_view unit = "unit") {
  return {{"sku", sku}, {"name", "Pastilha"}, {"unit", unit}, {"minimum_milli", 0}};
}

class ProductsAndSuppliers : public InventoryFixture {
 protected:
  // Reads the stored columns into one JSON object through SQLite's json_object, so a whole record
  // is compared at once and NULL columns come back as JSON null.
  json row(const std::string& id) {
    return json::parse(scalar("SELECT json_object('sku',sku,'name',name,'unit',unit,'product_type',product_type,"
                              "'category',category,'manufacturer_reference',manufacturer_reference,'location',"
                              "location,'acquisition_cost_cents',acquisition_cost_cents,'suggested_price_cents',"
                              "suggested_price_cents,'version',version) FROM inventory_products WHERE id='" +
                              id + "'"));
  }
};

TEST_F(ProductsAndSuppliers, ProductRulesAndTheirSentences) {
  const auto id = add_product("ABC-1");
  // Returns a copy of the payload with one key replaced.
  auto with = [](json payload, const char* key, json value) {
    payload[key] = std::move(value);
    return payload;
  };
  // Texts are trimmed before their length is checked, so "   " counts as empty. Unit and
  // product_type are matched case-sensitively. minimum_milli runs from 0 to 1,000,000,000, and the
  // acquisition cost tops out at 9,000,000,000. An empty sentence marks a payload expected to
  // save; here that is the reference with trailing tabs.
  const std::pair<json, std::string> rows[] = {
      {product("abc-1"), kCodeTaken},
      {product("   "), "Informe entre 1 e 80 caracteres."},
      {product(std::string(81, 'x')), "Informe entre 1 e 80 caracteres."},
      {with(product("N-1"), "name", std::string(201, 'n')), "Informe entre 1 e 200 caracteres."},
      {product("N-1", "Unit"), kUnitOrMinimum},
      {with(product("N-1"), "minimum_milli", 1'000'000'001), kUnitOrMinimum},
      {with(product("N-1"), "minimum_milli", -1), kUnitOrMinimum},
      {with(product("N-1"), "product_type", "PART"), kTypeOrMoney},
      {with(product("N-1"), "acquisition_cost_cents", 9'000'000'001), kTypeOrMoney},
      {with(product("N-1"), "suggested_price_cents", -1), kTypeOrMoney},
      {with(product("N-1"), "category", std::string(81, 'c')), "Informe entre 0 e 80 caracteres."},
      {with(product("N-1"), "location", std::string(121, 'l')), "Informe entre 0 e 120 caracteres."},
      {with(product("N-1"), "manufacturer_reference", std::string(120, 'r') + "\t\t"), ""},
  };
  for (const auto& [payload, sentence] : rows) {
    if (sentence.empty()) {
      EXPECT_TRUE(change("product_save", std::nullopt, std::nullopt, payload).is_object()) << payload;
    } else {
      EXPECT_EQ(refused("product_save", std::nullopt, std::nullopt, payload), sentence) << payload;
    }
  }
  // Limits that pass, texts stored trimmed, omitted details at their defaults.
  auto limits = product("  N-2  ");
  limits["name"] = "  Óleo 5W30 ";
  limits["minimum_milli"] = 1'000'000'000;
  limits["acquisition_cost_cents"] = 9'000'000'000;
  const auto created = change("product_save", std::nullopt, std::nullopt, limits);
  ASSERT_TRUE(created.is_object()) << created;
  // product_type defaults to unclassified, texts to empty, and the suggested price to null; a new
  // product starts at version 1.
  EXPECT_EQ(row(created["changed_id"]),
            (json{{"sku", "N-2"}, {"name", "Óleo 5W30"}, {"unit", "unit"}, {"product_type", "unclassified"},
                  {"category", ""}, {"manufacturer_reference", ""}, {"location", ""},
                  {"acquisition_cost_cents", 9'000'000'000}, {"suggested_price_cents", nullptr}, {"version", 1}}));
  // None of the refused saves touched the existing product.
  EXPECT_EQ(version_of("inventory_products", id), 1);
}

TEST_F(ProductsAndSuppliers, AnEditKeepsWhatThePayloadLeavesOutAndTheUnitStaysFrozen) {
  auto full = product("K-1", "liter");
  full.update({{"product_type", "material"}, {"category", "Fluidos"}, {"manufacturer_reference", "REF"},
               {"location", "A1"}, {"acquisition_cost_cents", 100}, {"suggested_price_cents", 180}});
  const auto id = change("product_save", std::nullopt, std::nullopt, full)["changed_id"].get<std::string>();
  // Left out: kept. Empty text and null: cleared.
  auto partial = product("K-1", "liter");
  partial["location"] = "";
  partial["suggested_price_cents"] = nullptr;
  ASSERT_TRUE(change("product_save", id, 1, partial).is_object());
  EXPECT_EQ(row(id), (json{{"sku", "K-1"}, {"name", "Pastilha"}, {"unit", "liter"}, {"product_type", "material"},
                           {"category", "Fluidos"}, {"manufacturer_reference", "REF"}, {"location", ""},
                           {"acquisition_cost_cents", 100}, {"suggested_price_cents", nullptr}, {"version", 2}}));
  // The array form carries every member, so all of them apply.
  ASSERT_TRUE(change("product_save", id, 2,
                     json::array({"K-1", "Fluido", "liter", 500, "part", " Freios ", "R2", "B2", nullptr, 250}))
                  .is_object());
  EXPECT_EQ(row(id), (json{{"sku", "K-1"}, {"name", "Fluido"}, {"unit", "liter"}, {"product_type", "part"},
                           {"category", "Freios"}, {"manufacturer_reference", "R2"}, {"location", "B2"},
                           {"acquisition_cost_cents", nullptr}, {"suggested_price_cents", 250}, {"version", 3}}));
  // Another unit, or another product's code in any case.
  add_product("OTHER");
  EXPECT_EQ(refused("product_save", id, 3, product("K-1", "kg")), kUpdateRefused);
  // "other" collides with "OTHER" because codes are compared regardless of case.
  EXPECT_EQ(refused("product_save", id, 3, product("other", "liter")), kUpdateRefused);
  // Version 2 is stale against the stored 3, and the refusal leaves the version unchanged.
  EXPECT_EQ(refused("product_save", id, 2, product("K-1", "liter")),
            "Registro alterado. Atualize a ficha antes de salvar.");
  EXPECT_EQ(row(id)["version"], 3);
}

TEST_F(ProductsAndSuppliers, AFailureThatIsNotTheDataIsNotReportedAsADuplicateCode) {
  // A temporary trigger aborts every insert, so the save fails for a reason other than its data.
  // The answer must be the storage sentence and not kCodeTaken. The same is then checked on
  // update.
  exec("CREATE TEMP TRIGGER disk_full BEFORE INSERT ON inventory_products BEGIN SELECT RAISE(ABORT,'disk I/O'); END;");
  EXPECT_EQ(refused("product_save", std::nullopt, std::nullopt, product("Z-1")),
            "Não foi possível acessar o banco local. Os dados não foram confirmados.");
  exec("DROP TRIGGER temp.disk_full");
  const auto id = add_product("Z-1");
  exec("CREATE TEMP TRIGGER disk_full BEFORE UPDATE ON inventory_products BEGIN SELECT RAISE(ABORT,'disk I/O'); END;");
  EXPECT_EQ(refused("product_save", id, 1, product("Z-1")),
            "Não foi possível acessar o banco local. Os dados não foram confirmados.");
}

// Versions passed below follow the product's accepted changes: created 1, stock 2, reserve 3,
// consume 4, archive 5, archive again 6, restore 7.
TEST_F(ProductsAndSuppliers, ArchivingNeedsNoStockAndNoOpenPurchase) {
  const auto id = add_product("A-1");
  const auto supplier = add_supplier("Distribuidora Norte");
  stock(id, 1000);
  // A reservation does not lower the balance, so archiving is refused even though nothing is
  // available.
  reserve(id, 1000);  // all of it reserved: the balance is still 1000
  EXPECT_EQ(refused("product_archive", id, 3, {{"archived", true}}), "Produto com saldo não pode ser arquivado.");
  const auto reservation = scalar("SELECT id FROM inventory_reservations");
  // Consuming all 1000 empties the balance, leaving the open purchase as the only obstacle.
  ASSERT_TRUE(change("reservation_consume", reservation, 1,
                     {{"quantity_milli", 1000}, {"notes", "Aplicado"}, {"product_expected_version", 3}})
                  .is_object());
  const auto purchase = change("purchase_save", std::nullopt, std::nullopt,
                               {{"supplier_id", supplier}, {"due_date", ""}, {"notes", ""},
                                {"items", {{{"product_id", id}, {"quantity_milli", 1000}, {"unit_cost_cents", 10}}}}});
  const auto purchase_id = purchase["changed_id"].get<std::string>();
  // Saving the purchase did not bump the product's version, which is still 4.
  EXPECT_EQ(refused("product_archive", id, 4, {{"archived", true}}), kOpenPurchases);
  EXPECT_EQ(refused("supplier_archive", supplier, 1, {{"archived", true}}), kOpenPurchases);
  // Cancelling the purchase unblocks both the product and its supplier.
  ASSERT_TRUE(change("purchase_status", purchase_id, 1, {{"status", "cancelled"}, {"notes", "Desistência"}}).is_object());
  const auto archived = change("product_archive", id, 4, {{"archived", true}});
  ASSERT_TRUE(archived.is_object()) << archived;
  ASSERT_TRUE(change("supplier_archive", supplier, 1, {{"archived", true}}).is_object());
  EXPECT_NE(scalar("SELECT archived_at FROM inventory_products WHERE id='" + id + "'"), "NULL");
  // An archived record refuses edits and operations, stays archivable, and restores without checks.
  EXPECT_EQ(refused("product_save", id, 5, product("A-1")), "Cadastro arquivado. Restaure antes de operar.");
  EXPECT_EQ(refused("supplier_save", supplier, 2,
                    {{"name", "Outro nome"}, {"document", ""}, {"phone", ""}, {"email", ""}, {"address", ""},
                     {"notes", ""}}),
            "Cadastro arquivado. Restaure antes de operar.");
  EXPECT_EQ(refused("movement_create", id, 5, {{"kind", "in"}, {"quantity_milli", 1}, {"notes", "Entrada"}}),
            "Cadastro arquivado. Restaure antes de operar.");
  ASSERT_TRUE(change("product_archive", id, 5, {{"archived", true}}).is_object());
  // Restoring runs none of the stock or purchase checks.
  ASSERT_TRUE(change("product_archive", id, 6, {{"archived", false}}).is_object());
  EXPECT_EQ(scalar("SELECT archived_at IS NULL FROM inventory_products WHERE id='" + id + "'"), "1");
  EXPECT_EQ(version_of("inventory_products", id), 7);
  // The restore event records the archive date before it and null after it.
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_FALSE(detail["before"]["archived_at"].is_null());
  EXPECT_TRUE(detail["after"]["archived_at"].is_null());
}

TEST_F(ProductsAndSuppliers, SuppliersAreNormalisedAndTheirDocumentIsUnique) {
  // The name and e-mail are trimmed and the e-mail lower-cased. The document keeps only its
  // digits, as the stored row below shows.
  const auto first = change("supplier_save", std::nullopt, std::nullopt,
                            {{"name", "  Peças & Cia "}, {"document", "12.345.678/0001-90"}, {"phone", "(11) 3333-4444"},
                             {"email", " Compras@Pecas.COM "}, {"address", "Rua A, 1"}, {"notes", ""}});
  ASSERT_TRUE(first.is_object()) << first;
  const auto id = first["changed_id"].get<std::string>();
  EXPECT_EQ(scalar("SELECT name||'|'||document||'|'||email FROM suppliers"), "Peças & Cia|12345678000190|compras@pecas.com");
  // Uniqueness is checked on the digits only, so the bare form collides with the punctuated one
  // saved above.
  EXPECT_EQ(refused("supplier_save", std::nullopt, std::nullopt,
                    {{"name", "Outra"}, {"document", "12345678000190"}, {"phone", ""}, {"email", ""},
                     {"address", ""}, {"notes", ""}}),
            "Já existe um cadastro com esse documento ou placa.");
  EXPECT_EQ(refused("supplier_save", std::nullopt, std::nullopt,
                    {{"name", "Outra"}, {"document", "123"}, {"phone", ""}, {"email", ""}, {"address", ""},
                     {"notes", ""}}),
            "Documento deve conter 11 ou 14 dígitos.");
  // Two suppliers with no document can coexist, and the first may clear its document too, so an
  // empty document is not held to uniqueness.
  add_supplier("Sem documento");
  add_supplier("Também sem documento");
  const auto edited = change("supplier_save", id, 1,
                             {{"name", "Peças e Cia"}, {"document", ""}, {"phone", ""}, {"email", ""}, {"address", ""},
                              {"notes", "Entrega às terças"}});
  ASSERT_TRUE(edited.is_object()) << edited;
  EXPECT_EQ(version_of("suppliers", id), 2);
}

}  // namespace
}  // namespace velno::test
