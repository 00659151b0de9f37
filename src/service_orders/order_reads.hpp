// The service-order reads: the order document (also the answer of creating and changing an
// order), the order list and the approved revisions an order can be opened from. They write
// nothing; a refusal is one sentence and no partial answer. The two lists are kept with the
// connection while the database is unchanged (db/kept_answer.hpp).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include "bridge/answer.hpp"
#include "bridge/record_id.hpp"

namespace velno::service_orders {

inline constexpr std::string_view kOrderNotFound = "OS não encontrada.";

// The order document as JSON text: the order row, `tasks`, `materials`, `events`,
// `stock_movements`, `stock_reservations` and `finance`, every object's keys in byte order.
// Runs on the caller's transaction. "OS não encontrada.", "OS inválida." (the row's JSON),
// "Registro local inválido." (a task, material or event), the finance view's sentences or
// db_error_message's.
std::expected<std::string, std::string> write_order_document(sqlite3* db, std::string_view order_id);

// `get_service_order`: "Identificador inválido." for an id that is no UUID; otherwise the
// document read in one read transaction (the id matched as the text received).
std::expected<bridge::RawJson, std::string> get_service_order(const bridge::RecordId& input, sqlite3* db);

// `list_service_orders`: one summary row per order, highest number first.
std::expected<bridge::RawJson, std::string> list_service_orders(sqlite3* db);

// `list_approved_order_sources`: every approved estimate revision, highest estimate number
// first, then highest revision.
std::expected<bridge::RawJson, std::string> list_approved_order_sources(sqlite3* db);

}  // namespace velno::service_orders
