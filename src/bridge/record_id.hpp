// `RecordId`: the input of every single-record read ({id}), and the envelope's field names.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/record_reader.hpp"

namespace velno::bridge {

// The id of the record a read concerns, taken exactly as sent (no trimming, no form check).
// Undeclared keys are skipped.
struct RecordId {
  std::string id;

  static const RecordSpec<RecordId>& spec();
};

// Position (0 to 5) of a change-envelope field name (`request_id`, `employee_id`, `action`,
// `entity_id`, `expected_version`, `payload`), or the undeclared-key message listing the six.
std::expected<std::size_t, std::string> change_envelope_field(std::string_view key);

}  // namespace velno::bridge
