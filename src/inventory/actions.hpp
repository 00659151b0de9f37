// The actions of `change_inventory`. Each runs inside the command's frame (db/change_command.hpp):
// the write transaction is open, the employee is active, `context.target_id` is the envelope's
// `entity_id` (or a new id for a creation), `context.event_id` the event row's id, and
// `context.detail` already holds the payload. An action decodes its payload first, applies its
// rules, writes its rows, fills `before`/`after` in the detail and answers nothing or its one
// sentence; on a sentence the frame rolls everything back.
#pragma once

#include <expected>
#include <string>

#include "db/change_command.hpp"
#include "inventory/records.hpp"

namespace velno::inventory {

using ActionResult = std::expected<void, std::string>;

// An action's refusal: its one sentence.
inline std::unexpected<std::string> fail(const char* sentence) { return std::unexpected(std::string(sentence)); }

// Products and suppliers.
ActionResult product_save(const InventoryCommand& command, db::ChangeContext& context);
ActionResult supplier_save(const InventoryCommand& command, db::ChangeContext& context);
ActionResult product_archive(const InventoryCommand& command, db::ChangeContext& context);
ActionResult supplier_archive(const InventoryCommand& command, db::ChangeContext& context);

// Purchase orders and receipts.
ActionResult purchase_save(const InventoryCommand& command, db::ChangeContext& context);
ActionResult purchase_status(const InventoryCommand& command, db::ChangeContext& context);
ActionResult purchase_receive(const InventoryCommand& command, db::ChangeContext& context);

// Stock movements and reversals.
ActionResult movement_create(const InventoryCommand& command, db::ChangeContext& context);
ActionResult movement_reverse(const InventoryCommand& command, db::ChangeContext& context);

// Reservations: the three actions share apply_reservation_operation (reservations.hpp); the
// result object goes under `after` and its `id`, the reservation's, becomes the event's target.
ActionResult reservation_action(const InventoryCommand& command, db::ChangeContext& context);

}  // namespace velno::inventory
