// The CSV export (see csv_export.hpp).
#include "reports/csv_export.hpp"

#include "bridge/command_registry.hpp"
#include "common/expected.hpp"
#include "common/local_time.hpp"
#include "common/text.hpp"
#include "db/lock.hpp"
#include "db/statement.hpp"
#include "documents/csv_file.hpp"
#include "documents/save_destination.hpp"
#include "reports/catalogue.hpp"
#include "reports/cell_format.hpp"
#include "reports/engine.hpp"
#include "reports/request.hpp"

namespace velno::reports {

namespace {

// Error sentences returned to the caller in place of a CSV.
constexpr auto kCountUnavailable = "Contagem indisponível.";
constexpr auto kTooManyRows = "Exportação limitada a 50.000 registros. Reduza os filtros, sem truncamento automático.";
constexpr auto kInvalidType = "Tipo inválido no relatório.";
constexpr auto kInvalidText = "Texto inválido no relatório.";
constexpr auto kTooLarge = "CSV excede 32 MB; reduza os filtros.";
constexpr auto kCountDiverged = "Contagem divergente durante a exportação. Nenhum arquivo confirmado.";
constexpr auto kGeneratedAtUnavailable = "Data de consulta indisponível.";

// Only cells of these formats may be written without the formula guard.
bool numeric_format(std::string_view format) {
  return format == "money" || format == "quantity" || format == "integer";
}

std::expected<CellValue, std::string> read_cell(const db::Statement& statement, int column) {
  // Floats and blobs are refused; text is checked as UTF-8, and its view points into the current
  // row, so it must be formatted before the next step.
  switch (sqlite3_column_type(statement.handle(), column)) {
    case SQLITE_NULL: return CellValue{};
    case SQLITE_INTEGER: return CellValue{statement.integer(column)};
    case SQLITE_TEXT: {
      const auto text = statement.text_view(column);
      if (!is_valid_utf8(text)) return std::unexpected(kInvalidText);
      return CellValue{text};
    }
    default: return std::unexpected(kInvalidType);
  }
}

}  // namespace

namespace {

// The text built under the lock, which is released before the caller opens the dialog.
std::expected<CsvReport, std::string> build_locked(db::Database& database, const ReportRead& request) {
  // The guard lives until this function returns, so the lock covers the whole build.
  auto guard = TRY(db::lock_database(database));
  return build_report_csv(guard.connection(), request);
}

}  // namespace

std::expected<CsvReport, std::string> build_report_csv(sqlite3* db, const ReportRead& request) {
  // One `today` feeds both the count and the filter validation, so both resolve the period against
  // the same day.
  const auto today = local_today();
  // Count and rows are read in one transaction; a mismatch between them is still checked after
  // reading, and any early return leaves it uncommitted.
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  // A copy with offset 0 and limit 1 lets the summary count every matching row while reading at
  // most one page row.
  ReportRead count_request = request;
  count_request.offset = 0;
  count_request.limit = 1;
  const auto counted = TRY(report_summary(db, count_request, today, Reading::totals));
  const auto& total_value = counted["total"];
  // The total must be an integer that fits int64; an unsigned value above INT64_MAX is rejected
  // before get<int64_t>.
  if (!total_value.is_number_integer() ||
      (total_value.is_number_unsigned() && total_value.get<std::uint64_t>() > INT64_MAX)) {
    return std::unexpected(kCountUnavailable);
  }
  const auto total = total_value.get<std::int64_t>();
  // Exactly 50,000 rows still pass.
  if (total > kCsvMaxRows) return std::unexpected(kTooManyRows);

  const auto definition = TRY(report_definition(request.kind));
  const auto query = TRY(validate_report_filters(request, definition, today));

  // The text starts with the UTF-8 byte order mark; header labels are always guarded and separated
  // by semicolons.
  std::string text = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < definition.columns.size(); ++i) {
    if (i > 0) text += ';';
    text += quote_csv_cell(definition.columns[i].label, true);
  }
  text += "\r\n";

  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < definition.columns.size(); ++i) {
    if (i > 0) sql += ',';
    sql += "r." + definition.columns[i].key;
  }
  // Rows come newest `_date` first, with id descending breaking ties, e.g. "SELECT r.a,r.b FROM
  // <filtered source> ORDER BY r._date DESC,r.id DESC".
  sql += " FROM " + query.filtered_source + " ORDER BY r._date DESC,r.id DESC";
  TRY(prepare_kept_sources(db, definition.kind, true));  // every column, the titles' creators too
  auto statement = TRY(db::Statement::prepare(db, sql));
  const auto parameters = query.parameters(request);
  TRY(statement.bind_all(parameters));

  std::int64_t rows = 0;
  std::string line;
  while (TRY(statement.step())) {
    line.clear();
    for (std::size_t i = 0; i < definition.columns.size(); ++i) {
      const auto& column = definition.columns[i];
      const auto value = TRY(read_cell(statement, static_cast<int>(i)));
      const auto cell = TRY(format_report_cell(value, column.format));
      if (i > 0) line += ';';
      // A text read from a numeric column is guarded too: only numbers go out unguarded.
      const bool guard = !numeric_format(column.format) || std::holds_alternative<std::string_view>(value);
      line += quote_csv_cell(cell, guard);
    }
    line += "\r\n";
    // Checked before appending, so the text, BOM and header included, never exceeds kMaxCsvBytes.
    if (text.size() + line.size() > documents::kMaxCsvBytes) return std::unexpected(kTooLarge);
    text += line;
    ++rows;
  }
  // Any difference between the rows read and the earlier count refuses the export before commit.
  if (rows != total) return std::unexpected(kCountDiverged);
  TRY(transaction.commit());
  if (!counted["generated_at"].is_string()) return std::unexpected(kGeneratedAtUnavailable);
  return CsvReport{std::vector<std::uint8_t>(text.begin(), text.end()), counted["generated_at"].get<std::string>(), total};
}

std::string csv_report_name(const ReportRead& request) {
  // The conditional binds last, so current-state requests and the kind stock both use
  // "estado-atual"; otherwise e.g. VELNO-Relatorio-sales-<from>-a-<until>.csv.
  const std::string period =
      request.current || request.kind == "stock" ? "estado-atual" : request.from + "-a-" + request.until;
  return "VELNO-Relatorio-" + request.kind + "-" + period + ".csv";
}

std::expected<std::optional<nlohmann::ordered_json>, std::string> export_report_csv(const ReportRead& request,
                                                                                   const bridge::JobContext& context) {
  const auto database = TRY(context.require<db::Database>("store"));
  // The report is built, and the lock released, before the dialog opens, so the database stays
  // free while the user chooses.
  auto report = TRY(build_locked(*database, request));
  const platform::SaveFileDialog dialog{"Relatório CSV", "csv", csv_report_name(request)};
  // Without an app the dialogs pointer is null and is passed on as such.
  platform::NativeDialogs* dialogs = context.app != nullptr ? &context.app->dialogs() : nullptr;
  const auto destination = TRY(documents::ask_save_destination(dialogs, dialog));
  // A cancelled dialog answers nothing and no file is written.
  if (!destination) return std::nullopt;
  TRY(documents::write_report_csv(*destination, report.bytes));
  nlohmann::ordered_json answer;
  answer["generated_at"] = report.generated_at;
  answer["path"] = destination->string();
  answer["rows"] = report.rows;
  return answer;
}

}  // namespace velno::reports
