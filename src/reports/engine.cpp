// The report engine (see engine.hpp).
#include "reports/engine.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "common/clock.hpp"
#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "reports/catalogue.hpp"
#include "reports/entry_sums.hpp"
#include "reports/final_values.hpp"
#include "reports/first_issues.hpp"
#include "reports/latest_approvals.hpp"
#include "reports/money_text.hpp"
#include "reports/request.hpp"
#include "reports/shared_counts.hpp"
#include "reports/stock_balances.hpp"
#include "reports/title_creators.hpp"

namespace velno::reports {

namespace {

using Json = nlohmann::json;

constexpr auto kCohortUnavailable = "Coorte indisponível.";
constexpr auto kInvalidBase = "Base inválida.";

struct SummaryExpressions {
  std::string_view income = "0", expense = "0", original = "0", receivable = "0", payable = "0";
};

SummaryExpressions summary_expressions(std::string_view kind) {
  if (kind == "cash") {
    return {.income = "CASE WHEN r._status IN('payment','payment_reversal') AND r._direction='receivable' THEN "
                      "r._amount ELSE 0 END",
            .expense = "CASE WHEN r._status IN('payment','payment_reversal') AND r._direction='payable' THEN "
                       "-r._amount ELSE 0 END"};
  }
  if (kind == "titles") {
    return {.original = "CASE WHEN r._status<>'cancelled' THEN r.amount_cents ELSE 0 END",
            .receivable = "CASE WHEN r._direction='receivable' THEN r._amount ELSE 0 END",
            .payable = "CASE WHEN r._direction='payable' THEN r._amount ELSE 0 END"};
  }
  return {};
}

// The conversion cohort's own figures, read with the summary.
constexpr std::string_view kCohortColumns[] = {"emitted", "approved", "converted"};
constexpr auto kCohortSums =
    ",count(*) AS emitted,COALESCE(sum(r.has_approval),0) AS approved,COALESCE(sum(r.has_order),0) AS converted";

std::string summary_columns(std::string_view kind) {
  const auto e = summary_expressions(kind);
  return "count(*) AS count,velno_sum128(r._amount) AS amount_cents,velno_sum128(" + std::string(e.income) +
         ") AS income_cents,velno_sum128(" + std::string(e.expense) + ") AS expense_cents,velno_sum128(" +
         std::string(e.original) + ") AS original_cents,velno_sum128(" + std::string(e.receivable) +
         ") AS receivable_cents,velno_sum128(" + std::string(e.payable) +
         ") AS payable_cents,COALESCE(sum(CASE WHEN r._amount IS NULL THEN 1 ELSE 0 END),0) AS unknown_amounts" +
         (kind == "conversions" ? kCohortSums : "");
}

std::string summary_sql(std::string_view kind, const std::string& filtered) {
  return "SELECT " + summary_columns(kind) + " FROM " + filtered;
}

// The unit totals' column of the kinds that have them, else empty.
std::string_view unit_summed(std::string_view kind) {
  if (kind == "movements") return "quantity_milli";
  if (kind == "stock") return "balance_milli";
  return "";
}

constexpr std::string_view kSummaryCounts[] = {"count", "unknown_amounts"};
constexpr std::string_view kSummarySums[] = {"amount_cents",   "income_cents",     "expense_cents",
                                             "original_cents", "receivable_cents", "payable_cents"};

// The summary and the unit totals from one pass over the filtered rows grouped by unit: the
// summary adds up the units' counts and exact sums, which is what the summary query answers over
// all of them. None when an added sum would leave the 128-bit range (the summary query then fails
// as it must) or a figure is not of its kind.
std::optional<std::pair<Json, Json>> summary_by_unit(const Json& units) {
  std::int64_t counts[std::size(kSummaryCounts)] = {};
  db::Int128 sums[std::size(kSummarySums)] = {};
  Json unit_totals = Json::array();
  for (const auto& unit : units) {
    for (std::size_t i = 0; i < std::size(kSummaryCounts); ++i) {
      const auto& value = unit[kSummaryCounts[i]];
      if (!value.is_number_integer()) return std::nullopt;
      counts[i] += value.get<std::int64_t>();
    }
    for (std::size_t i = 0; i < std::size(kSummarySums); ++i) {
      const auto& value = unit[kSummarySums[i]];
      const auto figure = value.is_string() ? parse_i128_text(value.get_ref<const std::string&>()) : std::nullopt;
      if (!figure || __builtin_add_overflow(sums[i], *figure, &sums[i])) return std::nullopt;
    }
    unit_totals.push_back({{"unit", unit["unit"]}, {"quantity_milli", unit["quantity_milli"]}});
  }
  Json summary = Json::object();
  for (std::size_t i = 0; i < std::size(kSummaryCounts); ++i) summary[kSummaryCounts[i]] = counts[i];
  for (std::size_t i = 0; i < std::size(kSummarySums); ++i) summary[kSummarySums[i]] = db::i128_to_string(sums[i]);
  return std::pair{std::move(summary), std::move(unit_totals)};
}

// The page's keys are chosen over the lean filtered rows first, and the row source's columns
// (some of them subqueries) are computed for those rows only, read by id through the keyed
// source; the rows and their order are those of
// "SELECT r.* FROM F ORDER BY r._date DESC,r.id DESC LIMIT ?12 OFFSET ?13".
std::string page_sql(const ReportQuery& query) {
  return "SELECT r.* FROM " + query.keyed_filtered_source + " AND r.id IN(SELECT r.id FROM " + query.filtered_source +
         " ORDER BY r._date DESC,r.id DESC LIMIT ?12 OFFSET ?13) ORDER BY r._date DESC,r.id DESC";
}

// Money and quantity cells as decimal texts of their integers.
void money_cells_to_text(Json& rows, const ReportDefinition& definition) {
  for (auto& row : rows) {
    for (const auto& column : definition.columns) {
      if (column.format != "money" && column.format != "quantity") continue;
      auto found = row.find(column.key);
      if (found == row.end()) continue;
      if (found->is_number_integer()) {
        *found = found->is_number_unsigned() ? std::to_string(found->get<std::uint64_t>())
                                             : std::to_string(found->get<std::int64_t>());
      }
    }
  }
}

Json columns_value(const ReportDefinition& definition) {
  Json columns = Json::array();
  for (const auto& c : definition.columns) columns.push_back({{"key", c.key}, {"label", c.label}, {"format", c.format}});
  return columns;
}

// approved (or converted) × 10000 / emitted, truncated; null for an empty cohort.
Json basis_points(const Json& numerator, std::int64_t emitted) {
  if (emitted == 0) return nullptr;
  const db::Int128 count = numerator.is_number_integer() ? numerator.get<std::int64_t>() : 0;
  return db::i128_to_json(count * 10000 / emitted);
}

// The cohort's figures from the summary row, which reads them in the same pass (see
// summary_sql); the row keeps only its own members.
std::expected<Json, std::string> conversion_value(sqlite3* db, Json& summary) {
  Json cohort = Json::object();
  for (const auto key : kCohortColumns) {
    const auto found = summary.find(key);
    if (found == summary.end()) return std::unexpected(kCohortUnavailable);
    cohort[key] = std::move(*found);
    summary.erase(found);
  }
  if (!cohort["emitted"].is_number_integer()) return std::unexpected(kInvalidBase);
  const auto emitted = cohort["emitted"].get<std::int64_t>();
  return Json{{"emitted", cohort["emitted"]},
              {"approved", cohort["approved"]},
              {"converted", cohort["converted"]},
              {"approval_basis_points", basis_points(cohort["approved"], emitted)},
              {"order_basis_points", basis_points(cohort["converted"], emitted)},
              {"untracked_emissions", TRY(count_untracked_emissions(db))}};
}

}  // namespace

std::expected<void, std::string> prepare_kept_sources(sqlite3* db, std::string_view kind, bool title_creators) {
  if (kind == "titles") {
    TRY(prepare_entry_sums(db));
    TRY(prepare_title_creators(db, title_creators));
  }
  if (kind == "stock") TRY(prepare_stock_balances(db));
  if (kind == "conversions") TRY(prepare_first_issues(db));
  if (kind == "approved") TRY(prepare_latest_approvals(db));
  if (kind == "conversions" || kind == "approved") TRY(prepare_final_values(db));
  return {};
}

std::expected<Json, std::string> report_summary(sqlite3* db, const ReportRead& request, std::string_view today,
                                                Reading reading) {
  const auto definition = TRY(report_definition(request.kind));
  const auto query = TRY(validate_report_filters(request, definition, today));
  auto parameters = query.parameters(request);
  const auto& filtered = query.filtered_source;
  // The creators are read by the page and the employee filter only.
  TRY(prepare_kept_sources(db, definition.kind, reading == Reading::everything || request.employee_id));

  // Kinds with unit totals read them with the summary when the page is read too.
  const auto summed = unit_summed(definition.kind);
  std::optional<std::pair<Json, Json>> by_unit;
  if (reading == Reading::everything && !summed.empty()) {
    by_unit = summary_by_unit(TRY(db::query_rows_json(
        db, "SELECT r.unit AS unit," + summary_columns(definition.kind) + ",velno_sum128(r." + std::string(summed) +
                ") AS quantity_milli FROM " + filtered + " GROUP BY r.unit ORDER BY r.unit",
        parameters)));
  }
  Json summary_rows = Json::array();
  if (by_unit) {
    summary_rows.push_back(std::move(by_unit->first));
  } else {
    summary_rows = TRY(db::query_rows_json(db, summary_sql(definition.kind, filtered), parameters));
  }
  if (summary_rows.empty()) return std::unexpected(kSummaryUnavailable);
  Json& summary = summary_rows[0];
  Json conversion = nullptr;
  if (definition.kind == "conversions") conversion = TRY(conversion_value(db, summary));
  if (!summary["count"].is_number_integer()) return std::unexpected(kInvalidCount);

  const auto limit = static_cast<std::int64_t>(request.limit == 0 ? kDefaultLimit : request.limit);
  const auto offset = static_cast<std::int64_t>(request.offset);
  auto page_parameters = parameters;
  page_parameters.emplace_back(limit);
  page_parameters.emplace_back(offset);
  Json rows = Json::array();
  if (reading == Reading::everything) {
    rows = TRY(db::query_rows_json(db, page_sql(query), page_parameters));
    money_cells_to_text(rows, definition);
  }

  Json unit_totals = Json::array();
  if (by_unit) {
    unit_totals = std::move(by_unit->second);
  } else if (reading == Reading::everything && !summed.empty()) {
    unit_totals = TRY(db::query_rows_json(
        db, "SELECT r.unit,velno_sum128(r." + std::string(summed) + ") AS quantity_milli FROM " + filtered +
                " GROUP BY r.unit ORDER BY r.unit",
        parameters));
  }
  Json undated = 0;
  if (definition.kind == "approved") undated = TRY(count_undated_approvals(db));

  const auto optional_text = [](const std::optional<std::string_view>& v) { return v ? Json(*v) : Json(); };
  Json statuses = Json::array();
  for (const auto status : definition.statuses) statuses.push_back(status);
  return Json{{"title", definition.title},
              {"basis", definition.notes},
              {"columns", columns_value(definition)},
              {"rows", std::move(rows)},
              {"total", summary["count"]},
              {"summary", summary},
              {"money_label", optional_text(definition.money_label)},
              {"unit_totals", std::move(unit_totals)},
              {"undated_approved", std::move(undated)},
              {"conversion", std::move(conversion)},
              {"filters", report_read_to_value(request)},
              {"employee_label", optional_text(definition.employee_label)},
              {"supports_specialty", definition.supports_specialty},
              {"supports_category", definition.supports_category},
              {"supports_current", definition.supports_current},
              {"statuses", std::move(statuses)},
              {"generated_at", stored_instant_now()}};
}

}  // namespace velno::reports
