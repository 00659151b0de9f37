// The source revision of an order, read from the estimate tables.
#include "service_orders/source_revision.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "json/json_document.hpp"
#include "json/record_reader.hpp"
#include "service_orders/json_writer.hpp"

namespace velno::service_orders {

using db::Statement;

std::expected<SourceRevision, std::string> load_source_revision(sqlite3* db, std::string_view revision_id) {
  // The id is checked to parse as a record id before any query; a bad one is refused before the
  // database is read.
  TRY(parse_record_id(revision_id));
  auto row = TRY(Statement::prepare(db,
                                    "SELECT r.id,r.estimate_id,e.number,r.revision,r.status,r.customer_id,r.vehicle_id,"
                                    "r.inspection_id,r.snapshot FROM estimate_revisions r "
                                    "JOIN estimates e ON e.id=r.estimate_id WHERE r.id=?1",
                                    {revision_id}));
  // No row answers "Orçamento não encontrado.", whatever the reason; a step error propagates
  // instead.
  if (!TRY(row.step())) return std::unexpected("Orçamento não encontrado.");
  // Columns are taken by position from the SELECT above: 0 to 7 here and 8 below. inspection_id
  // may be NULL, so it becomes an optional.
  SourceRevision revision{.id = row.text(0),
                          .estimate_id = row.text(1),
                          .estimate_number = row.integer(2),
                          .revision = row.integer(3),
                          .status = row.text(4),
                          .customer_id = row.text(5),
                          .vehicle_id = row.text(6),
                          .inspection_id = row.optional_text(7),
                          .snapshot = std::nullopt,
                          .items = {}};
  // A NULL snapshot stays nullopt. Text that does not parse as JSON refuses the whole revision as
  // "Revisão inválida.".
  if (!row.is_null(8)) {
    const auto snapshot = json::parse_json(row.text_view(8));
    if (!snapshot) return std::unexpected("Revisão inválida.");
    // The parsed document is converted to nlohmann::json so that order_source_snapshot can embed
    // it.
    revision.snapshot = json::to_nlohmann(snapshot->root());
  }

  // Items are read in `position` order and bound to the same revision id.
  auto items = TRY(Statement::prepare(db,
                                      "SELECT id,category,description,unit,quantity_milli,notes FROM estimate_items "
                                      "WHERE revision_id=?1 ORDER BY position",
                                      {revision_id}));
  while (TRY(items.step())) {
    revision.items.push_back({.id = items.text(0),
                              .category = items.text(1),
                              .description = items.text(2),
                              .unit = items.text(3),
                              .quantity_milli = items.integer(4),
                              .notes = items.text(5)});
  }
  return revision;
}

std::string order_source_snapshot(const SourceRevision& revision) {
  // An nlohmann::json object keeps its keys sorted, so these five come out in byte order. A
  // revision without a snapshot writes null under `snapshot`.
  const nlohmann::json source = {{"estimate_id", revision.estimate_id},
                                 {"number", revision.estimate_number},
                                 {"revision", revision.revision},
                                 {"revision_id", revision.id},
                                 {"snapshot", revision.snapshot ? *revision.snapshot : nlohmann::json(nullptr)}};
  std::string text;
  append_json_value(text, source);
  return text;
}

}  // namespace velno::service_orders
