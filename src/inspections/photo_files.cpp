// The photo folder and the confined read of a stored photo file (see photo_files.hpp).
#include "inspections/photo_files.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"

namespace velno::inspections {
namespace {

namespace fs = std::filesystem;

constexpr auto kDataFolderInvalid = "Pasta de dados inválida.";
constexpr auto kPhotoReferenceInvalid = "Referência de fotografia inválida.";
constexpr auto kMediaFolderMissing = "Pasta de fotografias ausente. Restaure o backup completo.";
constexpr auto kPhotoMissing = "Fotografia ausente. Restaure o backup completo.";
constexpr auto kOutsideStorage = "Referência fora do armazenamento interno.";
constexpr auto kPhotoUnavailable = "Fotografia indisponível.";
constexpr auto kPhotoTooLarge = "Arquivo de fotografia excedeu o limite.";
constexpr auto kPhotoUnreadable = "Não foi possível ler a fotografia.";

// The stored names of an active photo (photo_files_row): file_name, thumbnail_name.
std::expected<std::pair<std::string, std::string>, std::string> photo_files_row(sqlite3* db, std::string_view id) {
  auto row = TRY(db::Statement::prepare(
      db, "SELECT file_name,thumbnail_name FROM inspection_photos WHERE id=?1 AND removed_at IS NULL", {id}));
  if (!TRY(row.step())) return std::unexpected(db::db_error_message(db::other_error("fotografia ativa: nenhuma linha")));
  return std::pair{row.text(0), row.text(1)};
}

// Whether `path` is `folder` followed by at least one more component (both real paths).
bool lies_inside(const fs::path& path, const fs::path& folder) {
  const auto [folder_end, path_at] = std::ranges::mismatch(folder, path);
  return folder_end == folder.end() && path_at != path.end();
}

std::expected<std::string, std::string> read_whole_file(const fs::path& path, std::uintmax_t size) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(kPhotoUnreadable);
  std::string content;
  content.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  while (file) {
    file.read(buffer, sizeof buffer);
    content.append(buffer, static_cast<std::size_t>(file.gcount()));
    // A file that grew after its size was taken is read no further than the limit.
    if (content.size() > kMaxPhotoFileBytes) return std::unexpected(kPhotoTooLarge);
  }
  if (file.bad()) return std::unexpected(kPhotoUnreadable);
  return content;
}

}  // namespace

std::expected<fs::path, std::string> inspection_media_dir(const fs::path& database_path) {
  if (!database_path.has_filename()) return std::unexpected(kDataFolderInvalid);
  return database_path.parent_path() / "inspection-media";
}

std::expected<std::string, std::string> read_photo_file(sqlite3* db, const fs::path& database_path,
                                                        std::string_view photo_id, bool thumbnail) {
  TRY(parse_record_id(photo_id));
  const auto [file_name, thumbnail_name] = TRY(photo_files_row(db, photo_id));
  // Only the name derived from the id is ever opened: a stored name changed behind the
  // program's back (a path, "..") is refused before the file system is touched.
  const std::string expected = std::string(photo_id) + (thumbnail ? ".thumb.jpg" : ".jpg");
  const std::string& stored = thumbnail ? thumbnail_name : file_name;
  if (stored != expected) return std::unexpected(kPhotoReferenceInvalid);

  const auto media = TRY(inspection_media_dir(database_path));
  std::error_code error;
  const fs::path folder = fs::canonical(media, error);
  if (error) return std::unexpected(kMediaFolderMissing);
  const fs::path file = fs::canonical(folder / stored, error);
  if (error) return std::unexpected(kPhotoMissing);
  if (!lies_inside(file, folder)) return std::unexpected(kOutsideStorage);

  const std::uintmax_t size = fs::file_size(file, error);
  if (error) return std::unexpected(kPhotoUnavailable);
  if (size > kMaxPhotoFileBytes) return std::unexpected(kPhotoTooLarge);
  return read_whole_file(file, size);
}

}  // namespace velno::inspections
