// The three photo commands through the real dispatcher (the add and read jobs on its pool): the
// stored row, files and history of an import, the limits, removal, the data URL of a read, and
// that no refused import leaves a row or a file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "inspection_fixture.hpp"
#include "registers/logo.hpp"
#include "support/photo_fixtures.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Set as the only damage of the draft in the constructor; imports link to it through damage_id,
// and several refusal rows reuse it against other drafts or after it is removed.
constexpr auto kDamageId = "d0000000-0000-4000-8000-000000000001";
// The answer these tests expect where a rejection has no sentence of its own: a damage of another
// draft, a damage already removed, and reading a removed or unknown photo.
constexpr auto kGeneralDbSentence = "err:Não foi possível acessar o banco local. Os dados não foram confirmados.";
// One sentence for both limits, so the limit test tells them apart only by the counts it sets up,
// not by the answer.
constexpr auto kLimitSentence = "err:Limite: 30 fotos ativas e 100 importações por vistoria.";

// Built once, on the first call, as a function-local static. It is a 64×48 three-band gradient:
// red rises 4 per column up to 252, green 5 per row up to 235, and blue stays at 128. The import
// test checks the stored width and height against these numbers.
const Bytes& small_jpeg() {
  static const Bytes jpeg = [] {
    TestImage image(64, 48, 3);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) {
        auto* pixel = image.at(x, y);
        pixel[0] = static_cast<std::uint16_t>(x * 4);
        pixel[1] = static_cast<std::uint16_t>(y * 5);
        pixel[2] = 128;
      }
    }
    return encode_image(image, ".jpg[Q=90]");
  }();
  return jpeg;
}

// Names are sorted so comparisons with expected vectors do not depend on directory order. A
// missing folder gives an empty list instead of letting directory_iterator throw.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Reads the whole file as bytes; a file that cannot be opened gives "" because the stream fails at
// once.
std::string file_content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test starts from a saved draft with one damage. draft_ keeps the last successful detail,
// and id() and version() read it, so each call sends the draft's current expected_version. Refused
// calls leave draft_ as it was.
class PhotoCommands : public InspectionCommands {
 protected:
  PhotoCommands() {
    json input = new_input();
    input["damages"] = json::array({json{{"id", kDamageId}, {"region", "Frente"}, {"kind", "Risco"},
                                         {"description", "Risco no para-choque"}, {"notes", ""}}});
    // The tests below treat this saved draft as version 2: one import makes it 3, and
    // expected_version 1 is stale.
    draft_ = ok("save_inspection", input);
  }
  std::string id() const { return draft_["id"].get<std::string>(); }
  std::int64_t version() const { return draft_["version"].get<std::int64_t>(); }

  // No damage_id key is sent. The bytes go as a JSON array of numbers, one per byte.
  json add_input(const Bytes& bytes = small_jpeg()) const {
    return {{"inspection_id", id()}, {"expected_version", version()}, {"region", "Frente"},
            {"caption", "Para-choque"}, {"bytes", bytes}};
  }
  // Adds and keeps the answered detail as the current state of the draft.
  std::string add(const json& input) {
    const std::string answer = call("add_inspection_photo", input);
    // Only a success replaces draft_, so the version sent next still matches after a refusal.
    if (answer.starts_with("ok:")) draft_ = nlohmann::ordered_json::parse(answer.substr(3));
    return answer;
  }
  std::string remove_photo(const std::string& photo_id) {
    const std::string answer =
        call("remove_inspection_photo", {{"inspection_id", id()}, {"photo_id", photo_id}, {"expected_version", version()}});
    if (answer.starts_with("ok:")) draft_ = nlohmann::ordered_json::parse(answer.substr(3));
    return answer;
  }
  // Sends no expected_version; a read changes nothing in the draft.
  std::string read(const std::string& photo_id, bool thumbnail) {
    return call("read_inspection_photo", {{"photo_id", photo_id}, {"thumbnail", thumbnail}});
  }

  nlohmann::ordered_json draft_;
};

