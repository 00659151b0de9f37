// SQL of the record history, one set per subject. Parameters: ?1 the subject's id, ?2 the kind
// filter ('' for all), ?3 the page size, ?4 the offset.
//
// The history is the union of five branches (inspections, estimate revisions, service orders,
// appointments, customer finance titles) filtered by the subject and the kind. To keep a page
// cheap on a large history, the filter and the ordering run over narrow key rows (kind, id,
// created_at) only; the costly columns (frozen names out of JSON snapshots, a title's paid
// status) are computed for the rows of the page alone.
#pragma once

#include <string>

namespace velno::record_history {

enum class Subject { customer, vehicle };

struct HistorySql {
  std::string subject;  // one row: the name, archived_at
  std::string count;    // one row: the number of matching history rows
  std::string page;     // the page's rows, in history order
};

const HistorySql& history_sql(Subject subject);

}  // namespace velno::record_history
