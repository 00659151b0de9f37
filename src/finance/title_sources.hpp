// Where a title comes from: an approved estimate revision (receivable from its customer) or a
// purchase receipt (payable to its supplier), resolved into the source object that the title
// freezes as its `source_snapshot`.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/sql_functions.hpp"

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

// The source of each approved revision named in `revision_ids` (a JSON array of checked ids),
// as order_finance_source(db, "estimate", id) answers it, handed to `found` in no set order; an
// id that is no approved revision is left out. Reads only.
std::expected<void, std::string> approved_estimate_sources(
    sqlite3* db, std::string_view revision_ids,
    const std::function<void(std::string_view revision_id, nlohmann::json source)>& found);

}  // namespace velno::finance
