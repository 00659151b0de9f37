// The vehicle catalogue of brands, models and colours, matched by catalog_key.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include "registers/answer.hpp"
#include "registers/records.hpp"

namespace velno::registers {

// {brands, models, colors}, each a list of {id, name, custom, brand_id} ordered by name byte
// by byte. Three reads without a transaction; the first failure answers its sentence.
Answer load_vehicle_catalog(sqlite3* db);

// Inside the caller's transaction: the id of the entry whose key equals the name's, adding
// the entry (custom, the name as typed) when there is none. `brand_id` serves models only.
// "Informe um nome com letras ou números." for a name without letters or digits.
std::expected<std::string, std::string> ensure_catalog_entry(sqlite3* db, std::string_view kind, std::string_view name,
                                                             std::string_view brand_id = {});

// Adds a brand, a model (with its brand, added too when new) or a colour in one write
// transaction and answers the whole catalogue read afresh. A name already there by key adds
// nothing and is no error. Refusals roll everything back.
Answer save_catalog_entry(CatalogInput input, sqlite3* db);

}  // namespace velno::registers
