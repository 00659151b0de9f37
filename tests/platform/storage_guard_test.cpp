// The storage guard's pattern checks and its judgement of real folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/storage_guard.hpp"
#include "support/scratch_folder.hpp"

namespace velno::platform {
namespace {

// Tests the storage guard in two ways: first on path strings and filesystem magic numbers alone,
// then on real folders made inside a scratch folder. reject_virtualized_storage takes a path and
// the user's home and refuses sandboxed or redirected locations, written with either slash style
// and in any letter case. classify_filesystem turns a magic number into a kind, which
// reject_remote_storage then judges. check_storage_folder climbs to the nearest existing folder,
// resolves links and applies the same patterns, while check_storage_identity reports a folder it
// cannot open using the system's own text.
TEST(StorageGuard, PathPatternsOfRedirectedStorage) {
  struct Case {
    const char* path;
    bool refused;
  };
  // The home given below is fixed, so snap and .var/app folders are refused only directly under
  // that home or at the system snap roots; the same names under another home or deeper in a tree
  // are accepted. Packages folders are refused only under LocalCache or LocalState, not Settings.
  const Case cases[] = {
      {R"(\Device\HarddiskVolume3\Users\ana\AppData\Local\Packages\Velno_x\LocalCache\Local\com.velnodigital.vezivud)", true},
      {R"(\Device\HarddiskVolume3\Users\ana\AppData\Local\Packages\Velno_x\LocalState\data)", true},
      {R"(\Device\HarddiskVolume3\Users\ana\AppData\Local\Packages\Velno_x\Settings)", false},
      {R"(\Device\HarddiskVolume3\Users\ana\AppData\Local\VirtualStore\Program Files\x)", true},
      {R"(\Device\HarddiskVolume3\Users\ana\AppData\Local\com.velnodigital.vezivud)", false},
      {"/device/harddiskvolume3/users/ana/appdata/local/packages/v/localcache/local", true},
      {R"(\DEVICE\HARDDISKVOLUME3\USERS\ANA\APPDATA\LOCAL\VIRTUALSTORE\X)", true},
      {"/home/ana/.var/app/com.velnodigital.Vezivud/data/com.velnodigital.vezivud", true},
      {"/home/ana/snap/velno/12/.local/share/com.velnodigital.vezivud", true},
      {"/var/snap/velno/common/data", true},
      {"/snap/velno/12/data", true},
      {"/home/ana/.local/share/com.velnodigital.vezivud", false},
      {"/home/ana/snapshots/.local/share", false},
      {"/home/ana/Packages/dados", false},
      // A folder that happens to be named like a sandbox's, somewhere else, is an ordinary one.
      {"/home/ana/backups/snap/velno/data", false},
      {"/mnt/dados/snap/oficina", false},
      {"/home/bia/snap/velno/data", false},
      {"/home/ana/projetos/.var/app/x", false},
      {"/home/ana/snap", false},
  };
  for (const auto& c : cases) {
    const auto result = reject_virtualized_storage(c.path, "/home/ana");
    // has_value() means the path was accepted, so a refused case must come back as an error; the
    // path is streamed so a failing row names itself.
    EXPECT_EQ(!result.has_value(), c.refused) << c.path;
    if (!result) {
      // Only the fixed opening and closing of the message are checked; whatever lies between them
      // is not.
      EXPECT_TRUE(result.error().starts_with("Armazenamento virtualizado detectado. Abra a instalação pelo lançador do aplicativo"));
      EXPECT_TRUE(result.error().ends_with(". Nenhum banco foi aberto."));
    }
  }
}

TEST(StorageGuard, NetworkAndFuseFileSystemsAreRemote) {
  struct Case {
    unsigned long magic;
    FilesystemKind kind;
  };
  // Each row pairs a magic number with the kind classify_filesystem must return; a failure prints
  // the number in hex.
  const Case cases[] = {
      {0x6969, FilesystemKind::remote},      {0xff534d42, FilesystemKind::remote},
      {0xfe534d42, FilesystemKind::remote},  {0x517b, FilesystemKind::remote},
      {0x65735546, FilesystemKind::remote},  {0x01021997, FilesystemKind::remote},
      {0xef53, FilesystemKind::local},       {0x9123683e, FilesystemKind::local},  // ext4, btrfs
      {0x01021994, FilesystemKind::local},   {0x58465342, FilesystemKind::local},  // tmpfs, xfs
  };
  for (const auto& c : cases) EXPECT_EQ(classify_filesystem(c.magic), c.kind) << std::hex << c.magic;
  // reject_remote_storage gives an error for remote and a value for local, so the message is read
  // only after asserting that it is an error.
  const auto refused = reject_remote_storage(FilesystemKind::remote);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().ends_with("Nenhum banco foi aberto."));
  EXPECT_TRUE(reject_remote_storage(FilesystemKind::local).has_value());
}

TEST(StorageGuard, JudgesTheNearestExistingFolderWithLinksResolved) {
  test::ScratchFolder scratch;
  // canonical resolves any links in the scratch path, so the expected folder matches what
  // check_storage_folder reports after its own resolution.
  const auto real = std::filesystem::canonical(scratch.path());
  // The three missing levels are climbed past up to the scratch folder, which is judged and
  // returned; the scratch folder also serves as the home.
  auto judged = check_storage_folder(scratch.path() / "not" / "yet" / "there", real.string());
  ASSERT_TRUE(judged.has_value()) << judged.error();
  EXPECT_EQ(*judged, real.string());
  // Judging a data path must not create the folders that are missing from it.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "not"));

  // A link that looks harmless but leads into a sandbox's private data (under the user's home,
  // here the scratch folder) is judged by its target.
  std::filesystem::create_directories(scratch.path() / ".var" / "app" / "x");
  // The link's own name matches no pattern; only its target, under home/.var/app, does, so a
  // refusal proves the link was followed.
  std::filesystem::create_directory_symlink(scratch.path() / ".var" / "app" / "x", scratch.path() / "innocent");
  judged = check_storage_folder(scratch.path() / "innocent" / "com.velnodigital.vezivud", real.string());
  ASSERT_FALSE(judged.has_value());
  EXPECT_TRUE(judged.error().starts_with("Armazenamento virtualizado detectado."));
}

TEST(StorageGuard, AFolderThatCannotBeOpenedIsNamedWithTheSystemsText) {
  // The path goes through a descriptor number the process is not expected to have open, so the
  // open fails and the message must start with the fixed prefix before the system's text.
  const auto identity = check_storage_identity("/proc/self/fd/999999/none");
  ASSERT_FALSE(identity.has_value());
  EXPECT_TRUE(identity.error().starts_with("Não foi possível conferir o armazenamento: ")) << identity.error();
}

// A data path that is a file (or lies beneath one) is told in Portuguese, as every other
// failed system call is, not in the system's English.
TEST(StorageGuard, ADataPathThatIsAFileIsToldInPortuguese) {
  test::ScratchFolder scratch;
  const auto file = scratch.path() / "vezivud";
  { std::ofstream(file) << "x"; }
  const std::string expected =
      "Não foi possível conferir o armazenamento: Uma parte do caminho não é uma pasta (os error 20)";
  // Both the file itself and a path beneath it must give the same translated message, with the
  // error number kept in parentheses.
  for (const auto& data_path : {file, file / "com.velnodigital.vezivud"}) {
    const auto judged = check_storage_folder(data_path, scratch.path().string());
    ASSERT_FALSE(judged.has_value()) << data_path;
    EXPECT_EQ(judged.error(), expected) << data_path;
  }
}

}  // namespace
}  // namespace velno::platform
