// The photo files of inspections: the folder "inspection-media" beside the database file, and
// the confined read of one active photo's stored file (the full copy "<id>.jpg" or the thumbnail
// "<id>.thumb.jpg"), which never leaves that folder.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velno::inspections {

inline constexpr std::uintmax_t kMaxPhotoFileBytes = 10'485'760;

// The database file's folder joined with "inspection-media"; "Pasta de dados inválida." when
// the path has no parent folder.
std::expected<std::filesystem::path, std::string> inspection_media_dir(const std::filesystem::path& database_path);

// The whole stored file of an active photo, in this order of refusals: "Identificador
// inválido." (photo_id), the db_error_message sentence (no active photo with that id), a stored
// name other than the one derived from the id ("Referência de fotografia inválida."), "Pasta de
// dados inválida.", "Pasta de fotografias ausente. Restaure o backup completo.", "Fotografia
// ausente. Restaure o backup completo.", a real path outside the real folder ("Referência fora
// do armazenamento interno."), "Fotografia indisponível." (no metadata), "Arquivo de fotografia
// excedeu o limite." (above 10 MB), "Não foi possível ler a fotografia.". Reads only; the
// content is not examined as an image.
std::expected<std::string, std::string> read_photo_file(sqlite3* db, const std::filesystem::path& database_path,
                                                        std::string_view photo_id, bool thumbnail);

}  // namespace velno::inspections
