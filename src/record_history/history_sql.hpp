// SQL of the record history.
//
// The history is the union of five branches (inspections, estimate revisions, service orders,
// appointments, customer finance titles) filtered by the subject and the kind, newest first.
// No table has an index on its customer, and an inspection's customer lives only inside its
// snapshot, so a customer's history reads each table once. To read them only once per page,
// one key statement yields every matching row as (kind, id, julianday(created_at)) without
// ordering; the caller counts them and keeps the page's keys, and the page's full rows are then
// read one by one by their kind's row statement, whose costly columns (frozen names out of
// JSON documents, a title's paid status) are thus computed for the page alone.
#pragma once

#include <string>
#include <string_view>

namespace velno::record_history {

enum class Subject { customer, vehicle };

// Subject statement: ?1 the id; one row (name, archived_at) or none.
// Key statement: ?1 the subject's id, ?2 the kind filter ('' for all); rows (kind, id, day).
struct SubjectSql {
  std::string subject;
  std::string keys;
};
const SubjectSql& subject_sql(Subject subject);

// The row statement of one history kind ("inspection", "estimate", "order", "appointment",
// "finance"): ?1 the record's id; one row with the columns kind, id, record_id, number,
// revision, created_at, status, description, provenance, starts_at and direction. Empty for
// any other kind.
std::string_view row_sql(std::string_view kind);

}  // namespace velno::record_history
