// The photo commands of an inspection (see photo_commands.hpp).
#include "inspections/photo_commands.hpp"

#include <system_error>
#include <utility>

#include "bridge/command_registry.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/lock.hpp"
#include "db/statement.hpp"
#include "inspections/detail.hpp"
#include "inspections/edit_guard.hpp"
#include "inspections/photo_files.hpp"
#include "inspections/photo_image.hpp"
#include "inspections/photo_store.hpp"
#include "inspections/validation.hpp"
#include "inspections/vocabulary.hpp"
#include "platform/data_folder.hpp"

namespace velno::inspections {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCaptionLimit = 300;
constexpr auto kPhotoNotFound = "Fotografia não encontrada.";

// The checks run in the order the page sees the input refusals, and the damage id is parsed only
// when one is given; the first check that fails is the answer.
std::expected<void, std::string> check_add_photo(const AddPhoto& input) {
  TRY(parse_record_id(input.inspection_id));
  TRY(check_choice(input.region, kRegions));
  TRY(check_text_limit(input.caption, kCaptionLimit));
  if (input.damage_id) TRY(parse_record_id(*input.damage_id));
  return {};
}

// Each removal is tried once; a file that cannot be removed is left (nothing names it).
void remove_files(const std::vector<fs::path>& files) {
  for (const auto& file : files) {
    // The error_code overload keeps a failed removal from throwing while the caller is already
    // answering with a refusal.
    std::error_code ignored;
    fs::remove(file, ignored);
  }
}

// The standard alphabet with "=" padding, written as a JSON string (the alphabet needs no
// escaping).
bridge::RawJson jpeg_data_url_json(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::string_view kPrefix = "\"data:image/jpeg;base64,";
  std::string text;
  // There are four characters for each started group of three bytes. For example, 10 bytes give
  // (10 + 2) / 3 * 4 = 16 characters, plus the prefix and the closing quote.
  text.reserve(kPrefix.size() + (bytes.size() + 2) / 3 * 4 + 1);
  text += kPrefix;
  std::size_t at = 0;
  // Whole three-byte groups are encoded first, and the loop stops with 0, 1 or 2 bytes left after
  // `at`.
  for (; at + 3 <= bytes.size(); at += 3) {
    // Each byte is cast to uint8_t before widening, so a negative char cannot spread sign bits
    // into the 24-bit group. Its four 6-bit slices, high to low, pick the characters.
    const auto group = std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 16 |
                       std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 8 |
                       std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])};
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  // For example, 4 bytes leave 1 byte: its 8 bits fill the first character and 2 bits of the
  // second, and the text ends in "==". When 2 bytes are left, three characters and one "=" are
  // written.
  if (const std::size_t left = bytes.size() - at; left > 0) {
    std::uint32_t group = std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 16;
    if (left == 2) group |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 8;
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  text += '"';
  return bridge::RawJson{std::move(text)};
}

}  // namespace

std::expected<bridge::RawJson, std::string> add_inspection_photo(AddPhoto input, const bridge::JobContext& context) {
  // The database comes from the job context under the name "store", and failing to get it is the
  // first refusal possible.
  const auto database = TRY(context.require<db::Database>("store"));
  // The lock's refusals come first, as when the lock is held for the whole job; it is let go
  // again so the image work below keeps no other command waiting.
  TRY(db::lock_database(*database));
  TRY(check_add_photo(input));
  // This runs after the input checks, so a bad id, region or caption is refused without decoding
  // any image.
  const ProcessedPhoto photo = TRY(process_photo_bytes(input.bytes));
  // Swapping with an empty vector frees the buffer's capacity, which clear() would keep.
  std::vector<std::uint8_t>().swap(input.bytes);  // up to 10 MB no longer needed

  // The lock is taken again and held through the folder creation, the store and the final read, so
  // the answer reflects the committed write.
  auto guard = TRY(db::lock_database(*database));
  const fs::path folder = TRY(inspection_media_dir(guard.path()));
  // Private like the data folder and the photos in it, whatever the umask.
  if (!platform::create_private_folder(folder)) return std::unexpected(kMediaFolderUncreatable);
  // One new id names the row and both files, which is what lets read_photo_file accept only names
  // derived from the id.
  const std::string photo_id = new_record_id();
  // store_inspection_photo records each file it manages to write here, so on refusal exactly those
  // files are deleted.
  std::vector<fs::path> created;
  if (auto stored = store_inspection_photo(guard.connection(), input, photo_id, photo, folder, created); !stored) {
    // Files are deleted only on refusal; on success they belong to the committed row.
    remove_files(created);
    return std::unexpected(std::move(stored.error()));
  }
  return inspection_answer(guard.connection(), input.inspection_id);
}

std::expected<bridge::RawJson, std::string> read_inspection_photo(const ReadPhoto& input,
                                                                  const bridge::JobContext& context) {
  const auto database = TRY(context.require<db::Database>("store"));
  const auto guard = TRY(db::lock_database(*database));
  // The thumbnail flag picks which of the two stored files is read, and the lock stays held while
  // the row is looked up and the file is read.
  const std::string content = TRY(read_photo_file(guard.connection(), guard.path(), input.photo_id, input.thumbnail));
  // Base64 makes the content a third larger: a 10,485,760-byte file becomes about 13,981,016
  // characters of text.
  return jpeg_data_url_json(content);
}

std::expected<bridge::RawJson, std::string> remove_inspection_photo(const RemovePhoto& input, sqlite3* db) {
  // The id is parsed before any transaction begins, so an invalid id touches nothing.
  TRY(parse_record_id(input.photo_id));
  {
    auto transaction = TRY(db::Transaction::begin(db));
    TRY(check_editable_inspection(db, input.inspection_id, input.expected_version));
    // Only a photo still active in this inspection matches, so a repeated removal, or an id from
    // another inspection, updates 0 rows and is refused below.
    const int removed = TRY(db::execute(db,
                                        "UPDATE inspection_photos SET removed_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
                                        "WHERE id=?1 AND inspection_id=?2 AND removed_at IS NULL",
                                        {input.photo_id, input.inspection_id}));
    if (removed != 1) return std::unexpected(kPhotoNotFound);
    // The history row and the version bump share the transaction with the update, so if either
    // fails the removal is not committed.
    const std::string actor = TRY(inspection_responsible(db, input.inspection_id));
    TRY(append_inspection_history(db, input.inspection_id, "photo_removed", actor, input.photo_id));
    TRY(bump_inspection_version(db, input.inspection_id));
    TRY(transaction.commit());
  }
  return inspection_answer(db, input.inspection_id);
}

}  // namespace velno::inspections
