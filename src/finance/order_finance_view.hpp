// The service-order finance view: the billing state of one order (the `finance` member of the
// order document) and the sources (approved estimate revisions, purchase receipts) still
// waiting for a title. Reads only; every refusal is one sentence and changes nothing. Runs
// inside the caller's transaction when it has one.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

// The approved revisions and purchase receipts that have no active title, newest first, each
// as its source object (estimate sources only with a positive reference). The first refusal
// of order_finance_source refuses the whole list. An approved revision's source is read once and
// kept with the connection.
std::expected<nlohmann::json, std::string> pending_finance_sources(sqlite3* db);

}  // namespace velno::finance
