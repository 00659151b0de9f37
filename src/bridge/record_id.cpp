// How the shared reader reads `RecordId`.
#include "bridge/record_id.hpp"

namespace velno::bridge {

const json::RecordSpec<RecordId>& RecordId::spec() {
  static const json::RecordSpec<RecordId> spec{"RecordId", json::UnknownKeys::ignore, {json::field("id", &RecordId::id)}};
  return spec;
}

}  // namespace velno::bridge
