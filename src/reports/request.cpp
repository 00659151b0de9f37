// Report request checks and the filtered row source (see request.hpp).
#include "reports/request.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "common/text.hpp"
#include "db/sql_functions.hpp"

namespace velno::reports {

namespace {

using namespace std::chrono;

// The query may have at most 200 scalar values, specialty and category at most 80 each, the offset
// at most 1,000,000 and the limit at most 200. Any breach answers the same kInvalidFilters
// sentence.
std::expected<void, std::string> check_sizes(const ReportRead& r) {
  const bool fits = count_scalar_values(r.query) <= 200 && count_scalar_values(r.specialty) <= 80 &&
                    count_scalar_values(r.category) <= 80 && r.offset <= kMaxOffset && r.limit <= kMaxLimit;
  if (!fits) return std::unexpected(kInvalidFilters);
  return {};
}

// A filter left unset always passes. A set one must be supported by the definition. The account
// filter fits only "cash". The direction fits only "cash" or "titles", and only as "payable" or
// "receivable". The status must be one of the definition's statuses.
std::expected<void, std::string> check_applicability(const ReportRead& r, const ReportDefinition& d) {
  const bool cash = d.kind == "cash";
  const bool applies =
      (r.specialty.empty() || d.supports_specialty) && (r.category.empty() || d.supports_category) &&
      (!r.employee_id || d.employee_label) && (!r.account_id || cash) &&
      (r.direction.empty() || ((cash || d.kind == "titles") && (r.direction == "payable" || r.direction == "receivable"))) &&
      (!r.current || d.supports_current) &&
      (r.status.empty() || std::ranges::find(d.statuses, std::string_view(r.status)) != d.statuses.end());
  if (!applies) return std::unexpected(kFilterNotApplicable);
  return {};
}

// The filters the request leaves open take only their parameter, a constant the statement
// evaluates once; the others are the bare test of their column, which the planner can push into
// the row source and through its indexes. A row passes exactly when it passes the full filter
// text: each bare test is what the full one reduces to for that parameter's value. (An empty
// query's pattern "%%" matches every text, so the search is then not folded per row.)
std::string search_condition(std::string_view pattern) {
  if (pattern == "%%") return "?6 IS NOT NULL";
  // The backslash escape lets literal '%' and '_' be matched in the pattern bound as ?6.
  return "velno_search(r._search) LIKE ?6 ESCAPE '\\'";
}

std::string filter_conditions(const ReportRead& r, std::string_view pattern) {
  std::string sql;
  // Each of ?3 to ?9 appears exactly once, whichever branch is taken. ?10 and ?11 are always named
  // by a constant test, so every statement uses all eleven parameters that ReportQuery::parameters
  // binds by position.
  sql += r.employee_id ? " AND r._employee=?3" : " AND ?3 IS NULL";
  sql += r.specialty.empty() ? " AND ?4=''" : " AND EXISTS(SELECT 1 FROM json_each(r._specialties) WHERE value=?4)";
  sql += " AND " + (r.status.empty() ? std::string("?5=''") : status_test(r.status, "?5"));
  sql += " AND " + search_condition(pattern);
  sql += r.category.empty() ? " AND ?7=''" : " AND r._category=?7";
  sql += r.account_id ? " AND r._account=?8" : " AND ?8 IS NULL";
  sql += r.direction.empty() ? " AND ?9=''" : " AND r._direction=?9";
  return sql + " AND ?10 IN(0,1) AND ?11 IS NOT NULL";
}

std::string_view period_condition(const ReportRead& r, PeriodBasis basis) {
  // A current-state request, or a basis of none, has no period test. civil compares date texts
  // with both ends included. interval keeps rows overlapping [?1, ?2). utc and any other basis is
  // half-open at the start of the day after until.
  if (r.current || basis == PeriodBasis::none) return "1=1";
  switch (basis) {
    case PeriodBasis::civil: return "r._date>=?1 AND r._date<=?2";
    case PeriodBasis::interval: return "r.starts_at<?2 AND r.ends_at>?1";
    default: return "r._date>=?1 AND r._date<?2";
  }
}

}  // namespace

// For example, status_test("overdue", "?5") gives "(r._status=?5 OR r._late=1)", while a status
// outside the table gives the bare "r._status=?5".
std::string status_test(std::string_view status, std::string_view compared) {
  static constexpr std::pair<std::string_view, std::string_view> kDerived[] = {
      {"active", "_active"}, {"overdue", "_late"},      {"blocked", "_blocked"},
      {"low_stock", "_low"}, {"open_balance", "_open"}, {"pending_purchase", "_pending"},
  };
  const std::string own = "r._status=" + std::string(compared);
  for (const auto& [value, flag] : kDerived) {
    if (status == value) return "(" + own + " OR r." + std::string(flag) + "=1)";
  }
  return own;
}

std::expected<ReportPeriod, std::string> parse_report_period(std::string_view from, std::string_view until) {
  const auto first = parse_civil_date(from);
  const auto last = parse_civil_date(until);
  if (!first || !last) return std::unexpected(kInvalidPeriod);
  // An until equal to from is accepted; the period is then that one day.
  if (sys_days(*last) < sys_days(*first)) return std::unexpected(kPeriodOutOfOrder);
  const auto start = TRY(civil_day_start(*first));
  // The end is the local start of the day after until, so a one-day period runs from that day's
  // start to the next day's start. next.ok() fails only when that day falls outside the calendar's
  // range.
  const year_month_day next{sys_days(*last) + days(1)};
  if (!next.ok()) return std::unexpected(kInvalidLimitDate);
  const auto end = TRY(civil_day_start(next));
  return ReportPeriod{start, end};
}

std::expected<std::int64_t, std::string> report_period_days(std::string_view from, std::string_view until) {
  const auto first = parse_full_date(from);
  const auto last = parse_full_date(until);
  if (!first || !last) return std::unexpected(kInvalidDate);
  // Both days are counted, so until equal to from gives 1.
  return (sys_days(*last) - sys_days(*first)).count() + 1;
}

std::vector<db::SqlValue> ReportQuery::parameters(const ReportRead& r) const {
  return {lower,      upper, r.employee_id, r.specialty, r.status,  pattern,
          r.category, r.account_id, r.direction, std::int64_t{r.current ? 1 : 0}, today};
}

std::expected<ReportQuery, std::string> validate_report_filters(const ReportRead& r, const ReportDefinition& d,
                                                                std::string_view today) {
  // Malformed ids are refused first, before sizes or applicability are checked.
  if (r.employee_id) TRY(parse_record_id(*r.employee_id));
  if (r.account_id) TRY(parse_record_id(*r.account_id));
  TRY(check_sizes(r));
  TRY(check_applicability(r, d));
  const auto period = TRY(parse_report_period(r.from, r.until));
  // The 366-day cap applies only outside current-state requests. A current request still needs a
  // valid period, because the period is parsed first.
  if (!r.current && TRY(report_period_days(r.from, r.until)) > 366) return std::unexpected(kReportSpanTooLong);

  ReportQuery query;
  // The bounds bound as ?1 and ?2 take the form the basis compares against: raw civil dates, UTC
  // seconds, or the stored instant format.
  switch (d.basis) {
    case PeriodBasis::civil:
      query.lower = r.from;
      query.upper = r.until;
      break;
    case PeriodBasis::interval:
      query.lower = format_utc_seconds(period.start);
      query.upper = format_utc_seconds(period.end);
      break;
    default:
      query.lower = format_stored_instant(period.start);
      query.upper = format_stored_instant(period.end);
  }
  query.pattern = db::like_pattern(r.query);
  query.today = std::string(today);
  // Unfinished statuses prefer the definition's narrower unfinished source, and dated utc reads
  // prefer its dated source. An empty alternative falls back to row_source.
  const bool unfinished_only = r.status == "active" || r.status == "overdue" || r.status == "blocked";
  const bool dated = !r.current && d.basis == PeriodBasis::utc;
  const auto& source = unfinished_only && !d.unfinished_row_source.empty() ? d.unfinished_row_source
                       : dated && !d.dated_row_source.empty()              ? d.dated_row_source
                                                                            : d.row_source;
  // conditions opens with the closing parenthesis, so each source becomes "(<source>) r WHERE
  // (<period>) AND …". The plain and keyed sources share identical filters.
  const auto conditions = ") r WHERE (" + std::string(period_condition(r, d.basis)) + ")" + filter_conditions(r, query.pattern);
  query.filtered_source = "(" + source + conditions;
  query.keyed_filtered_source = "(" + d.keyed_row_source + conditions;
  return query;
}

nlohmann::json report_read_to_value(const ReportRead& r) {
  // An absent id is echoed as JSON null, not omitted.
  const auto optional = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
  return {{"kind", r.kind},         {"from", r.from},
          {"until", r.until},       {"employee_id", optional(r.employee_id)},
          {"specialty", r.specialty}, {"status", r.status},
          {"query", r.query},       {"category", r.category},
          {"account_id", optional(r.account_id)}, {"direction", r.direction},
          {"current", r.current},   {"offset", r.offset},
          {"limit", r.limit}};
}

}  // namespace velno::reports
