// The service-order finance view: the billing state of one order (the `finance` member of the
// order document), what a finance source (an approved estimate revision or a purchase receipt)
// resolves to, and the sources still waiting for a title. Reads only; every refusal is one
// sentence and changes nothing. Runs inside the caller's transaction when it has one.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/sql_functions.hpp"

namespace velno::finance {

inline constexpr std::string_view kOrderNotFound = "OS não encontrada.";
inline constexpr std::string_view kInvalidCommercialOrigin =
    "Origem comercial inválida; preserve os dados e solicite revisão.";

// Every column of the order as a JSON object (texts, integers, nulls; JSON columns stay texts).
// "OS não encontrada." without a row; db_error_message's sentence on a failure.
std::expected<nlohmann::json, std::string> load_service_order_row(sqlite3* db, std::string_view order_id);

// The JSON text held in member `member` of `row`, parsed; a missing or non-text member is read
// as the empty text. kInvalidCommercialOrigin when it is not JSON.
std::expected<nlohmann::json, std::string> parse_commercial_json(const nlohmann::json& row, std::string_view member);

// The order's billing summary: `status` (unbilled, open, partial, paid, cancelled, conflict),
// `reference_cents`, `amount_cents`, `paid_cents`, `balance_cents`, `titles` (each with
// `compatible`), `payments`, `commercial_pending`, `cancelled_order_has_charge`.
// The sentences of load_service_order_row and parse_commercial_json, or db_error_message's.
std::expected<nlohmann::json, std::string> order_finance_summary(sqlite3* db, std::string_view order_id);

// The source object of an approved estimate revision (kind "estimate") or of a purchase
// receipt (kind "purchase_receipt"). "Identificador inválido.", "Origem financeira
// inválida.", "Escolha revisão aprovada existente.", "Recebimento de compra não encontrado.",
// "Custo de referência excede limite." or db_error_message's sentence.
std::expected<nlohmann::json, std::string> order_finance_source(sqlite3* db, std::string_view kind,
                                                                std::string_view source_id);

// The approved revisions and purchase receipts that have no active title, newest first, each
// as its source object (estimate sources only with a positive reference). The first refusal
// of order_finance_source refuses the whole list.
std::expected<nlohmann::json, std::string> pending_finance_sources(sqlite3* db);

// The receipt total: each line's net_milli × unit_cost_cents rounded to cents on its own
// ((product + 500) / 1000, truncated), summed.
db::Int128 receipt_lines_total_cents(const nlohmann::json& lines);

}  // namespace velno::finance
