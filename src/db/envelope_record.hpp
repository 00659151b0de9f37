// The record declaration of the shared change envelope, for the areas whose input is exactly
// CommandEnvelope (finance, inventory, agenda): one list of fields, each naming the area's record.
#pragma once

#include <string_view>

#include "db/envelope.hpp"
#include "json/record_reader.hpp"

namespace velno::db {

// The `payload` member, read with whether its object repeated a key: the few payloads that
// refuse a repeated key look at the flag, the others keep the key's last value.
template <class C, class Base>
json::Field<C> payload_field(nlohmann::json Base::*payload, bool Base::*repeats_key) {
  return json::Field<C>(
      "payload", json::Presence::required,
      [payload, repeats_key](C& record, json::JsonView value) {
        record.*repeats_key = value.repeats_key();
        return json::read_value(value, record.*payload);
      },
      [payload, repeats_key](C& record) {
        record.*payload = nlohmann::json{};
        record.*repeats_key = false;
      });
}

template <class C>
json::RecordSpec<C> envelope_record_spec(std::string_view name) {
  return json::RecordSpec<C>{name, json::UnknownKeys::refuse, {
      json::field<C, std::string>("request_id", &C::request_id),
      json::field<C, std::string>("employee_id", &C::employee_id),
      json::field<C, std::string>("action", &C::action),
      json::field<C, std::optional<std::string>>("entity_id", &C::entity_id),
      json::field<C, std::optional<std::int64_t>>("expected_version", &C::expected_version),
      payload_field<C>(&CommandEnvelope::payload, &CommandEnvelope::payload_repeats_key),
  }};
}

}  // namespace velno::db
