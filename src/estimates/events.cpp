// append_estimate_event.
#include "estimates/events.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"

namespace velno::estimates {

std::expected<void, db::DbError> append_estimate_event(sqlite3* db, std::string_view revision_id,
                                                      std::string_view action, std::string_view detail) {
  // The three texts bind to ?1, ?2 and ?3 in order; detail is stored verbatim, so building its
  // byte-ordered form is the caller's job.
  TRY(db::execute(db, "INSERT INTO estimate_events(revision_id,action,detail) VALUES(?1,?2,?3)",
                  {revision_id, action, detail}));
  return {};
}

}  // namespace velno::estimates
