// The report records as the shared record reader reads them.
#include "reports/records.hpp"

namespace velno::reports {

// Each field takes or_default, so a left-out key keeps the member's default (limit 0, current
// false, identifiers empty).
const json::RecordSpec<ReportRead>& ReportRead::spec() {
  using R = ReportRead;
  // Built once on the first call; the language makes that static initialisation run once even with
  // concurrent callers.
  static const json::RecordSpec<R> spec{"ReportRead", json::UnknownKeys::refuse, {
      json::field("kind", &R::kind).or_default(),
      json::field("from", &R::from).or_default(),
      json::field("until", &R::until).or_default(),
      json::field("employee_id", &R::employee_id).or_default(),
      json::field("specialty", &R::specialty).or_default(),
      json::field("status", &R::status).or_default(),
      json::field("query", &R::query).or_default(),
      json::field("category", &R::category).or_default(),
      json::field("account_id", &R::account_id).or_default(),
      json::field("direction", &R::direction).or_default(),
      json::field("current", &R::current).or_default(),
      json::field("offset", &R::offset).or_default(),
      json::field("limit", &R::limit).or_default(),
  }};
  return spec;
}

// Neither field takes or_default, so leaving out from or until refuses the record.
const json::RecordSpec<DashboardRead>& DashboardRead::spec() {
  static const json::RecordSpec<DashboardRead> spec{"DashboardRead", json::UnknownKeys::refuse, {
      json::field("from", &DashboardRead::from),
      json::field("until", &DashboardRead::until),
  }};
  return spec;
}

}  // namespace velno::reports
