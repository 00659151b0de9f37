// `change_service_order`: the one way an existing order changes — one action on one order,
// idempotent by `request_id`, checked against the order's version, one event row per applied
// change, through the shared change-command frame (db/change_command.hpp).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "service_orders/records.hpp"

namespace velno::service_orders {

// Answers the order document after the change (or, for a repeated request, as it stands).
// Every refusal answers its sentence and leaves the database as it was. The document is read
// after the commit: should that read fail, its sentence is the answer and the change stays.
std::expected<bridge::RawJson, std::string> change_service_order(const OrderChangeInput& change, sqlite3* db);

}  // namespace velno::service_orders
