// The record declaration of the shared change envelope, for the areas whose input is exactly
// CommandEnvelope (finance, inventory, agenda): one list of fields, each naming the area's record.
#pragma once

#include <string_view>

#include "db/envelope.hpp"
#include "json/record_reader.hpp"

namespace velno::db {

template <class C>
json::RecordSpec<C> envelope_record_spec(std::string_view name) {
  return json::RecordSpec<C>{name, json::UnknownKeys::refuse, {
      json::field<C, std::string>("request_id", &C::request_id),
      json::field<C, std::string>("employee_id", &C::employee_id),
      json::field<C, std::string>("action", &C::action),
      json::field<C, std::optional<std::string>>("entity_id", &C::entity_id),
      json::field<C, std::optional<std::int64_t>>("expected_version", &C::expected_version),
      json::field<C, nlohmann::json>("payload", &C::payload),
  }};
}

}  // namespace velno::db
