// Photo folders as trees on a real file system: absent, empty and wrong roots, sorted lists,
// the depth limit at its edge, unrepresentable names, the copy check and the photo references.
#include <gtest/gtest.h>

#include "maintenance/installation_fixture.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sha256.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using maintenance::FileEntry;
using maintenance::MediaTree;
using maintenance::scan_media_tree;
using maintenance::verify_media_copy;

class MediaTrees : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  fs::path root() const { return scratch.path() / "media"; }
  // An empty string means the scan succeeded, which lets the tests compare refusal messages
  // directly.
  std::string refusal(const fs::path& folder) {
    const auto tree = scan_media_tree(folder);
    return tree ? "" : tree.error();
  }
};

TEST_F(MediaTrees, ReadsAbsentEmptyAndWrongRoots) {
  // A missing root is not an error but a default tree with present false, while an existing empty
  // folder gives present true.
  EXPECT_EQ(*scan_media_tree(root()), MediaTree{});
  fs::create_directory(root());
  EXPECT_EQ(*scan_media_tree(root()), (MediaTree{true, {}, {}}));
  write_bytes(scratch.path() / "file", "x");
  EXPECT_EQ(refusal(scratch.path() / "file"), "Pasta de fotografias inválida.");
  fs::create_directory_symlink(root(), scratch.path() / "alias");
  // A symlinked root and a symlink inside the tree are both refused with the same message.
  EXPECT_EQ(refusal(scratch.path() / "alias"), maintenance::kLinksRefused);
  fs::create_symlink(scratch.path() / "file", root() / "link.jpg");
  EXPECT_EQ(refusal(root()), maintenance::kLinksRefused);
}

TEST_F(MediaTrees, ListsFoldersAndFilesSortedByBytes) {
  fs::create_directories(root() / "b/z");
  fs::create_directories(root() / "a");
  write_bytes(root() / "b/z/2.jpg", "22");
  write_bytes(root() / "B.jpg", "");
  write_bytes(root() / "a.jpg", "1");
  const auto tree = scan_media_tree(root());
  ASSERT_TRUE(tree) << tree.error();
  // Directories are listed by their full relative path with '/', each parent before its children.
  // "B.jpg" comes before "a.jpg" because 'B' (0x42) sorts below 'a' (0x61) in plain byte order.
  EXPECT_EQ(tree->directories, (std::vector<std::string>{"a", "b", "b/z"}));
  EXPECT_EQ(tree->files, (std::vector<FileEntry>{{"B.jpg", 0, maintenance::sha256_hex("")},
                                                 {"a.jpg", 1, maintenance::sha256_hex("1")},
                                                 {"b/z/2.jpg", 2, maintenance::sha256_hex("22")}}));
}

TEST_F(MediaTrees, WalksSixtyFourLevelsAndRefusesTheSixtyFifth) {
  fs::path deepest = root();
  // Sixty-four nested "d" folders give exactly 64 directory entries; one more level turns the
  // whole scan into kMediaTooDeep.
  for (int level = 0; level < 64; ++level) deepest /= "d";
  fs::create_directories(deepest);
  const auto tree = scan_media_tree(root());
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(tree->directories.size(), 64u);
  fs::create_directory(deepest / "d");
  EXPECT_EQ(refusal(root()), maintenance::kMediaTooDeep);
}

TEST_F(MediaTrees, RefusesNamesThatAreNotTextOrNotSafe) {
  fs::create_directory(root());
  // Byte 0xFF makes the name invalid UTF-8. The file is removed afterwards so that the backslash
  // case is the only fault left for the next scan.
  write_bytes(root() / "bad\xFF.jpg", "x");
  EXPECT_EQ(refusal(root()), "Nome de mídia não representável.");
  fs::remove(root() / "bad\xFF.jpg");
  write_bytes(root() / "a\\b.jpg", "x");
  EXPECT_EQ(refusal(root()), "Caminho relativo inválido no backup.");
}

