// Charging a service order: the one receivable title of an order, created, reused or confirmed,
// and its link to the order with the frozen commercial terms.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/change_command.hpp"
#include "finance/records.hpp"

namespace velno::finance {

// The payload of an `order_charge` as `Charge`, or "Campos financeiros inválidos.".
std::expected<Charge, std::string> decode_charge_payload(const nlohmann::json& payload);

// The authorization as the commercial snapshot keeps it: its six fields exactly as received.
nlohmann::json authorization_to_value(const Authorization& authorization);

// Charges the order `command.entity_id` (at `command.expected_version`) inside the caller's
// write transaction: an order from an estimate for its approved total, a standalone order for
// the authorised amount. Creates the receivable title or takes the live one of the same
// commercial origin, and links it to the order under `event_id` unless the link is there
// already, in which case nothing is written. Answers {`title_id`, `order_id`, `reused`,
// `already_linked`} or the first refusal's sentence, leaving the rollback to the caller.
std::expected<nlohmann::json, std::string> charge_service_order(sqlite3* db, const FinanceCommand& command,
                                                                std::string_view event_id);

// The `order_charge` action: the charge, its title as the event's target and its result as the
// detail's `after`; a charge already linked writes no event either.
std::expected<void, std::string> charge_order(const FinanceCommand& command, db::ChangeContext& context);

}  // namespace velno::finance