TEST_F(PhotoCommands, AnImportStoresTwoFilesOneRowAndOneHistoryRowThenReadsAndRemoves) {
  // "ç" is two bytes in UTF-8, so this is 300 characters in 301 bytes and is accepted. The refusal
  // table uses 300 + "é", which is 301 characters, so the limit counts characters.
  const std::string caption = std::string(299, 'a') + "ç";  // 300 characters, 301 bytes
  json input = add_input();
  input["caption"] = caption;
  input["damage_id"] = kDamageId;
  ASSERT_TRUE(add(input).starts_with("ok:"));
  EXPECT_EQ(version(), 3);
  ASSERT_EQ(draft_["photos"].size(), 1U);
  const auto photo = draft_["photos"][0];
  const std::string photo_id = photo["id"].get<std::string>();
  EXPECT_EQ(photo["position"], 0);
  EXPECT_EQ(photo["damage_id"], kDamageId);
  EXPECT_EQ(photo["caption"], caption);
  EXPECT_EQ(photo["width"], 64);
  EXPECT_EQ(photo["height"], 48);
  EXPECT_EQ(files_in(media_folder()), (std::vector<std::string>{photo_id + ".jpg", photo_id + ".thumb.jpg"}));
  const std::string stored = file_content(media_folder() / (photo_id + ".jpg"));
  // The stored size is that of the re-encoded file on disk, not of the uploaded bytes.
  EXPECT_EQ(photo["bytes"], stored.size());
  EXPECT_EQ(scalar("SELECT file_name||'|'||thumbnail_name FROM inspection_photos"),
            photo_id + ".jpg|" + photo_id + ".thumb.jpg");
  const auto& added = draft_["history"].back();
  EXPECT_EQ(added["action"], "photo_added");
  EXPECT_EQ(added["actor"], kEmployeeName);
  const json detail = {{"caption", caption}, {"damage_id", kDamageId}, {"id", photo_id}, {"region", "Frente"}};
  // nlohmann::json keeps keys sorted, so the dump lists caption, damage_id, id, region in that
  // order; the history text must match it byte for byte.
  EXPECT_EQ(added["detail"], detail.dump());

  // Both files read back whole, as the data URL of their bytes.
  for (const bool thumbnail : {false, true}) {
    const std::string answer = read(photo_id, thumbnail);
    ASSERT_TRUE(answer.starts_with("ok:\"data:image/jpeg;base64,")) << answer.substr(0, 80);
    // Drops "ok:", parses the JSON string, then skips "data:image/jpeg;base64,", which is 5 + 10 +
    // 8 = 23 characters.
    const std::string base64 = json::parse(answer.substr(3)).get<std::string>().substr(23);
    EXPECT_EQ(registers::decode_base64_strict(base64),
              file_content(media_folder() / (photo_id + (thumbnail ? ".thumb.jpg" : ".jpg"))));
  }

  // Removal keeps the files and the number: the next import takes position 1 and new files.
  ASSERT_TRUE(remove_photo(photo_id).starts_with("ok:"));
  EXPECT_EQ(version(), 4);
  EXPECT_TRUE(draft_["photos"].empty());
  EXPECT_EQ(draft_["history"].back()["action"], "photo_removed");
  EXPECT_EQ(draft_["history"].back()["detail"], photo_id);
  // The removed row is still there with its damage link; removal only hides it.
  EXPECT_EQ(scalar("SELECT damage_id FROM inspection_photos"), kDamageId);
  // A removed photo counts as absent, so removing it again finds nothing.
  EXPECT_EQ(remove_photo(photo_id), "err:Fotografia não encontrada.");
  EXPECT_EQ(read(photo_id, false), kGeneralDbSentence);
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));  // the same image again: its own id and files
  ASSERT_EQ(draft_["photos"].size(), 2U);
  // Positions are never reused: after position 0 is removed the next imports take 1 and 2.
  EXPECT_EQ(draft_["photos"][0]["position"], 1);
  EXPECT_EQ(draft_["photos"][1]["position"], 2);
  EXPECT_NE(draft_["photos"][0]["id"], draft_["photos"][1]["id"]);
  // The two files of the removed photo stay, plus two for each new import: 2 + 2 + 2 = 6.
  EXPECT_EQ(files_in(media_folder()).size(), 6U);
}

// The photos are as private as the data folder that holds them, whatever the umask, also in a
// photo folder that an older build or a hand left open.
TEST_F(PhotoCommands, ThePhotoFolderAndItsFilesArePrivate) {
  const auto mode = [](const fs::path& path) {
    struct stat status {};
    // A failed stat gives 01000, which no expected mode equals, so a missing path fails the check
    // instead of matching.
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 01000u;
  };
  // With umask 0, the 0700 and 0600 modes can only come from the code that creates the folder and
  // files.
  const mode_t saved = ::umask(0);
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));
  EXPECT_EQ(mode(media_folder()), 0700u);
  for (const auto& name : files_in(media_folder())) EXPECT_EQ(mode(media_folder() / name), 0600u) << name;
  // Opens the folder to everyone, so the next import must narrow it back to 0700.
  fs::permissions(media_folder(), fs::perms::all);
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));
  EXPECT_EQ(mode(media_folder()), 0700u);
  ::umask(saved);
}

