// Payload decoding: the held value is written canonically and read back as a request, so a
// payload meets exactly the reader that the command arguments meet (5.0, 1e3 and "3" stay
// refused as integers, since the canonical text keeps a fraction or exponent on every
// non-integer number).
#include "inventory/payload.hpp"

#include <nlohmann/json.hpp>

#include "json/canonical_json.hpp"

namespace velno::inventory {

std::expected<json::JsonDocument, std::string> payload_document(const nlohmann::json& payload) {
  std::string text;
  if (!json::append_canonical_json(text, payload)) return std::unexpected(std::string(kInvalidPayload));
  return json::parse_json(text);
}

}  // namespace velno::inventory
