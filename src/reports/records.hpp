// The input records of the report reads, the CSV export and the operations dashboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/record_reader.hpp"

namespace velno::reports {

// `ReportRead`: one report request. Every member may be left out and takes its default; null
// is accepted only for the two identifiers; undeclared and repeated keys are refused.
struct ReportRead {
  std::string kind;
  std::string from;
  std::string until;
  std::optional<std::string> employee_id;
  std::string specialty;
  std::string status;
  std::string query;
  std::string category;
  std::optional<std::string> account_id;
  std::string direction;
  bool current = false;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;  // 0 means 50

  static constexpr bool kRefusesRepeatedKeys = true;  // a key given twice is refused
  static const json::RecordSpec<ReportRead>& spec();
};

// `DashboardRead`: the dashboard's period; both required, undeclared keys refused.
struct DashboardRead {
  std::string from;
  std::string until;

  static const json::RecordSpec<DashboardRead>& spec();
};

}  // namespace velno::reports
