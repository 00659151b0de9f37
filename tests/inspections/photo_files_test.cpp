// The confined read of a stored photo file: only the name derived from the photo's id, only
// inside the real photo folder, and every refusal with the sentence the page shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "inspection_fixture.hpp"
#include "inspections/photo_files.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;

// add_photo_row names this photo's files <id>.jpg and <id>.thumb.jpg.
constexpr auto kPhoto = "f0000000-0000-4000-8000-000000000001";

class PhotoFiles : public InspectionCommands {
 protected:
  PhotoFiles() {
    // Only the draft's id is kept, as the owner of the photo row added next.
    draft_ = ok("save_inspection", new_input())["id"];
    add_photo_row(draft_, kPhoto, 0);
  }
  // "ok:<content>" or "err:<sentence>".
  std::string read(const std::string& photo_id, bool thumbnail) {
    auto guard = db::lock_database(*database_);
    if (!guard) return "lock: " + guard.error();
    // Called directly under the lock; the photo folder comes from the database file's path, as the
    // last checks show.
    const auto content = inspections::read_photo_file(guard->connection(), guard->path(), photo_id, thumbnail);
    return content ? "ok:" + *content : "err:" + content.error();
  }
  std::string draft_;
};

TEST_F(PhotoFiles, ReadsTheStoredFileOrItsThumbnail) {
  EXPECT_EQ(read(kPhoto, false), "ok:jpeg");
  EXPECT_EQ(read(kPhoto, true), "ok:thumb");
  // A file of exactly kMaxPhotoFileBytes is still read whole; the answer length adds 3 for "ok:".
  write_file(media_folder() / (std::string(kPhoto) + ".jpg"), std::string(inspections::kMaxPhotoFileBytes, 'x'));
  EXPECT_EQ(read(kPhoto, false).size(), 3 + inspections::kMaxPhotoFileBytes);
}

TEST_F(PhotoFiles, Refusals) {
  const std::string outside = (data_folder() / "outside.jpg").string();
  write_file(outside, "secret");
  const struct {
    const char* name;
    std::function<void()> setup;
    bool thumbnail;
    const char* sentence;
  } rows[] = {
      {"stored name altered", [&] { sql("UPDATE inspection_photos SET file_name='../outside.jpg'"); }, false,
       "Referência de fotografia inválida."},
      {"thumbnail name swapped", [&] { sql("UPDATE inspection_photos SET thumbnail_name=file_name||'x'"); }, true,
       "Referência de fotografia inválida."},
      {"thumbnail file gone", [&] { fs::remove(media_folder() / (std::string(kPhoto) + ".thumb.jpg")); }, true,
       "Fotografia ausente. Restaure o backup completo."},
      {"link out of the folder",
       [&] {
         fs::remove(media_folder() / (std::string(kPhoto) + ".jpg"));
         fs::create_symlink(outside, media_folder() / (std::string(kPhoto) + ".jpg"));
       },
       false, "Referência fora do armazenamento interno."},
      {"above 10 MB",
       [&] { write_file(media_folder() / (std::string(kPhoto) + ".jpg"), std::string(inspections::kMaxPhotoFileBytes + 1, 'x')); },
       false, "Arquivo de fotografia excedeu o limite."},
      {"a folder in the file's place",
       [&] {
         fs::remove(media_folder() / (std::string(kPhoto) + ".jpg"));
         fs::create_directory(media_folder() / (std::string(kPhoto) + ".jpg"));
       },
       false, "Fotografia indisponível."},
      {"photo folder gone", [&] { fs::remove_all(media_folder()); }, true,
       "Pasta de fotografias ausente. Restaure o backup completo."},
      {"removed photo", [&] { sql("UPDATE inspection_photos SET removed_at='2026-03-01T00:00:00.000Z'"); }, false,
       "Não foi possível acessar o banco local. Os dados não foram confirmados."},
  };
  for (const auto& row : rows) {
    // Each row's database change is rolled back, and the folder is rebuilt with fresh files, so
    // every row starts from the same state.
    sql("SAVEPOINT row");
    row.setup();
    EXPECT_EQ(read(kPhoto, row.thumbnail), std::string("err:") + row.sentence) << row.name;
    sql("ROLLBACK TO row; RELEASE row");
    fs::remove_all(media_folder());
    add_photo_files(kPhoto);
  }
  // A malformed id is refused before any lookup, unlike the well-formed unknown id below.
  EXPECT_EQ(read("x", false), "err:Identificador inválido.");
  EXPECT_EQ(read("f0000000-0000-4000-8000-0000000000ff", false),
            "err:Não foi possível acessar o banco local. Os dados não foram confirmados.");
  // "/" has no folder to hold the data, so no photo folder can be derived from it.
  EXPECT_EQ(inspections::inspection_media_dir("/"), std::unexpected(std::string("Pasta de dados inválida.")));
  // The photo folder is the "inspection-media" sibling of the database file.
  EXPECT_EQ(inspections::inspection_media_dir("/data/vezivud.sqlite3").value(), fs::path("/data/inspection-media"));
}

}  // namespace
}  // namespace velno::test
