// A report request checked before any read: identifiers, sizes, applicability of each filter to
// the kind, the civil period in local time and its span; then the filtered row source with its
// eleven positional parameters.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/statement.hpp"
#include "reports/catalogue.hpp"
#include "reports/records.hpp"

namespace velno::reports {

inline constexpr auto kInvalidFilters = "Filtros de relatório inválidos.";
inline constexpr auto kFilterNotApplicable = "Este filtro não se aplica ao relatório selecionado.";
inline constexpr auto kInvalidPeriod = "Período inválido.";
inline constexpr auto kInvalidDate = "Data inválida.";
inline constexpr auto kPeriodOutOfOrder = "Fim do período deve ser posterior ou igual ao início.";
inline constexpr auto kInvalidLimitDate = "Data limite inválida.";
inline constexpr auto kReportSpanTooLong =
    "Use período de até 366 dias ou a consulta de estado atual quando disponível.";

inline constexpr std::uint64_t kMaxOffset = 1'000'000;
inline constexpr std::uint64_t kMaxLimit = 200;
inline constexpr std::uint64_t kDefaultLimit = 50;

// The UTC instants of the local start of `from` and of the day after `until`, or the first
// failing rule's sentence: "Período inválido.", "Data inválida.", "Fim do período deve ser
// posterior ou igual ao início.", "Este dia civil não existe no fuso deste computador.", "Data
// limite inválida.".
struct ReportPeriod {
  std::chrono::sys_seconds start;
  std::chrono::sys_seconds end;
};
std::expected<ReportPeriod, std::string> parse_report_period(std::string_view from, std::string_view until);

// Days from `from` to `until`, both counted, or "Data inválida.".
std::expected<std::int64_t, std::string> report_period_days(std::string_view from, std::string_view until);

// A validated request: the filtered row source ("(<row source>) r WHERE …", written F) and the
// texts of its eleven parameters (?1 … ?11), kept alive for binding.
struct ReportQuery {
  std::string filtered_source;
  // The same filtered rows over the definition's keyed row source, for reading a page by id.
  std::string keyed_filtered_source;
  std::string lower;   // ?1
  std::string upper;   // ?2
  std::string pattern; // ?6
  std::string today;   // ?11

  // The eleven parameter values in order; valid while `request` and this query live.
  std::vector<db::SqlValue> parameters(const ReportRead& request) const;
};

// Checks `request` against `definition` in the fixed order (identifiers, sizes, applicability,
// period, span) and answers the first failure's sentence, or the query. Reads no data.
// `today` is the calling command's local civil date (?11).
std::expected<ReportQuery, std::string> validate_report_filters(const ReportRead& request,
                                                                const ReportDefinition& definition,
                                                                std::string_view today);

// The test a filtered row passes for the non-empty `status`, whose SQL value is `compared` (a
// parameter or a literal): the row's own status equals it, or for a derived status (active,
// overdue, blocked, low_stock, open_balance, pending_purchase) also the row's flag is 1, just
// as the full status filter reduces for that value.
std::string status_test(std::string_view status, std::string_view compared);

// The request echoed member by member, as received.
nlohmann::json report_read_to_value(const ReportRead& request);

}  // namespace velno::reports