TEST_F(PhotoCommands, RefusedImportsLeaveNoRowAndNoFile) {
  // A second draft with no damages, used by the "damage of another inspection" row.
  const std::string other_draft = ok("save_inspection", new_input())["id"];
  const struct {
    const char* name;
    std::function<void(json&)> change;
    std::function<void()> setup;
    std::string answer;
  } rows[] = {
      {"inspection id", [](json& in) { in["inspection_id"] = "x"; }, {}, "err:Identificador inválido."},
      {"region in lower case", [](json& in) { in["region"] = "frente"; }, {}, "err:Selecione uma opção válida."},
      {"caption of 301 characters", [](json& in) { in["caption"] = std::string(300, 'a') + "é"; }, {},
       "err:Texto inválido: limite de 300 caracteres."},
      {"caption with NUL", [](json& in) { in["caption"] = std::string("a\0b", 3); }, {},
       "err:Texto inválido: limite de 300 caracteres."},
      {"empty damage id", [](json& in) { in["damage_id"] = ""; }, {}, "err:Identificador inválido."},
      {"text instead of an image", [](json& in) { in["bytes"] = Bytes{'o', 'l', 'a'}; }, {}, "err:Imagem inválida."},
      {"no bytes", [](json& in) { in["bytes"] = json::array(); }, {}, "err:Cada fotografia deve ter até 10 MB."},
      {"stale version", [](json& in) { in["expected_version"] = 1; }, {},
       "err:A vistoria mudou em outra janela. Reabra antes de editar."},
      {"no such inspection", [](json& in) { in["inspection_id"] = "b0000000-0000-4000-8000-000000000009"; }, {},
       "err:Vistoria não encontrada."},
      {"damage of another inspection",
       [&](json& in) {
         // The damage exists, but on the other draft.
         in["inspection_id"] = other_draft;
         in["damage_id"] = kDamageId;
       },
       {}, kGeneralDbSentence},
      // The files are already written when the row is refused: they are removed again.
      {"removed damage", [](json& in) { in["damage_id"] = kDamageId; },
       [&] {
         // Saves the draft again without its damage; draft_ takes the new version, so later rows
         // still send a current one.
         json input = edit_input(draft_);
         input["damages"] = json::array();
         draft_ = ok("save_inspection", input);
       },
       kGeneralDbSentence},
      {"cancelled inspection", [](json&) {},
       [&] {
         // Cancels the draft; this setup is last, so only its own row runs against a closed draft.
         draft_ = ok("transition_inspection", {{"id", id()}, {"expected_version", version()}, {"status", "cancelled"},
                                               {"actor", ""}, {"reason", "Desistência"}});
       },
       "err:Vistoria encerrada: edição bloqueada. Registre uma nova vistoria para corrigir."},
  };
  // Rows run in this order: each setup stays for the rows after it.
  fs::create_directories(media_folder());
  for (const auto& row : rows) {
    if (row.setup) row.setup();
    // Taken after the setup, so only the import's own effect is compared.
    const std::string before = inspection_tables();
    json input = add_input();
    row.change(input);
    EXPECT_EQ(add(input), row.answer) << row.name;
    EXPECT_EQ(inspection_tables(), before) << row.name;
    EXPECT_EQ(files_in(media_folder()), std::vector<std::string>{}) << row.name;
  }
  // 256 does not fit in a byte, so the arguments fail to decode before the command runs, and the
  // answer is the dispatcher's argument error.
  const std::string undecodable = call("add_inspection_photo", json{{"inspection_id", id()}, {"expected_version", 2},
                                                                    {"region", "Frente"}, {"caption", ""}, {"bytes", {1, 256}}});
  EXPECT_TRUE(undecodable.starts_with("err:invalid args `input` for command `add_inspection_photo`: ")) << undecodable;
}

