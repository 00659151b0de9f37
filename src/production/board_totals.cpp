// The board's totals, kept with the connection (see board_totals.hpp).
#include "production/board_totals.hpp"

#include <map>
#include <optional>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "json/json_document.hpp"

namespace velno::production {
namespace {

using db::DbError;
using db::Statement;

struct KeptTotals {
  db::Generation generation;  // when the totals were brought up to date; the default before the first count
  std::int64_t last_order_rowid = 0;
  std::int64_t last_task_rowid = 0;
  std::int64_t last_event_sequence = 0;
  std::int64_t orders = 0;
  std::int64_t tasks = 0;
  std::map<std::string, std::int64_t, std::less<>> specialties;  // tasks per specialty
};

constexpr db::KeptSlot<KeptTotals> kKeptTotals{"velno.production.board_totals"};

std::expected<std::int64_t, DbError> scalar(sqlite3* db, std::string_view sql,
                                            std::initializer_list<db::SqlValue> values = {}) {
  auto row = TRY(Statement::prepare(db, sql, values));
  TRY(row.step());
  return row.integer(0);
}

std::expected<void, DbError> mark_positions(sqlite3* db, KeptTotals& kept) {
  kept.last_order_rowid = TRY(scalar(db, "SELECT coalesce(max(rowid),0) FROM service_orders"));
  kept.last_task_rowid = TRY(scalar(db, "SELECT coalesce(max(rowid),0) FROM service_order_tasks"));
  kept.last_event_sequence = TRY(scalar(db, "SELECT coalesce(max(sequence),0) FROM service_order_events"));
  return {};
}

// Adds the tasks past rowid `after` to the totals.
std::expected<void, DbError> add_tasks_after(sqlite3* db, std::int64_t after, KeptTotals& kept) {
  auto rows = TRY(Statement::prepare(db, "SELECT specialty FROM service_order_tasks WHERE rowid>?1", {after}));
  while (TRY(rows.step())) {
    ++kept.tasks;
    const auto specialty = rows.text_view(0);
    const auto found = kept.specialties.find(specialty);
    if (found != kept.specialties.end()) {
      ++found->second;
    } else {
      kept.specialties.emplace(std::string(specialty), 1);
    }
  }
  return {};
}

std::expected<KeptTotals, DbError> recount(sqlite3* db) {
  KeptTotals kept;
  TRY(mark_positions(db, kept));
  kept.orders = TRY(scalar(db, "SELECT count(*) FROM service_orders"));
  TRY(add_tasks_after(db, 0, kept));
  return kept;
}

// The text member `key` of an object.
std::optional<std::string_view> text_member(std::optional<json::JsonView> object, std::string_view key) {
  if (!object || object->kind() != json::JsonKind::object) return std::nullopt;
  const auto member = object->find(key);
  if (!member || member->kind() != json::JsonKind::string) return std::nullopt;
  return member->as_string();
}

// Moves the edits of tasks that existed when the totals were taken from their specialty before
// to their specialty after. False when an event does not say what it changed.
std::expected<bool, DbError> apply_task_edits(sqlite3* db, const KeptTotals& before, KeptTotals& kept) {
  auto events = TRY(Statement::prepare(
      db, "SELECT detail FROM service_order_events WHERE sequence>?1 AND action='task' ORDER BY sequence",
      {before.last_event_sequence}));
  auto task_rowid = TRY(Statement::prepare(db, "SELECT rowid FROM service_order_tasks WHERE id=?1"));
  while (TRY(events.step())) {
    const auto detail = json::parse_json(events.text_view(0));
    if (!detail) return false;
    const auto stored = detail->root().find("before");
    if (stored && stored->is_null()) continue;  // a new task, counted among the new rows
    const auto id = text_member(stored, "id");
    const auto from = text_member(stored, "specialty");
    const auto to = text_member(detail->root().find("after"), "specialty");
    if (!id || !from || !to) return false;
    task_rowid.reset();
    task_rowid.bind(1, *id);
    if (!TRY(task_rowid.step())) return false;
    if (task_rowid.integer(0) > before.last_task_rowid) continue;  // counted as it stands now
    const auto old_entry = kept.specialties.find(*from);
    if (old_entry == kept.specialties.end()) return false;
    if (--old_entry->second == 0) kept.specialties.erase(old_entry);
    ++kept.specialties[std::string(*to)];
  }
  return true;
}

// The kept totals brought forward, or none when they must be counted again.
std::expected<std::optional<KeptTotals>, DbError> bring_forward(sqlite3* db, const KeptTotals& before) {
  KeptTotals kept = before;
  TRY(mark_positions(db, kept));
  if (kept.last_order_rowid < before.last_order_rowid || kept.last_task_rowid < before.last_task_rowid ||
      kept.last_event_sequence < before.last_event_sequence) {
    return std::nullopt;
  }
  kept.orders += TRY(scalar(db, "SELECT count(*) FROM service_orders WHERE rowid>?1", {before.last_order_rowid}));
  TRY(add_tasks_after(db, before.last_task_rowid, kept));
  if (!TRY(apply_task_edits(db, before, kept))) return std::nullopt;
  return kept;
}

BoardTotals answer(const KeptTotals& kept) {
  BoardTotals totals{kept.orders, kept.tasks, {}};
  totals.specialties.reserve(kept.specialties.size());
  for (const auto& entry : kept.specialties) totals.specialties.push_back(entry.first);
  return totals;
}

std::expected<BoardTotals, DbError> totals(sqlite3* db) {
  const auto now = TRY(db::current_generation(db));
  KeptTotals& kept = *TRY(db::kept_with_connection(db, kKeptTotals));
  if (kept.generation != now) {
    std::optional<KeptTotals> updated;
    if (kept.generation.data_version == now.data_version) updated = TRY(bring_forward(db, kept));
    if (!updated) updated = TRY(recount(db));
    // Counted inside a write, which may yet roll back: answered, not kept.
    if (db::in_write_transaction(db)) return answer(*updated);
    updated->generation = now;
    kept = std::move(*updated);
  }
  return answer(kept);
}

}  // namespace

std::expected<BoardTotals, std::string> board_totals(sqlite3* db) { return totals(db); }

}  // namespace velno::production
