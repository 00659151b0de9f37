// What every command that changes an inspection does inside its write transaction: the edit
// guard (only a draft at the version the page read may change), the version bump, the history
// row and the ids of the active photos. Each takes the connection of the caller's open
// "BEGIN IMMEDIATE" transaction, answers a sentence on failure and never commits or rolls back:
// the caller's transaction undoes everything it returns a failure for.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velno::inspections {

inline constexpr auto kInspectionNotFound = "Vistoria não encontrada.";
inline constexpr auto kInspectionClosed = "Vistoria encerrada: edição bloqueada. Registre uma nova vistoria para corrigir.";
inline constexpr auto kInspectionChanged = "A vistoria mudou em outra janela. Reabra antes de editar.";

// The stored actor of a history row whose actor is empty or only white space.
inline constexpr auto kActorNotInformed = "Não informado";

// "Identificador inválido." (the id is not a UUID), "Vistoria não encontrada.", "Vistoria
// encerrada: …" (not a draft, whatever the version), "A vistoria mudou em outra janela. …" (a
// draft at another version), or a database sentence; success changes nothing.
std::expected<void, std::string> check_editable_inspection(sqlite3* db, std::string_view id,
                                                           std::int64_t expected_version);

// version+1 and updated_at now, whatever the number of rows changed.
std::expected<void, std::string> bump_inspection_version(sqlite3* db, std::string_view id);

// Appends one history row; the actor is stored unchanged unless it is empty or only white
// space ("Não informado"); sequence and created_at come from the column defaults.
std::expected<void, std::string> append_inspection_history(sqlite3* db, std::string_view inspection_id,
                                                           std::string_view action, std::string_view actor,
                                                           std::string_view detail);

// The inspection's stored `responsible` text, the actor of its photo history rows; a missing
// row is the db_error_message sentence.
std::expected<std::string, std::string> inspection_responsible(sqlite3* db, std::string_view id);

// The ids of the inspection's photos whose removed_at is null, in the order the database gives.
std::expected<std::vector<std::string>, std::string> active_photo_ids(sqlite3* db, std::string_view inspection_id);

}  // namespace velno::inspections
