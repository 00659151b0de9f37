// The report catalogue: the ten report kinds, each a fixed definition (title, notes, period
// basis, accepted filters and statuses, labels, SQL row source and output columns).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velno::reports {

inline constexpr auto kUnknownReport = "Relatório inexistente.";

// How the period restricts a kind's rows: `_date` is a stored UTC instant ("utc"), a civil date
// ("civil"), the start of an interval with `starts_at` and `ends_at` ("interval"), or only an
// ordering key ("none").
enum class PeriodBasis { utc, civil, interval, none };

struct ReportColumn {
  std::string key;
  std::string label;
  std::string format;  // "text", "integer", "money", "quantity", "date", "timestamp", … or a label group
};

struct ReportDefinition {
  std::string_view kind;
  std::string_view title;
  std::string_view notes;
  PeriodBasis basis = PeriodBasis::utc;
  std::vector<std::string_view> statuses;
  std::optional<std::string_view> money_label;
  std::optional<std::string_view> employee_label;
  bool supports_specialty = false;
  bool supports_category = false;
  bool supports_current = false;
  // "SELECT <select list>,<fragment> AS _date,… AS _pending FROM <source>".
  std::string row_source;
  // The row source kept to unfinished orders (through the orders' status index) for the statuses
  // `active`, `overdue` and `blocked`, which no finished order's row meets; empty when the kind
  // has none.
  std::string unfinished_row_source;
  // The row source read through the orders' index on (status, created_at), for a period bounding
  // the orders' creation; empty when the kind has none.
  std::string dated_row_source;
  // The same rows in a join order the planner may choose, for reading a few rows by id.
  std::string keyed_row_source;
  std::vector<ReportColumn> columns;
};

// The kinds in the order the reports screen lists them.
const std::vector<std::string_view>& report_kinds();

// The definition of `kind`, matched exactly; any other text answers "Relatório inexistente.".
std::expected<ReportDefinition, std::string> report_definition(std::string_view kind);

}  // namespace velno::reports
