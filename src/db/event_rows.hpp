// Event rows of the change commands: the repetition check on `request_id` and the writer of
// the one append-only event row that every applied change adds to its area's table.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/db_error.hpp"
#include "db/envelope.hpp"

namespace velno::db {

inline constexpr std::string_view kRequestReusedWithOtherFields =
    "Chave de repetição reutilizada com outros campos.";
inline constexpr std::string_view kRequestReused = "Chave de repetição reutilizada.";

// The five event tables written with the envelope's canonical text.
enum class EventTable { service_orders, inventory, finance, appointments, agenda_resources };

// The row to append. `command` is the canonical command text; `target_id` goes into the
// table's target column (`order_id`, `entity_id`, `appointment_id` or `resource_id`);
// `detail` is written with its object members in byte order of their keys. Only service
// orders may leave `employee_id` out.
struct EventRow {
  std::string request_id;
  std::string command;
  std::string target_id;
  std::string action;
  nlohmann::json detail;
  std::optional<std::string> employee_id;
  std::string employee_name;
};

// Inserts `row` into `table` under `event_id` (callers that tag other rows with the event's id
// make it first) or under a new record id, and answers the id used. `sequence` and
// `created_at` take their defaults. Runs inside the caller's write transaction. On failure
// nothing is written and the raw error is answered, so that the area's mapper can read its
// codes (a `request_id` already present, or the agenda's `agenda_request_conflict`, among them).
std::expected<std::string, DbError> append_event_row(sqlite3* db, EventTable table, const EventRow& row);
std::expected<std::string, DbError> append_event_row(sqlite3* db, EventTable table, const EventRow& row,
                                                     std::string event_id);

// What an earlier event with the same `request_id` and the same command text names: the
// target of the stored row, and for the agenda which of its two tables held it
// ("appointment" or "resource"; empty for the other areas).
struct PriorRequest {
  std::string target_id;
  std::string target_kind;
};

// The repetition check of a change command, run after "BEGIN IMMEDIATE" and before anything
// is written. Looks `request_id` up in the area's event table (for the agenda in both of its
// tables, which share one space of request ids) and answers:
//  - nothing: the request is new, go on and apply it;
//  - the prior request: the same command text was applied before; apply nothing and answer
//    the target's current state;
//  - a sentence: the request id came with another command text (the area's repetition
//    sentence), or the look-up failed (the sentence of db_error_message).
// Reads only; the caller rolls back on a sentence.
std::expected<std::optional<PriorRequest>, std::string> find_prior_request(sqlite3* db, ChangeArea area,
                                                                           std::string_view request_id,
                                                                           std::string_view command);

// The same rule for `create_service_order`, whose canonical `CreateOrder` text is kept in
// `service_orders.request_payload`: the prior request names the order created the first time.
std::expected<std::optional<PriorRequest>, std::string> find_prior_creation(sqlite3* db,
                                                                            std::string_view request_id,
                                                                            std::string_view request_payload);

}  // namespace velno::db
