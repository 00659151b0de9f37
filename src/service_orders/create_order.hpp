// `create_service_order`: opens an order from an approved estimate revision (its items become
// tasks and materials) or on its own, idempotent by `request_id`.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "service_orders/records.hpp"

namespace velno::service_orders {

// Answers the order document of the new order, or of the order a repeated request (or an
// earlier request for the same revision) created. Every refusal answers its sentence and
// writes nothing; the document is read after the commit, so a failure of that read answers
// its sentence with the order stored.
std::expected<bridge::RawJson, std::string> create_service_order(const CreateOrderInput& input, sqlite3* db);

}  // namespace velno::service_orders
