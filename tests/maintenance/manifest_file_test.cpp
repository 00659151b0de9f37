// The manifest file: the exact text (a golden file), the size limit at its edge, the strict
// reader's refusals and the equality of the records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "maintenance/manifest_file.hpp"
#include "support/scratch_folder.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using maintenance::FileEntry;
using maintenance::Manifest;
using maintenance::MediaTree;
using maintenance::parse_manifest;

// One digest text is shared by the database entry, the empty table and the media file, so the
// golden text repeats a single value; it is only compared here, never computed.
constexpr auto kEmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// An absent file reads as an empty string, because the failed stream yields no characters.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The manifest that the golden file holds.
Manifest golden_manifest() {
  // Each field holds exactly what the golden file holds, so any change here needs the golden file
  // changed too, or the text comparison fails.
  Manifest m;
  m.format = "velno-oficina-backup";
  m.format_version = 1;
  m.backup_id = "0b7c3f0e-8a4d-4c1e-9f2a-5d6e7f8a9b0c";
  m.created_at = "2026-03-07T13:05:09.120+00:00";
  m.app_version = "1.0.2";
  m.sqlite_version = "3.46.0";
  m.source_identifier = "com.velnodigital.vezivud";
  m.installation_id = "6f1e2d3c-4b5a-4978-8e7d-6c5b4a392817";
  m.database = {"vezivud.sqlite3", 4096, kEmptySha};
  m.state.schema_version = 17;
  m.state.schema_sha256 = "5d41402abc4b2a76b9719d911017c592aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  // Inserted out of name order: the text lists tables by name.
  m.state.tables["empty"] = {{}, 0, kEmptySha};
  m.state.tables["app_maintenance"] = {{"id", "installation_id", "restore_token"}, 1,
                                       "0000000000000000000000000000000000000000000000000000000000000001"};
  m.media = {true, {"sub"}, {{"a\tb\x1f/\xC3\xA9.jpg", 0, kEmptySha}}};
  m.integrity = "ok";
  m.foreign_key_violations = 0;
  // The largest unsigned 64-bit value, which must be written and read without passing through a
  // double; a refusal case below expects one more than this to fail.
  m.referenced_photos = 18446744073709551615ULL;
  m.isolated_restore_verified = true;
  return m;
}

// VELNO_TEST_FIXTURES is a macro that gives the fixtures folder.
std::string golden_text() { return read_file(fs::path(VELNO_TEST_FIXTURES) / "maintenance/manifest_golden.json"); }

TEST(ManifestFile, WritesTheGoldenTextAndReadsItBack) {
  ScratchFolder scratch;
  const auto path = scratch.path() / "manifesto.json";
  ASSERT_TRUE(maintenance::write_manifest_file(path, golden_manifest()));
  const std::string written = read_file(path);
  // The comparison is exact, so whitespace, indentation and key order all count.
  EXPECT_EQ(written, golden_text());
  const auto read = parse_manifest(written);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, golden_manifest());

  // An existing file is never replaced.
  const auto again = maintenance::write_manifest_file(path, Manifest{});
  // A second write to the same path fails with os error 17 (EEXIST) and leaves the first file's
  // bytes untouched.
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().starts_with("Falha de armazenamento: Já existe um arquivo ou pasta com esse nome (os error 17): ")) << again.error();
  EXPECT_EQ(read_file(path), written);

  // A default Manifest still writes the media lists, as empty arrays at the expected indentation.
  const auto absent = maintenance::manifest_text(Manifest{});
  EXPECT_NE(absent.find("\"directories\": [],\n    \"files\": []"), std::string::npos) << absent;
}

TEST(ManifestFile, AcceptsExactly32MiBAndRefusesOneByteMore) {
  ScratchFolder scratch;
  Manifest manifest = golden_manifest();
  // The padding is the limit minus the current size: for example, a 2,000-byte base under a
  // 33,554,432-byte limit gets 33,552,432 'x' characters. This works only because each 'x' in
  // app_version adds exactly one byte to the text.
  const std::size_t base = maintenance::manifest_text(manifest).size();
  manifest.app_version.append(maintenance::kManifestLimit - base, 'x');
  ASSERT_EQ(maintenance::manifest_text(manifest).size(), maintenance::kManifestLimit);
  ASSERT_TRUE(maintenance::write_manifest_file(scratch.path() / "exact.json", manifest));
  EXPECT_EQ(fs::file_size(scratch.path() / "exact.json"), maintenance::kManifestLimit);
  fs::remove(scratch.path() / "exact.json");

  // One byte over the limit is refused before any file is created.
  manifest.app_version += 'x';
  EXPECT_EQ(maintenance::write_manifest_file(scratch.path() / "over.json", manifest).error(),
            "Manifesto excede o limite suportado.");
  EXPECT_FALSE(fs::exists(scratch.path() / "over.json"));
}

