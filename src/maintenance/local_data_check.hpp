// The local data check: the live database verified as a backup's would be, the photo folder
// read as a tree and every referenced photo found in it; a report of the figures. Writes nothing.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "db/lock.hpp"

namespace velno::maintenance {

// The report {checked_at, foreign_key_violations, integrity, media_bytes (decimal text),
// media_files, referenced_photos, schema_version, tables{name: rows}}, or the first failing
// check's sentence. Reads the locked database's connection and the data folder only.
std::expected<nlohmann::json, std::string> check_local_data(db::DatabaseGuard& database);

}  // namespace velno::maintenance
