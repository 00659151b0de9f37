// Exclusive creation of a new file: never over an existing file or link, and complete when it
// answers success.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_replace.hpp"
#include "support/scratch_folder.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;

std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CreateNewFile, WritesANewFileAndNeverOpensAnExistingName) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> bytes{'n', 'o', 'v', 'o'};
  const fs::path target = folder.path() / "a.jpg";
  ASSERT_TRUE(platform::create_new_file(target, bytes, 0600));
  EXPECT_EQ(content(target), "novo");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // An existing file, a link to a file elsewhere and a dangling link are all left as they were.
  const fs::path elsewhere = folder.path() / "elsewhere.txt";
  std::ofstream(elsewhere) << "old";
  fs::create_symlink(elsewhere, folder.path() / "link.jpg");
  fs::create_symlink(folder.path() / "missing.txt", folder.path() / "dangling.jpg");
  for (const char* name : {"a.jpg", "link.jpg", "dangling.jpg"}) {
    EXPECT_EQ(platform::create_new_file(folder.path() / name, {}), std::unexpected(platform::ReplaceStage::create))
        << name;
  }
  EXPECT_EQ(content(target), "novo");
  EXPECT_EQ(content(elsewhere), "old");
  EXPECT_FALSE(fs::exists(folder.path() / "missing.txt"));
  EXPECT_EQ(platform::create_new_file(folder.path() / "no-such-folder" / "b.jpg", bytes),
            std::unexpected(platform::ReplaceStage::create));
}

}  // namespace
}  // namespace velno::test
