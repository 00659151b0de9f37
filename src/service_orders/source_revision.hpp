// The approved estimate revision an order is opened from, read straight from the estimate
// tables, and the source snapshot the order freezes of it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velno::service_orders {

struct SourceItem {
  std::string id;
  std::string category;
  std::string description;
  std::string unit;
  std::int64_t quantity_milli = 0;
  std::string notes;
};

struct SourceRevision {
  std::string id;
  std::string estimate_id;
  std::int64_t estimate_number = 0;
  std::int64_t revision = 0;
  std::string status;
  std::string customer_id;
  std::string vehicle_id;
  std::optional<std::string> inspection_id;
  std::optional<nlohmann::json> snapshot;  // none when the revision has no frozen snapshot
  std::vector<SourceItem> items;           // in `position` order
};

// The revision with exactly this id, with its estimate's number and its items. Reads only.
// "Identificador inválido.", "Orçamento não encontrado.", "Revisão inválida." (a snapshot
// that is not JSON) or db_error_message's sentence.
std::expected<SourceRevision, std::string> load_source_revision(sqlite3* db, std::string_view revision_id);

// The order's `source_snapshot` text: `estimate_id`, `number`, `revision`, `revision_id` and
// `snapshot` (the revision's snapshot, or null), written canonically.
std::string order_source_snapshot(const SourceRevision& revision);

}  // namespace velno::service_orders
