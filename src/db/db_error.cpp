// Database errors as values, and the shared sentence every unrecognised one ends up as.
#include "db/db_error.hpp"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>

#include "common/system_error_text.hpp"

namespace velno::db {

DbError sqlite_error(sqlite3* connection, int rc) {
  DbError error;
  error.is_sqlite = true;
  error.primary = rc & 0xff;
  error.extended = rc;
  // A call may hand back only the primary code; the connection knows the extended one.
  if (connection != nullptr && rc == error.primary) {
    const int extended = sqlite3_extended_errcode(connection);
    if ((extended & 0xff) == error.primary) error.extended = extended;
  }
  const char* text = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
  if (text != nullptr) error.message = text;
  return error;
}

DbError other_error(std::string text) {
  DbError error;
  error.message = std::move(text);
  return error;
}

DbError::operator std::string() const { return db_error_message(*this); }

std::string db_error_text(const DbError& error) {
  if (!error.message.empty() || !error.is_sqlite) return error.message;
  const char* description = sqlite3_errstr(error.extended);
  return description != nullptr ? description : "erro " + std::to_string(error.extended);
}

std::string db_error_message(DbError error) {
  if (error.is_sqlite) {
    const std::string_view text = error.message;
    if (text == "owner_is_archived") return "O proprietário está arquivado. Restaure o cliente primeiro.";
    if (text == "record_is_archived") return "Cadastro arquivado. Restaure-o antes de editar.";
    if (text == "customer_has_active_vehicles")
      return "Arquive os veículos ativos deste cliente antes de arquivá-lo.";
    if (error.extended == SQLITE_CONSTRAINT_FOREIGNKEY)
      return "Cliente não encontrado. Selecione um cliente cadastrado.";
    if (error.extended == SQLITE_CONSTRAINT_UNIQUE)
      return "Já existe um cadastro com esse documento ou placa.";
    // A full disk is the user's to fix, so it is told as such rather than as a database fault.
    if (error.primary == SQLITE_FULL) return storage_failure(ENOSPC);
  }
  // One write; a failure to log is deliberately ignored: the sentence is answered anyway.
  const std::string line = "Falha SQLite: " + db_error_text(error) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return kGeneralDbFailure;
}

}  // namespace velno::db
