// The id a customer or vehicle save writes under.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>

namespace velno::registers {

enum class RegisterTable { customers, vehicles };

inline constexpr auto kRegisterNotFound = "Cadastro não encontrado. Atualize a lista.";

// No id: a new lower-case version-4 UUID. An id: answered as received when a row of the table
// has exactly that text (archived rows count), else "Cadastro não encontrado. Atualize a
// lista.". A database failure answers its db_error_message sentence. Reads only.
std::expected<std::string, std::string> resolve_register_id(sqlite3* db, RegisterTable table,
                                                            const std::optional<std::string>& id);

}  // namespace velno::registers