TEST_F(MediaTrees, CopyIsProvedAgainstTheTreeTakenBefore) {
  fs::create_directories(root() / "sub");
  write_bytes(root() / "a.jpg", "aaa");
  write_bytes(root() / "sub/b.jpg", "bbb");
  // The tree is taken once, before any copy; every verify below is checked against it, not against
  // a fresh scan.
  const MediaTree tree = *scan_media_tree(root());

  ASSERT_TRUE(verify_media_copy(root(), scratch.path() / "copy", tree));
  EXPECT_EQ(*scan_media_tree(scratch.path() / "copy"), tree);

  // A scratch copy (no flushes) proves itself the same way.
  ASSERT_TRUE(verify_media_copy(root(), scratch.path() / "scratch", tree, maintenance::Durability::scratch));
  EXPECT_EQ(*scan_media_tree(scratch.path() / "scratch"), tree);

  // An absent tree copies nothing and leaves no folder behind.
  EXPECT_TRUE(verify_media_copy(root(), scratch.path() / "none", MediaTree{}));
  EXPECT_FALSE(fs::exists(scratch.path() / "none"));

  // An existing target is refused with os error 17 rather than merged into.
  const auto existing = verify_media_copy(root(), scratch.path() / "copy", tree);
  EXPECT_TRUE(existing.error().starts_with("Falha de armazenamento: Já existe um arquivo ou pasta com esse nome (os error 17): ")) << existing.error();

  MediaTree unsorted = tree;
  // Swapping two expected entries makes the list differ from the copy's scan, which shows that
  // order is part of the check.
  std::swap(unsorted.files[0], unsorted.files[1]);
  EXPECT_EQ(verify_media_copy(root(), scratch.path() / "unsorted", unsorted).error(), maintenance::kCopyDiffers);

  // "BBB" has the same size as "bbb", so only the content digest can reveal the change.
  write_bytes(root() / "sub/b.jpg", "BBB");
  EXPECT_EQ(verify_media_copy(root(), scratch.path() / "changed", tree).error(), maintenance::kPhotoChanged);
  fs::remove(root() / "sub/b.jpg");
  // A source file that disappeared surfaces as a storage failure.
  EXPECT_TRUE(verify_media_copy(root(), scratch.path() / "vanished", tree).error().starts_with("Falha de armazenamento: "));
}

TEST(ReferencedPhotos, EveryRowNeedsItsPhotoAndThumbnailInTheRoot) {
  Installation installation;
  {
    auto held = installation.guard();
    // With no photo rows, an empty tree passes with a count of zero.
    EXPECT_EQ(*maintenance::verify_referenced_photos(held.connection(), MediaTree{}), 0u);
  }
  installation.add_photo(kPhotoA);
  installation.add_photo(kPhotoB);
  auto held = installation.guard();
  const auto tree = *scan_media_tree(installation.media());
  // Each row counts once, so two photos give 2, whatever number of files they own.
  EXPECT_EQ(*maintenance::verify_referenced_photos(held.connection(), tree), 2u);

  MediaTree without_thumbnail = tree;
  // Without the thumbnails, the photo files alone are not enough.
  std::erase_if(without_thumbnail.files, [](const FileEntry& f) { return f.path.ends_with(".thumb.jpg"); });
  EXPECT_EQ(maintenance::verify_referenced_photos(held.connection(), without_thumbnail).error(),
            maintenance::kPhotoMissing);

  // A row marked removed is still checked: pointing its file_name at a file that does not exist
  // still gives kPhotoMissing.
  exec_sql(held.connection(), std::string("UPDATE inspection_photos SET removed_at='2026-03-03T00:00:00.000Z', "
                                          "file_name='other.jpg' WHERE id='") + kPhotoA + "'");
  EXPECT_EQ(maintenance::verify_referenced_photos(held.connection(), tree).error(), maintenance::kPhotoMissing);
}

}  // namespace
}  // namespace velno::test
