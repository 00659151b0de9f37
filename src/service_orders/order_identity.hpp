// What an order freezes when it is created (its identity snapshot and, from an estimate, the
// source snapshot) and the employee check every service-order write makes. All of it runs on
// the caller's connection inside its open transaction and writes nothing.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velno::service_orders {

inline constexpr std::string_view kInactiveEmployee =
    "Selecione funcionário ativo. A seleção não constitui autenticação.";

// The active employee's current name, to copy into the row that names them. "Identificador
// inválido." for an id that is no UUID, kInactiveEmployee for one that names no active
// employee (ids are matched as stored text), db_error_message's sentence on a failure.
std::expected<std::string, std::string> require_active_employee(sqlite3* db, std::string_view employee_id);

// The order's identity built from the registers: `customer`, `vehicle` (of that customer),
// `workshop` and `inspection` (of that vehicle, or null), after the link checks:
// "Cliente ativo não encontrado.", "Veículo ativo deve pertencer ao cliente selecionado.",
// "Identificador inválido." (the inspection id), "Vistoria deve pertencer ao mesmo veículo.",
// or db_error_message's sentence for the workshop.
std::expected<nlohmann::json, std::string> order_identity_snapshot(sqlite3* db, std::string_view customer_id,
                                                                    std::string_view vehicle_id,
                                                                    const std::optional<std::string>& inspection_id);

}  // namespace velno::service_orders
