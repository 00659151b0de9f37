// Stock reservations for service orders: reserving, releasing, consuming, and undoing a
// consumption. A reservation is never changed; each operation is one entry of its trail, and a
// consumption (or its undoing) is an entry and a movement that name each other.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "db/change_command.hpp"
#include "inventory/records.hpp"
#include "inventory/records_ops.hpp"

namespace velno::inventory {

// `reservation_create`, `reservation_release` or `reservation_consume`, by the command's
// action, inside the open write transaction with `context.event_id` on every row written.
// Answers the result object: the new reservation's balance row for a creation, else
// {id, before, reservation} with the balance rows before and after; or one sentence.
std::expected<Row, std::string> apply_reservation_operation(const InventoryCommand& command,
                                                            db::ChangeContext& context);

// Undoes a consumption: `consumed` is the consumption's movement row (its
// `reservation_entry_id` set). The quantity goes back into the reservation while its order
// still runs, else to the available stock. Answers {movement_id, before, reservation,
// returned_to} or one sentence. The command's `expected_version` is the product's.
std::expected<Row, std::string> reverse_consumption(const InventoryCommand& command, db::ChangeContext& context,
                                                    const Row& consumed, std::string_view notes);

}  // namespace velno::inventory