TEST_F(PhotoCommands, ThirtyActivePhotosAndOneHundredImportsPerInspection) {
  // Positions 0 to 28 with no files. Ids end in ten zeros plus 10 to 38, giving 12 digits.
  for (int position = 0; position < 29; ++position) {
    add_photo_row(id(), "f0000000-0000-4000-8000-" + std::string(10, '0') + std::to_string(10 + position), position,
                  false);
  }
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));  // the 30th active photo
  EXPECT_EQ(draft_["photos"].back()["position"], 29);
  const auto files = files_in(media_folder());
  // The 31st active photo is refused, and the folder is unchanged, so no file from the refused
  // import remains.
  EXPECT_EQ(add(add_input()), kLimitSentence);
  EXPECT_EQ(files_in(media_folder()), files);

  ASSERT_TRUE(remove_photo(draft_["photos"][0]["id"].get<std::string>()).starts_with("ok:"));
  // Removing one brings the active count back to 29, so one more fits: 30 active out of 31 rows.
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));  // 30 active again, 31 imports

  // Removed imports still count: with 99 rows in all one more import is allowed, then none.
  sql("UPDATE inspection_photos SET removed_at='2026-03-01T00:00:00.000Z' WHERE removed_at IS NULL");
  // 68 more rows, with nine zeros plus three digits in each id: 31 + 68 = 99 rows in all.
  for (int position = 100; position < 168; ++position) {
    add_photo_row(id(), "f0000000-0000-4000-8000-" + std::string(9, '0') + std::to_string(position), position, false);
  }
  // The 68 new rows are removed too, so only the import count is left to check.
  sql("UPDATE inspection_photos SET removed_at='2026-03-01T00:00:00.000Z' WHERE removed_at IS NULL");
  ASSERT_EQ(scalar("SELECT count(*) FROM inspection_photos"), "99");
  // The 100th row is allowed and becomes the only active photo.
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));
  EXPECT_EQ(draft_["photos"].size(), 1U);
  // A 101st row is refused even though only one photo is active.
  EXPECT_EQ(add(add_input()), kLimitSentence);
}

TEST_F(PhotoCommands, RemovingNeedsTheRightInspectionAndVersion) {
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));
  const std::string photo_id = draft_["photos"][0]["id"].get<std::string>();
  const std::string other = ok("save_inspection", new_input())["id"];
  const std::string before = inspection_tables();
  // The other draft was just saved, so version 2 is current for it; the photo is still not found
  // because the lookup is tied to the inspection.
  EXPECT_EQ(call("remove_inspection_photo", {{"inspection_id", other}, {"photo_id", photo_id}, {"expected_version", 2}}),
            "err:Fotografia não encontrada.");
  // A malformed photo id is refused before any lookup.
  EXPECT_EQ(call("remove_inspection_photo", {{"inspection_id", id()}, {"photo_id", "x"}, {"expected_version", version()}}),
            "err:Identificador inválido.");
  // The right inspection, but version 2 is stale after the import made it 3.
  EXPECT_EQ(call("remove_inspection_photo", {{"inspection_id", id()}, {"photo_id", photo_id}, {"expected_version", 2}}),
            "err:A vistoria mudou em outra janela. Reabra antes de editar.");
  EXPECT_EQ(inspection_tables(), before);
}

TEST_F(PhotoCommands, ReadsAreConfinedToThePhotoFolder) {
  ASSERT_TRUE(add(add_input()).starts_with("ok:"));
  const std::string photo_id = draft_["photos"][0]["id"].get<std::string>();
  const fs::path photo = media_folder() / (photo_id + ".jpg");
  const fs::path outside = data_folder() / "outside.jpg";
  // A real JPEG outside the folder, so a link to it would decode; the refusal has to come from its
  // location.
  fs::copy_file(photo, outside);
  const struct {
    const char* name;
    std::function<void()> setup;
    bool thumbnail;
    std::string answer;
  } rows[] = {
      {"thumbnail deleted", [&] { fs::remove(media_folder() / (photo_id + ".thumb.jpg")); }, true,
       "err:Fotografia ausente. Restaure o backup completo."},
      {"link leaving the folder",
       [&] {
         fs::remove(photo);
         // Puts a link at the expected name that points outside the folder. The setups stay in
         // place, so the last row reads the main file through an edited name.
         fs::create_symlink(outside, photo);
       },
       false, "err:Referência fora do armazenamento interno."},
      {"file name edited", [&] { sql("UPDATE inspection_photos SET file_name='../outside.jpg'"); }, false,
       "err:Referência de fotografia inválida."},
  };
  for (const auto& row : rows) {
    row.setup();
    EXPECT_EQ(read(photo_id, row.thumbnail), row.answer) << row.name;
  }
}

TEST_F(PhotoCommands, APreparedRestoreIsRefusedBeforeTheInputIsLookedAt) {
  // Static so the captureless lambda can read it, and the test can switch the answer between
  // calls.
  static bool pending = false;
  database_->set_restore_pending_check([](const fs::path&) { return pending; });
  pending = true;
  json input = add_input();
  // Validation alone would refuse a lower-case region; getting the restore sentence proves the
  // restore check runs first.
  input["region"] = "frente";
  const auto restore = "err:Restauração preparada. Cancele a preparação ou feche e reabra o aplicativo antes de trabalhar.";
  EXPECT_EQ(add(input), restore);
  // A read with a malformed id also gets the restore sentence.
  EXPECT_EQ(read("x", false), restore);
  pending = false;
  // Once the check is cleared, the usual validation answer comes back.
  EXPECT_EQ(add(input), "err:Selecione uma opção válida.");
}

}  // namespace
}  // namespace velno::test
