// load_workspace answered ahead (see workspace_ahead.hpp).
#include "app/workspace_ahead.hpp"

#include "db/lock.hpp"
#include "registers/workspace.hpp"

namespace velno::app {

std::optional<WorkspaceAhead> answer_workspace_ahead(db::Database& database) {
  try {
    auto guard = db::lock_database(database);
    if (!guard || db::in_write_transaction(guard->connection())) return std::nullopt;
    // Read before the workspace: a commit landing between the two then makes the answer look
    // older than it is (read again), never newer.
    const auto generation = db::current_generation(guard->connection());
    if (!generation) return std::nullopt;
    auto workspace = registers::load_workspace(*guard);
    if (!workspace) return std::nullopt;
    return WorkspaceAhead{std::move(workspace->text), *generation};
  } catch (...) {
    return std::nullopt;
  }
}

bool still_current(db::Database& database, const WorkspaceAhead& ahead) {
  try {
    const auto guard = db::lock_database(database);
    if (!guard) return false;
    const auto now = db::current_generation(guard->connection());
    return now && *now == ahead.generation;
  } catch (...) {
    return false;
  }
}

}  // namespace velno::app
