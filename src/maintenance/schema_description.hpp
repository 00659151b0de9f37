// The schema description: `sqlite_schema` read as (type, name, tbl_name) -> the token list of
// its SQL, so that two schemas that differ only in whitespace, comments or keyword case are
// equal, while a changed name, literal or definition is not.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velno::maintenance {

using SchemaKey = std::tuple<std::string, std::string, std::string>;  // type, name, tbl_name
// The token list of a row's SQL; none for the indexes SQLite makes itself (sql NULL).
using SchemaDescription = std::map<SchemaKey, std::optional<std::vector<std::string>>>;

// The tokens of an SQL text (valid UTF-8): whitespace and comments dropped; quoted tokens
// ("…", '…', `…`, […]) kept as written; words with ASCII letters lower-cased; any other
// character a token of its own.
std::vector<std::string> sql_tokens(std::string_view sql);

// Reads every row of sqlite_schema. A failed query, or a value of the wrong type (NULL in the
// first three columns, a number or blob anywhere, text that is not UTF-8): the SQLite sentence.
std::expected<SchemaDescription, std::string> describe_schema(sqlite3* connection);

}  // namespace velno::maintenance
