// How the bridge reads `HistoryRead`: subject and id required, the rest defaulted (so the
// array form takes two to five elements), undeclared keys refused.
#include "record_history/record_history.hpp"

namespace velno::record_history {

const bridge::RecordSpec<HistoryRead>& HistoryRead::spec() {
  static const bridge::RecordSpec<HistoryRead> spec{"HistoryRead", bridge::UnknownKeys::refuse, {
      bridge::field("subject", &HistoryRead::subject),
      bridge::field("id", &HistoryRead::id),
      bridge::field("kind", &HistoryRead::kind).or_default(),
      bridge::field("offset", &HistoryRead::offset).or_default(),
      bridge::field("limit", &HistoryRead::limit).or_default(),
  }};
  return spec;
}

}  // namespace velno::record_history
