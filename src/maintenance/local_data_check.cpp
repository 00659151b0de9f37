// The local data check (see local_data_check.hpp).
#include "maintenance/local_data_check.hpp"

#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "db/sql_functions.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/media_tree.hpp"

namespace velno::maintenance {

std::expected<nlohmann::json, std::string> check_local_data(db::DatabaseGuard& database) {
  // The database checks come first, so a schema, integrity or foreign-key failure is answered
  // before the photo folder is read at all.
  const SqlState state = TRY(verify_database_file(database.connection()));
  const auto data_folder = database.path().parent_path();
  // A database path with no folder part has an empty parent; it is refused so that the photo
  // folder's name is not scanned relative to the working directory.
  if (data_folder.empty()) return std::unexpected("Pasta inválida.");
  const MediaTree tree = TRY(scan_media_tree(data_folder / kMediaFolderName));
  const std::uint64_t referenced = TRY(verify_referenced_photos(database.connection(), tree));

  // The total is kept in 128 bits so that many large photo sizes cannot overflow it.
  db::Int128 media_bytes = 0;
  for (const auto& file : tree.files) media_bytes += file.bytes;
  nlohmann::json tables = nlohmann::json::object();
  for (const auto& [name, table] : state.tables) tables[name] = table.rows;
  // integrity and foreign_key_violations can be constants: verify_database_file has already failed
  // on any other result.
  return nlohmann::json{
      {"checked_at", generated_at_now()},
      {"foreign_key_violations", 0},
      {"integrity", "ok"},
      {"media_bytes", db::i128_to_string(media_bytes)},
      {"media_files", tree.files.size()},
      {"referenced_photos", referenced},
      {"schema_version", state.schema_version},
      {"tables", std::move(tables)},
  };
}

}  // namespace velno::maintenance