// `text` with the first occurrence of `from` replaced by `to`.
std::string edited(std::string text, std::string_view from, std::string_view to) {
  // A needle that is not found fails the test loudly, so a refusal case can never pass on the
  // unedited, valid text.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(ManifestFile, ReaderRefusesAnythingButTheDeclaredShape) {
  const std::string good = golden_text();
  // Each entry breaks one rule: an unknown key at each nesting level, a non-integer number form, a
  // negative or overflowing integer, a null, missing or duplicated key, a number where a boolean
  // belongs, a leading byte-order mark, trailing bytes, invalid UTF-8, empty text, and an empty
  // array.
  const std::string refused[] = {
      edited(good, "\"format\":", "\"extra\": 1,\n  \"format\":"),
      edited(good, "\"path\": \"vezivud", "\"extra\": 1, \"path\": \"vezivud"),
      edited(good, "\"schema_version\":", "\"extra\": 1, \"schema_version\":"),
      edited(good, "\"present\":", "\"extra\": 1, \"present\":"),
      edited(good, "\"rows\": 1,", "\"rows\": 1, \"extra\": 1,"),
      edited(good, "\"bytes\": 0,", "\"bytes\": 0, \"extra\": 1,"),
      edited(good, "\"format_version\": 1,", "\"format_version\": 1.0,"),
      edited(good, "\"format_version\": 1,", "\"format_version\": 1e0,"),
      edited(good, "\"bytes\": 4096,", "\"bytes\": -1,"),
      edited(good, "\"schema_version\": 17,", "\"schema_version\": 2147483648,"),
      edited(good, "\"referenced_photos\": 18446744073709551615", "\"referenced_photos\": 18446744073709551616"),
      edited(good, "\"integrity\": \"ok\",", "\"integrity\": null,"),
      edited(good, "\"integrity\": \"ok\",", ""),
      edited(good, "\"integrity\": \"ok\",", "\"integrity\": \"ok\", \"integrity\": \"ok\","),
      edited(good, "\"isolated_restore_verified\": true", "\"isolated_restore_verified\": 1"),
      "\xEF\xBB\xBF" + good,
      good + "x",
      edited(good, "1.0.2", "1.0.\xFF"),
      "",
      "[]",
  };
  // The printed text is capped at 400 bytes so that a failure stays readable.
  for (const auto& text : refused) EXPECT_FALSE(parse_manifest(text)) << text.substr(0, 400);
  // Trailing whitespace is accepted, unlike the trailing "x" above.
  EXPECT_TRUE(parse_manifest(good + " \n\t\r\n"));
}

TEST(ManifestFile, ReaderTakesOtherOrdersRepeatedTablesAndTheArrayForm) {
  const Manifest expected = golden_manifest();
  // "format" is moved from the first key to the last: in the object form, key order does not
  // matter.
  const auto reordered = parse_manifest(edited(edited(golden_text(), "\"format\": \"velno-oficina-backup\",\n", ""),
                                               "\"isolated_restore_verified\": true",
                                               "\"isolated_restore_verified\":true,\"format\":\"velno-oficina-backup\""));
  ASSERT_TRUE(reordered) << reordered.error();
  EXPECT_EQ(*reordered, expected);

  // A different "empty" table placed before the golden one is overridden by it, because the later
  // duplicate wins.
  const auto repeated = parse_manifest(edited(golden_text(), "\"tables\": {",
                                              "\"tables\": {\"empty\": {\"columns\": [\"x\"], \"rows\": 5, "
                                              "\"sha256\": \"y\"},"));
  ASSERT_TRUE(repeated) << repeated.error();
  EXPECT_EQ(repeated->state.tables.at("empty"), expected.state.tables.at("empty"));  // the last one holds

  // The positional form lists the fields in declaration order, with nested records as arrays too;
  // the two forms can be mixed, since "empty" stays an object while app_maintenance is an array.
  const std::string array_form =
      R"(["velno-oficina-backup",1,"0b7c3f0e-8a4d-4c1e-9f2a-5d6e7f8a9b0c","2026-03-07T13:05:09.120+00:00","1.0.2",)"
      R"("3.46.0","com.velnodigital.vezivud","6f1e2d3c-4b5a-4978-8e7d-6c5b4a392817",)"
      R"(["vezivud.sqlite3",4096,"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],)"
      R"({"schema_version":17,"schema_sha256":"5d41402abc4b2a76b9719d911017c592aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
      R"("tables":{"app_maintenance":[["id","installation_id","restore_token"],1,)"
      R"("0000000000000000000000000000000000000000000000000000000000000001"],)"
      R"("empty":{"columns":[],"rows":0,"sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}}},)"
      R"([true,["sub"],[["a\tb\u001f/é.jpg",0,"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"]]],)"
      R"("ok",0,18446744073709551615,true])";
  const auto from_array = parse_manifest(array_form);
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, expected);
  // The array must have exactly the field count: one element fewer or one more is refused.
  EXPECT_FALSE(parse_manifest(edited(array_form, ",true]", "]")));
  EXPECT_FALSE(parse_manifest(edited(array_form, ",true]", ",true,true]")));
}

TEST(ManifestFile, RecordsAreEqualOnlyFieldForFieldInOrder) {
  // Equality compares every field exactly, including the digest's letter case.
  const FileEntry a{"a.jpg", 1, "ab"}, b{"b.jpg", 1, "ab"};
  EXPECT_NE(a, (FileEntry{"a.jpg", 1, "AB"}));
  // File order is part of equality, and so is the present flag: an absent tree is not equal to an
  // empty one.
  EXPECT_NE((MediaTree{true, {}, {a, b}}), (MediaTree{true, {}, {b, a}}));
  EXPECT_NE((MediaTree{true, {}, {}}), (MediaTree{false, {}, {}}));
}

TEST(ManifestFile, SummaryKeepsDeclarationOrderAndRefusesAPathThatIsNotText) {
  // The fields are directory, manifest digest and manifest; the output must keep that order.
  const auto summary = maintenance::summary_json({"/b/VELNO-Backup-1", "ff", golden_manifest()});
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->starts_with(
      R"({"directory":"/b/VELNO-Backup-1","manifest_sha256":"ff","manifest":{"format":"velno-oficina-backup","format_version":1,)"))
      << *summary;
  // A path byte that is not UTF-8 cannot become JSON text, so summary_json fails instead of
  // producing output.
  EXPECT_FALSE(maintenance::summary_json({"/b/\xFF", "ff", golden_manifest()}));
}

}  // namespace
}  // namespace velno::test
