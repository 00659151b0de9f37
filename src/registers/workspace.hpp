// load_workspace: the workshop, every customer and every vehicle in one consistent reading.
#pragma once

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "db/lock.hpp"

namespace velno::registers {

// The WorkspaceSnapshot as JSON text {workshop, customers, vehicles, schema_version,
// database_path}: customers by name (ASCII letters folded, as the NOCASE collation does) then
// id, vehicles newest created_at first then id, the schema version, and the database file's
// path (bytes that are not UTF-8 become U+FFFD). All reads share one deferred transaction. Any
// failure answers the db_error_message sentence after the read transaction is rolled back.
// The caller must not hold another transaction open on the connection. The answer is written
// as text directly: the whole register travels in it.
std::expected<bridge::RawJson, std::string> load_workspace(db::DatabaseGuard& db);

}  // namespace velno::registers
