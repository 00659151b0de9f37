// Reading and growing the vehicle catalogue.
#include "registers/catalogue.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "registers/catalog_key.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

using db::Statement;
using db::Transaction;

namespace {

// Shared by save_catalog_entry and ensure_catalog_entry for any kind other than "brand", "model"
// or "color", so both refuse with the same sentence.
constexpr auto kInvalidKind = "Tipo de catálogo inválido.";

// Expects exactly four columns per row: id, name, a custom flag where any nonzero integer becomes
// true, and a nullable brand_id. The brand and colour queries select a literal NULL there, so
// their entries always carry brand_id null.
std::expected<Json, db::DbError> query_catalog_entries(sqlite3* db, std::string_view sql) {
  auto rows = TRY(Statement::prepare(db, sql));
  Json entries = Json::array();
  while (TRY(rows.step())) {
    Json entry = Json::object();
    entry["id"] = rows.text(0);
    entry["name"] = rows.text(1);
    entry["custom"] = rows.integer(2) != 0;
    entry["brand_id"] = rows.is_null(3) ? Json(nullptr) : Json(rows.text(3));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The two statements of one catalogue kind. The parameter numbers are shared with
// ensure_catalog_entry: ?1 is the key on lookup and the id on insert.
struct KindStatements {
  std::string_view lookup;
  std::string_view insert;
};

std::optional<KindStatements> statements_for(std::string_view kind) {
  if (kind == "brand") {
    return KindStatements{"SELECT id FROM vehicle_brands WHERE normalized_key=?1",
                          "INSERT INTO vehicle_brands(id,name,normalized_key) VALUES(?1,?2,?3)"};
  }
  if (kind == "color") {
    return KindStatements{"SELECT id FROM vehicle_colors WHERE normalized_key=?1",
                          "INSERT INTO vehicle_colors(id,name,normalized_key) VALUES(?1,?2,?3)"};
  }
  if (kind == "model") {
    // Models are matched by key within one brand, so the same model name may exist under two
    // brands. The insert binds {id, name, key, brand_id}, which is why ?4 fills brand_id and ?2
    // fills name.
    return KindStatements{"SELECT id FROM vehicle_models WHERE normalized_key=?1 AND brand_id=?2",
                          "INSERT INTO vehicle_models(id,brand_id,name,normalized_key) VALUES(?1,?4,?2,?3)"};
  }
  return std::nullopt;
}

std::optional<std::size_t> name_limit(std::string_view kind) {
  if (kind == "brand") return 60;
  if (kind == "model") return 80;
  if (kind == "color") return 40;
  return std::nullopt;
}

}  // namespace

Answer load_vehicle_catalog(sqlite3* db) {
  Json catalog = Json::object();
  const std::pair<const char*, std::string_view> lists[] = {
      {"brands", "SELECT id,name,custom,NULL FROM vehicle_brands ORDER BY name"},
      {"models", "SELECT id,name,custom,brand_id FROM vehicle_models ORDER BY name"},
      {"colors", "SELECT id,name,custom,NULL FROM vehicle_colors ORDER BY name"},
  };
  // The keys go in as brands, models, colors. TRY returns the first failing query's error, so a
  // later list is never read after an earlier one fails.
  for (const auto& [key, sql] : lists) catalog[key] = TRY(query_catalog_entries(db, sql));
  return catalog;
}

std::expected<std::string, std::string> ensure_catalog_entry(sqlite3* db, std::string_view kind, std::string_view name,
                                                             std::string_view brand_id) {
  // A Unicode library failure propagates as its sentence. For example, "Citroën" becomes the key
  // "citroen".
  const auto key = TRY(catalog_key(name));
  // Punctuation-only names such as "---" reduce to an empty key and are refused before any
  // statement runs.
  if (key.empty()) return std::unexpected("Informe um nome com letras ou números.");
  const auto statements = statements_for(kind);
  if (!statements) return std::unexpected(kInvalidKind);
  const bool model = kind == "model";
  auto lookup = TRY(model ? Statement::prepare(db, statements->lookup, {key, brand_id})
                          : Statement::prepare(db, statements->lookup, {key}));
  // An existing match returns its id and leaves the stored name untouched. For example, "citroen"
  // typed after "Citroën" adds nothing.
  if (TRY(lookup.step())) return lookup.text(0);  // the stored name stays as it was first written

  const std::string id = new_record_id();
  // Only reached when the lookup found no row, so a second call with the same key returns the
  // first id instead of inserting.
  TRY(model ? db::execute(db, statements->insert, {id, name, key, brand_id})
            : db::execute(db, statements->insert, {id, name, key}));
  return id;
}

Answer save_catalog_entry(CatalogInput input, sqlite3* db) {
  // Trimmed before the bounds check, so a name of only spaces counts as empty.
  const std::string name(trim_unicode_whitespace(input.name));
  const auto limit = name_limit(input.kind);
  // An unknown kind is refused before a transaction is opened.
  if (!limit) return std::unexpected(kInvalidKind);
  TRY(check_text_bounds(name, 1, *limit, "Nome"));

  // Every refusal below returns before commit, so a new brand added for a model is not kept when
  // the model step fails.
  auto transaction = TRY(Transaction::begin(db));
  if (input.kind == "model") {
    if (!input.brand) return std::unexpected("Selecione um fabricante.");
    const std::string brand(trim_unicode_whitespace(*input.brand));
    TRY(check_text_bounds(brand, 1, 60, "Fabricante"));
    // The brand is resolved first because the model lookup and insert need its id; an unknown
    // brand is created on the way.
    const auto brand_id = TRY(ensure_catalog_entry(db, "brand", brand));
    TRY(ensure_catalog_entry(db, "model", name, brand_id));
  } else {
    TRY(ensure_catalog_entry(db, input.kind, name));
  }
  TRY(transaction.commit());
  // Read after commit, so the answer includes the entry just written. A read failure now does not
  // undo the committed write.
  return load_vehicle_catalog(db);
}

}  // namespace velno::registers
