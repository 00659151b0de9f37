// The hardening every connection gets before use: defensive mode on, trusted schema off.
#include "db/hardening.hpp"

#include "db/db_error.hpp"

namespace velno::db {
namespace {

// `now` starts at -1 so the flag counts as applied only when the engine reports back the wanted
// value; an accepted call that leaves the setting unchanged still fails with "<name> not applied".
std::expected<void, std::string> set_flag(sqlite3* connection, int option, int wanted, const char* name) {
  int now = -1;
  const int rc = sqlite3_db_config(connection, option, wanted, &now);
  if (rc != SQLITE_OK) return std::unexpected(db_error_message(sqlite_error(connection, rc)));
  if (now != wanted)
    return std::unexpected(db_error_message(other_error(std::string(name) + " not applied")));
  return {};
}

}  // namespace

// Defensive mode is set first; when it fails, the trusted-schema setting is not attempted.
std::expected<void, std::string> harden_connection(sqlite3* connection) {
  if (auto done = set_flag(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, "SQLITE_DBCONFIG_DEFENSIVE"); !done)
    return done;
  return set_flag(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "SQLITE_DBCONFIG_TRUSTED_SCHEMA");
}

}  // namespace velno::db
