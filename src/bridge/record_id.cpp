// `RecordId` and the change-envelope field names.
#include "bridge/record_id.hpp"

#include <array>

namespace velno::bridge {

const RecordSpec<RecordId>& RecordId::spec() {
  static const RecordSpec<RecordId> spec{"RecordId", UnknownKeys::ignore, {field("id", &RecordId::id)}};
  return spec;
}

std::expected<std::size_t, std::string> change_envelope_field(std::string_view key) {
  static constexpr std::array<std::string_view, 6> kNames = {"request_id",       "employee_id", "action",
                                                            "entity_id",        "expected_version", "payload"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == key) return i;
  }
  return std::unexpected(unknown_field(key, kNames));
}

}  // namespace velno::bridge
