// Where a title comes from: an approved estimate revision (receivable from its customer) or a
// purchase receipt (payable to its supplier), resolved into the source object that the title
// freezes as its `source_snapshot`.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/sql_functions.hpp"
#include "db/statement.hpp"

namespace velno::finance {

// A document number as titles and sources write it: at least six digits, zero-padded
// (7 gives "000007", 1234567 stays "1234567").
std::string document_number(std::int64_t number);

// The receipt total: each line's net_milli × unit_cost_cents rounded to cents on its own
// ((product + 500) / 1000, truncated: half a cent and more upwards), summed.
db::Int128 receipt_lines_total_cents(const nlohmann::json& lines);

// The source object of `kind` "estimate" (`id` an approved revision) or "purchase_receipt" (`id`
// the inventory event of a receipt): `key`, `source_id`, `source_kind`, `direction`,
// `party_kind`, `party_id`, `party_name`, `reference_cents` and `description`, plus
// `revision_id` for an estimate and `purchase_id` and the received `items` for a receipt.
// Refusals: "Identificador inválido." for an estimate's id that is no UUID, "Escolha revisão
// aprovada existente.", "Recebimento de compra não encontrado.", "Custo de referência excede limite.",
// "Origem financeira inválida." for another kind; a read failure as db_error_message words it.
// Reads only.
std::expected<nlohmann::json, std::string> order_finance_source(sqlite3* db, std::string_view kind,
                                                                std::string_view id);

// The sources of approved revisions through one prepared statement, for reading many of them:
// source(id) answers as order_finance_source(db, "estimate", id) once the id is checked.
class EstimateSources {
 public:
  static std::expected<EstimateSources, std::string> prepare(sqlite3* db);
  std::expected<nlohmann::json, std::string> source(std::string_view revision_id);

 private:
  EstimateSources(db::Statement statement, std::vector<std::string> names)
      : statement_(std::move(statement)), names_(std::move(names)) {}
  db::Statement statement_;
  std::vector<std::string> names_;
};

}  // namespace velno::finance
