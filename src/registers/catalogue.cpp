// Reading and growing the vehicle catalogue.
#include "registers/catalogue.hpp"

#include "common/ids.hpp"
#include "common/text.hpp"
#include "registers/catalog_key.hpp"
#include "registers/statement.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

namespace {

constexpr auto kInvalidKind = "Tipo de catálogo inválido.";

std::expected<Json, db::DbError> query_catalog_entries(sqlite3* db, std::string_view sql) {
  auto rows = Statement::prepare(db, sql);
  if (!rows) return std::unexpected(std::move(rows).error());
  Json entries = Json::array();
  while (true) {
    auto row = rows->step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) break;
    Json entry = Json::object();
    entry["id"] = rows->text(0);
    entry["name"] = rows->text(1);
    entry["custom"] = rows->integer(2) != 0;
    entry["brand_id"] = rows->is_null(3) ? Json(nullptr) : Json(rows->text(3));
    entries.push_back(std::move(entry));
  }
  return entries;
}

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
  for (const auto& [key, sql] : lists) {
    auto entries = query_catalog_entries(db, sql);
    if (!entries) return std::unexpected(db::db_error_message(std::move(entries).error()));
    catalog[key] = std::move(*entries);
  }
  return catalog;
}

std::expected<std::string, std::string> ensure_catalog_entry(sqlite3* db, std::string_view kind, std::string_view name,
                                                             std::string_view brand_id) {
  const auto key = catalog_key(name);
  if (key.empty()) return std::unexpected("Informe um nome com letras ou números.");
  const auto statements = statements_for(kind);
  if (!statements) return std::unexpected(kInvalidKind);
  const bool model = kind == "model";
  auto lookup = model ? Statement::prepare(db, statements->lookup, {std::string_view(key), brand_id})
                      : Statement::prepare(db, statements->lookup, {std::string_view(key)});
  if (!lookup) return std::unexpected(db::db_error_message(std::move(lookup).error()));
  auto found = lookup->step();
  if (!found) return std::unexpected(db::db_error_message(std::move(found).error()));
  if (*found) return lookup->text(0);  // the stored name stays as it was first written

  const std::string id = new_record_id();
  auto inserted = model ? execute(db, statements->insert, {std::string_view(id), name, std::string_view(key), brand_id})
                        : execute(db, statements->insert, {std::string_view(id), name, std::string_view(key)});
  if (!inserted) return std::unexpected(db::db_error_message(std::move(inserted).error()));
  return id;
}

Answer save_catalog_entry(sqlite3* db, CatalogInput input) {
  const std::string name(trim_unicode_whitespace(input.name));
  const auto limit = name_limit(input.kind);
  if (!limit) return std::unexpected(kInvalidKind);
  if (auto ok = check_text_bounds(name, 1, *limit, "Nome"); !ok) return std::unexpected(std::move(ok).error());

  auto transaction = Transaction::begin(db);
  if (!transaction) return std::unexpected(db::db_error_message(std::move(transaction).error()));
  if (input.kind == "model") {
    if (!input.brand) return std::unexpected("Selecione um fabricante.");
    const std::string brand(trim_unicode_whitespace(*input.brand));
    if (auto ok = check_text_bounds(brand, 1, 60, "Fabricante"); !ok) return std::unexpected(std::move(ok).error());
    auto brand_id = ensure_catalog_entry(db, "brand", brand);
    if (!brand_id) return std::unexpected(std::move(brand_id).error());
    if (auto model = ensure_catalog_entry(db, "model", name, *brand_id); !model) {
      return std::unexpected(std::move(model).error());
    }
  } else if (auto entry = ensure_catalog_entry(db, input.kind, name); !entry) {
    return std::unexpected(std::move(entry).error());
  }
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(db::db_error_message(std::move(committed).error()));
  }
  return load_vehicle_catalog(db);
}

}  // namespace velno::registers
