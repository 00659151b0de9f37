// The start-up baseline's process: SQLite alone opens the database and writes the workspace's
// rows as JSON to standard output, with no application code.
#pragma once

namespace velno::bench {

// The workspace's rows as JSON by SQLite alone (shared by the read and start-up baselines).
extern const char* const kWorkspaceJsonSql;

// Opens `database` read-only, writes the workspace JSON; answers the process's exit code.
int plain_first_answer(const char* database);

}  // namespace velno::bench
