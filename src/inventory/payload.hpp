// Decoding an action's payload (held as the JSON value the envelope received) into its record.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "json/json_document.hpp"
#include "json/record_reader.hpp"

namespace velno::inventory {

// Every payload that does not decode, whatever rule it broke.
inline constexpr auto kInvalidPayload = "Campos inválidos para a operação de estoque/compras.";

// The payload as a request document, read by the same rules as a command's `input`.
std::expected<json::JsonDocument, std::string> payload_document(const nlohmann::json& payload);

// The payload as record R, or kInvalidPayload. The payload itself stays as received.
template <json::InputRecord R>
std::expected<R, std::string> decode_payload(const nlohmann::json& payload) {
  const auto document = payload_document(payload);
  if (!document) return std::unexpected(std::string(kInvalidPayload));
  auto record = R::spec().read(document->root());
  if (!record) return std::unexpected(std::string(kInvalidPayload));
  return record;
}

}  // namespace velno::inventory
