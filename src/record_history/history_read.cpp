// How the bridge reads `HistoryRead`: subject and id required, the rest defaulted (so the
// array form takes two to five elements), undeclared keys refused.
#include "record_history/record_history.hpp"

namespace velno::record_history {

const json::RecordSpec<HistoryRead>& HistoryRead::spec() {
  static const json::RecordSpec<HistoryRead> spec{"HistoryRead", json::UnknownKeys::refuse, {
      json::field("subject", &HistoryRead::subject),
      json::field("id", &HistoryRead::id),
      json::field("kind", &HistoryRead::kind).or_default(),
      json::field("offset", &HistoryRead::offset).or_default(),
      json::field("limit", &HistoryRead::limit).or_default(),
  }};
  return spec;
}

}  // namespace velno::record_history
