// The page's first call, load_workspace, answered ahead of its asking (while the window's web
// process starts), and whether that answer is still what the call would answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/database.hpp"
#include "db/kept_with_connection.hpp"

namespace velno::app {

// The call answered ahead, called with no input ({}).
inline constexpr std::string_view kWorkspaceCall = "load_workspace";

struct WorkspaceAhead {
  std::string text;            // the call's resolved JSON
  db::Generation generation;   // the database's generation when it was read
};

// Reads load_workspace's answer and the generation it was read at under one hold of the lock.
// Nothing when the lock is refused (a prepared restore, a poisoned database), the generation
// or the workspace cannot be read, or the read throws: the page's own call then runs and
// answers its sentence. Reads only.
std::optional<WorkspaceAhead> answer_workspace_ahead(db::Database& database);

// Whether `ahead` is still what load_workspace would answer: the lock is granted and no
// connection has written since it was read (a write rolled back counts as one). False when
// the lock is refused or the generation cannot be read, so the call runs and answers.
bool still_current(db::Database& database, const WorkspaceAhead& ahead);

}  // namespace velno::app
