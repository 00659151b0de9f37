// Database errors as values, and the shared sentence every unrecognised one ends up as.
#pragma once

#include <sqlite3.h>

#include <string>

namespace velno::db {

// One failure of the database layer. An SQLite failure carries the engine's primary and
// extended result codes and its message (for a trigger's RAISE the message is exactly the
// abort code); any other failure (no row, wrong column type, wrong parameter count …) has
// is_sqlite false, zero codes and a readable text of its own.
//
// A DbError becomes a sentence once, where it reaches a function that answers sentences
// (a command): it converts to db_error_message's sentence, so that in a command body
//   auto row = TRY(statement.step());
// hands the page the shared sentence. An area that maps some codes to its own sentences
// does so before (velno::map_error, common/expected.hpp).
struct DbError {
  int primary = 0;
  int extended = 0;
  std::string message;
  bool is_sqlite = false;

  operator std::string() const;  // db_error_message(*this)
};

// The error of a failed engine call `rc` on `connection` (which may be null, e.g. when the
// open itself failed): codes and the connection's current message. Call it right after the
// failing call, before anything else touches the connection.
DbError sqlite_error(sqlite3* connection, int rc);

// A failure of the database layer that the engine did not report.
DbError other_error(std::string text);

// The error's readable text, as written to standard error: the engine's message, or the
// code's description when the engine gave none.
std::string db_error_text(const DbError& error);

// Sentences this mapping answers, named for the area mappers and tests that share them.
inline constexpr auto kGeneralDbFailure =
    "Não foi possível acessar o banco local. Os dados não foram confirmados.";

// Turns any database error into its sentence: the three register trigger codes (matched by
// the whole message), a foreign-key or unique failure, and otherwise the general sentence,
// which also writes "Falha SQLite: <text>" as one line to standard error. Never fails.
std::string db_error_message(DbError error);

}  // namespace velno::db
