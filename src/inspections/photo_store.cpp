// The write transaction of one imported photo (see photo_store.hpp).
#include "inspections/photo_store.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"
#include "inspections/edit_guard.hpp"
#include "inspections/history_details.hpp"
#include "platform/file_replace.hpp"

namespace velno::inspections {
namespace {

namespace fs = std::filesystem;
using db::Statement;

// Two separate limits apply: 30 photos active at once, and 100 imports over the inspection's whole
// life. Removing a photo frees an active slot but never an import slot.
constexpr std::int64_t kMaxActivePhotos = 30;
constexpr std::int64_t kMaxPhotoImports = 100;
constexpr auto kPhotoNotStored = "Não foi possível armazenar a fotografia.";
constexpr auto kPhotoFileNotConfirmed = "Falha ao confirmar o arquivo da fotografia.";
// Photos are the customer's property pictures: readable by the owner only, like the database.
constexpr unsigned kPhotoFileMode = 0600;

// Every import counts for good: removed rows stay in the total.
std::expected<void, std::string> check_photo_limits(sqlite3* db, std::string_view inspection_id) {
  // A single query gives both counts. A CASE without ELSE yields NULL for removed rows, and count
  // skips NULLs, so the first column counts only active photos.
  auto counts = TRY(Statement::prepare(
      db,
      "SELECT count(CASE WHEN removed_at IS NULL THEN 1 END),count(*) FROM inspection_photos WHERE inspection_id=?1",
      {inspection_id}));
  TRY(counts.step());
  // The test is >= because it runs before the insert: with 29 active photos the 30th is accepted,
  // and with 30 it is refused.
  if (counts.integer(0) >= kMaxActivePhotos || counts.integer(1) >= kMaxPhotoImports) {
    return std::unexpected(kPhotoLimit);
  }
  return {};
}

std::expected<void, std::string> write_photo_file(const fs::path& path, std::span<const std::uint8_t> content,
                                                  std::vector<fs::path>& created) {
  const auto written = platform::create_new_file(path, content, kPhotoFileMode);
  // A failure at the create stage answers kPhotoNotStored, and a failure at any other stage
  // answers kPhotoFileNotConfirmed.
  if (!written) {
    return std::unexpected(written.error() == platform::ReplaceStage::create ? kPhotoNotStored : kPhotoFileNotConfirmed);
  }
  // A path is recorded only after its write succeeds, so the caller's cleanup deletes only files
  // this import wrote.
  created.push_back(path);
  return {};
}

// Above every position used so far, removed photos included (next_photo_position).
std::expected<std::int64_t, std::string> next_photo_position(sqlite3* db, std::string_view inspection_id) {
  // With no rows, max is NULL and coalesce gives -1, so the first position is 0. If positions 0 to
  // 4 were ever used, removed ones included, the next is 5.
  auto row = TRY(Statement::prepare(
      db, "SELECT coalesce(max(position),-1)+1 FROM inspection_photos WHERE inspection_id=?1", {inspection_id}));
  TRY(row.step());
  return row.integer(0);
}

}  // namespace

std::expected<void, std::string> store_inspection_photo(sqlite3* db, const AddPhoto& input,
                                                        const std::string& photo_id, const ProcessedPhoto& photo,
                                                        const fs::path& folder, std::vector<fs::path>& created) {
  // The files are written inside the transaction. Any refusal after a write leaves the row
  // uncommitted, and the caller deletes the files through `created`.
  auto transaction = TRY(db::Transaction::begin(db));
  TRY(check_editable_inspection(db, input.inspection_id, input.expected_version));
  // The limits are counted inside the transaction, after the editability check, so the count and
  // the insert see the same rows.
  TRY(check_photo_limits(db, input.inspection_id));
  const std::string file_name = photo_id + ".jpg";
  const std::string thumbnail_name = photo_id + ".thumb.jpg";
  // The full photo is written before the thumbnail, so if the thumbnail fails, `created` already
  // holds the photo's path for removal.
  TRY(write_photo_file(folder / file_name, photo.photo_jpeg, created));
  TRY(write_photo_file(folder / thumbnail_name, photo.thumbnail_jpeg, created));
  const std::int64_t position = TRY(next_photo_position(db, input.inspection_id));
  // The bytes column takes the size of the optimised JPEG, not the size of the uploaded input.
  TRY(db::execute(db,
                  "INSERT INTO inspection_photos(id,inspection_id,damage_id,region,caption,position,file_name,"
                  "thumbnail_name,width,height,bytes) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                  {photo_id, input.inspection_id, input.damage_id, input.region, input.caption, position, file_name,
                   thumbnail_name, std::int64_t{photo.width}, std::int64_t{photo.height},
                   static_cast<std::int64_t>(photo.photo_jpeg.size())}));
  const std::string actor = TRY(inspection_responsible(db, input.inspection_id));
  // The history row and version bump come last, before the commit, and all of them fall with the
  // insert if any step fails.
  TRY(append_inspection_history(db, input.inspection_id, "photo_added", actor, photo_added_detail(input, photo_id)));
  TRY(bump_inspection_version(db, input.inspection_id));
  TRY(transaction.commit());
  return {};
}

}  // namespace velno::inspections
