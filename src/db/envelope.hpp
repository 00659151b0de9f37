// Change-command envelopes and their canonical command texts: the records that the four
// change commands and the service-order creation take, the byte-exact text each one is stored,
// capped and compared as, and the per-area size caps of those texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velno::db {

// The input of `change_finance`, `change_inventory` and `change_agenda` (`FinanceCommand`,
// `InventoryCommand` and `AgendaCommand` have exactly these fields, in this order).
struct CommandEnvelope {
  std::string request_id;
  std::string employee_id;
  std::string action;
  std::optional<std::string> entity_id{};
  std::optional<std::int64_t> expected_version{};
  nlohmann::json payload{};
  bool payload_repeats_key = false;  // the payload object gave a key twice (its last is held)
};

// The input of `change_service_order`: the envelope in the service orders' own field order,
// with `id` for the target and the screen that sent it.
struct OrderChange {
  std::optional<std::string> source{};
  std::string id;
  std::int64_t expected_version = 0;
  std::string request_id;
  std::string employee_id;
  std::string action;
  nlohmann::json payload{};
  bool payload_repeats_key = false;  // the payload object gave a key twice (its last is held)
};

// The input of `create_service_order`.
struct CreateOrder {
  std::string request_id;
  std::optional<std::string> source_revision_id{};
  std::string customer_id;
  std::string vehicle_id;
  std::optional<std::string> employee_id{};
  std::optional<std::string> inspection_id{};
  std::string due_date;
  std::string notes;
};

// Answered when a command text cannot be written (a payload nested too deeply, or a text
// that is not UTF-8): the areas' step "write the command text" fails with it.
inline constexpr std::string_view kInvalidCommand = "Comando inválido.";

// Canonical command texts. Each answers the text, or kInvalidCommand when the value cannot be
// written; nothing else can fail. Equal records give equal bytes, whatever key order,
// spacing or escapes the page used.
//  - envelope: {"request_id","employee_id","action","entity_id","expected_version","payload"},
//    an absent entity_id or expected_version written as null;
//  - order change: {"source"?, "id","expected_version","request_id","employee_id","action",
//    "payload"}, with "source" left out when absent;
//  - create order: all eight members in declaration order, absent optional ids as null.
std::expected<std::string, std::string> serialize_change_envelope(const CommandEnvelope& envelope);
std::expected<std::string, std::string> serialize_order_change(const OrderChange& change);
std::expected<std::string, std::string> serialize_create_order(const CreateOrder& order);

// The areas that take a change command, for their size caps and event tables.
enum class ChangeArea { service_orders, agenda, finance, inventory };

// Largest accepted command text of an area, in bytes (a text of exactly this size passes).
std::size_t command_size_cap(ChangeArea area);

// Refuses a command text above the area's cap with the area's sentence.
std::expected<void, std::string> check_command_size(ChangeArea area, std::string_view text);

}  // namespace velno::db
