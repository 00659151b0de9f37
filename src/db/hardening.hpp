// The hardening every connection gets before use: defensive mode on, trusted schema off.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::db {

// Turns the engine's defensive mode on (no writes to the schema table, even with
// writable_schema) and its trusted-schema setting off (schema code may call only innocuous
// functions). On a refusal answers the sentence of db_error_message; the connection then
// holds whichever of the two settings succeeded.
std::expected<void, std::string> harden_connection(sqlite3* connection);

}  // namespace velno::db
