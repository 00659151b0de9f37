// The report reads (see report_reads.hpp).
#include "reports/report_reads.hpp"

#include "common/expected.hpp"
#include "common/local_time.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "reports/catalogue.hpp"
#include "reports/engine.hpp"
#include "reports/kept_reads.hpp"
#include "reports/request.hpp"

namespace velno::reports {

namespace {

using Json = nlohmann::json;

// Each refusal below is its own sentence, so the caller can tell a snapshot that is too big from
// one that changed or failed mid-read.
constexpr auto kSnapshotTooManyRows =
    "PDF limitado a 1.000 registros. Reduza os filtros ou utilize CSV; nenhum resultado foi truncado.";
constexpr auto kRowsUnavailable = "Linhas indisponíveis.";
constexpr auto kSnapshotIncomplete = "Snapshot incompleto. Nenhum PDF foi preparado.";
constexpr auto kSnapshotInvalid = "Snapshot inválido.";
constexpr auto kSnapshotTooLarge = "PDF excede 8 MB de dados. Reduza os filtros ou utilize CSV.";

}  // namespace

// The summary and the options are read inside one deferred transaction, so both describe the same
// database state; a failing TRY returns before commit.
std::expected<Json, std::string> load_report(const ReportRead& request, sqlite3* db) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  const auto today = local_today();
  auto answer = TRY(report_summary(db, request, today));
  answer["options"] = TRY(report_options(db, request.kind));
  TRY(transaction.commit());
  return answer;
}

std::expected<Json, std::string> load_report_pdf_snapshot(const ReportRead& request, sqlite3* db) {
  const auto definition = TRY(report_definition(request.kind));
  const auto today = local_today();
  TRY(validate_report_filters(request, definition, today));
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));

  // The first page, read from offset 0 with 200 rows per page, also gives the total that decides
  // how many more pages are needed.
  ReportRead page = request;
  page.offset = 0;
  page.limit = kSnapshotPageRows;
  auto answer = TRY(report_summary(db, page, today));
  const auto& total_value = answer["total"];
  // A missing, non-integer or negative total is refused before it can drive the loop.
  if (!total_value.is_number_integer() || total_value.get<std::int64_t>() < 0) return std::unexpected(kInvalidCount);
  const auto total = total_value.get<std::int64_t>();
  if (total > kSnapshotMaxRows) return std::unexpected(kSnapshotTooManyRows);
  if (!answer["rows"].is_array()) return std::unexpected(kRowsUnavailable);
  Json rows = answer["rows"];
  // The next offset is the count of rows gathered so far; for a total of 450 that gives offsets 0,
  // 200 and 400. An empty page before reaching the total ends the read with kSnapshotIncomplete
  // instead of looping forever.
  while (static_cast<std::int64_t>(rows.size()) < total) {
    page.offset = rows.size();
    auto next = TRY(report_summary(db, page, today));
    if (!next["rows"].is_array()) return std::unexpected(kRowsUnavailable);
    if (next["rows"].empty()) return std::unexpected(kSnapshotIncomplete);
    for (auto& row : next["rows"]) rows.push_back(std::move(row));
  }
  answer["rows"] = std::move(rows);
  // The echoed filters show offset 0 because the rows start there; the limit is echoed as the
  // caller sent it.
  ReportRead echoed = request;
  echoed.offset = 0;
  answer["filters"] = report_read_to_value(echoed);

  std::size_t size = 0;
  // dump throws on text it cannot serialise, such as invalid UTF-8; that becomes kSnapshotInvalid
  // instead of an exception.
  try {
    size = answer.dump().size();
  } catch (const Json::exception&) {
    return std::unexpected(kSnapshotInvalid);
  }
  // The size counts the whole answer, including the filters, as compact JSON.
  if (size > kSnapshotMaxBytes) return std::unexpected(kSnapshotTooLarge);
  TRY(transaction.commit());
  return answer;
}

}  // namespace velno::reports
