// The actions of `change_service_order` on an order's items ("task", "material") and on the
// order itself ("header", "status", "note" and "correction"). Each runs inside the change's
// open transaction after the frame's checks and the version increment; a sentence ends the
// call and the frame rolls everything back.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/envelope.hpp"

namespace velno::service_orders {

// What an action receives from the frame. `detail` is the event detail, whose "after" holds a
// copy of the payload; the actions add to it.
struct ActionCall {
  sqlite3* db;
  const db::OrderChange& change;
  std::string_view order_status;   // read once by the frame
  std::string_view employee_name;  // the acting employee's
  nlohmann::json& detail;
};

using ActionResult = std::expected<void, std::string>;

// Registers a new task (status "pending") or edits one of the order's open tasks.
ActionResult apply_task(const ActionCall& call);
// Registers or edits a material line.
ActionResult apply_material(const ActionCall& call);
// Edits the order's responsible, due date and notes.
ActionResult apply_header(const ActionCall& call);
// Moves the order to another status, its cancellation and delivery included.
ActionResult apply_status(const ActionCall& call);
// "note" and "correction": a text of 3 to 2000 characters that lives in the event alone.
ActionResult apply_note(const ActionCall& call);

}  // namespace velno::service_orders
