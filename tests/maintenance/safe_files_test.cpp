// The safe file primitives on a real file system: relative-path rules, containment, links as
// leaf and as ancestor, non-regular files (a FIFO must not hang) and hashing at block edges.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "maintenance/safe_files.hpp"
#include "maintenance/sha256.hpp"
#include "support/scratch_folder.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using maintenance::path_is_within;
using maintenance::safe_relative_path;

// Exercises the maintenance path and file checks against a real scratch folder. safe_relative_path
// either accepts a backup-relative name unchanged or refuses it with one of three sentences.
// path_is_within compares whole path components. reject_links, require_regular_file and
// hash_file_sha256 run against real links, a FIFO, a folder, a socket and files sized around 65536
// bytes. The three constants are the exact refusal texts, so the table test compares them by
// equality, not by prefix.
constexpr auto kInvalidRelativePath = "Caminho relativo inválido no backup.";
constexpr auto kOutside = "Caminho fora do conjunto de backup.";
constexpr auto kUnsafe = "Nome de arquivo inseguro no backup.";

// Binary mode keeps embedded zero bytes intact. The temporary stream is flushed and closed at the
// end of the statement, so the file is complete before the next line reads it.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Accepted names must come back byte for byte, so nothing is normalised: "a//b" and "a/b/" survive
// as written. Names that only resemble devices, such as "CON1", "COM10.txt" and "console", pass.
// "con.jpg", "Aux", "com0" and "PRN.x.y" are refused whatever their case or extension.
TEST(SafeRelativePath, RefusesWhatCouldLeaveTheSetOrNameADevice) {
  const struct {
    std::string text;
    const char* sentence;  // null: accepted unchanged
  } cases[] = {
      {"a.jpg", nullptr},
      {"fotos/a.jpg", nullptr},
      {"a//b", nullptr},
      {"a/b/", nullptr},
      {"CON1", nullptr},
      {"COM10.txt", nullptr},
      {"console", nullptr},
      {"a<b>|?*\"", nullptr},
      {"", kInvalidRelativePath},
      {"a\\b", kInvalidRelativePath},
      {"c:x", kInvalidRelativePath},
      {std::string("a\0b", 3), kInvalidRelativePath},
      {"/etc", kOutside},
      {"//n", kOutside},
      {".", kOutside},
      {"./x", kOutside},
      {"a/../b", kOutside},
      {"..", kOutside},
      {"a/./b", kUnsafe},
      {"a/b.", kUnsafe},
      {"a /b", kUnsafe},
      {"con.jpg", kUnsafe},
      {"Aux", kUnsafe},
      {"dir/lpt1.txt", kUnsafe},
      {"com0", kUnsafe},
      {"nul", kUnsafe},
      {"PRN.x.y", kUnsafe},
  };
  for (const auto& c : cases) {
    const auto result = safe_relative_path(c.text);
    // ASSERT stops at a wrong acceptance, so error() is read only from a refusal.
    if (c.sentence) {
      ASSERT_FALSE(result) << c.text;
      EXPECT_EQ(result.error(), c.sentence) << c.text;
    } else {
      // The text after << is evaluated only when the assertion fails, so error() is read only from
      // a refusal.
      ASSERT_TRUE(result) << c.text << ": " << result.error();
      EXPECT_EQ(*result, c.text);
    }
  }
}

// A shared string prefix is not enough: "/m/Dados2" is outside "/m/Dados". A trailing slash on the
// base is ignored, the root contains every absolute path, and a component that differs only in
// case counts as different.
TEST(PathIsWithin, ComparesWholeComponentsByteForByte) {
  EXPECT_TRUE(path_is_within("/m/Dados/x", "/m/Dados"));
  EXPECT_TRUE(path_is_within("/m/Dados", "/m/Dados"));
  EXPECT_TRUE(path_is_within("/m/Dados", "/m/Dados/"));
  EXPECT_TRUE(path_is_within("/m/Dados", "/"));
  EXPECT_FALSE(path_is_within("/m/Dados2", "/m/Dados"));
  EXPECT_FALSE(path_is_within("/m", "/m/Dados"));
  EXPECT_FALSE(path_is_within("/m/dados/x", "/m/Dados"));  // case-sensitive file system
}

// Each test gets its own ScratchFolder, so short names like "f" or "fifo" never collide between
// tests; at() joins a name under that folder.
class SafeFiles : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  fs::path at(const std::string& name) const { return scratch.path() / name; }
};

// "alias" is a directory link, so a regular file reached through it is refused, as is a link that
// is itself the leaf. hash_file_sha256 applies the same refusal before reading.
TEST_F(SafeFiles, RefusesALinkAsLeafAndAsAncestor) {
  fs::create_directories(at("real/inner"));
  write_file(at("real/inner/f"), "x");
  fs::create_directory_symlink(at("real"), at("alias"));
  fs::create_symlink(at("real/inner/f"), at("real/link-to-f"));

  EXPECT_TRUE(maintenance::reject_links(at("real/inner/f")));
  EXPECT_EQ(maintenance::reject_links(at("alias/inner/f")).error(), maintenance::kLinksRefused);
  EXPECT_EQ(maintenance::reject_links(at("real/link-to-f")).error(), maintenance::kLinksRefused);
  EXPECT_EQ(maintenance::hash_file_sha256(at("alias/inner/f")).error(), maintenance::kLinksRefused);
  // A missing path is a storage failure, not a link refusal. Only the prefix is compared because
  // the message goes on past it.
  const auto missing = maintenance::reject_links(at("nothing"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Falha de armazenamento: Arquivo ou pasta não encontrado (os error 2): "))
      << missing.error();
}

TEST_F(SafeFiles, RefusesWhatIsNotARegularFileWithoutBlocking) {
  fs::create_directory(at("folder"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  // A FIFO without a writer would block an ordinary open for ever; the test would time out.
  EXPECT_EQ(maintenance::require_regular_file(at("fifo"), "fifo").error(), maintenance::kNotRegularFile);
  EXPECT_EQ(maintenance::require_regular_file(at("folder"), "folder").error(), maintenance::kNotRegularFile);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = at("sock").string();
  // sun_path has a fixed size and needs a terminating zero, which the zero-initialised address
  // supplies. The socket check is skipped when the scratch path does not fit.
  if (socket_path.size() < sizeof address.sun_path) {
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(maintenance::hash_file_sha256(at("sock")).error(), maintenance::kNotRegularFile);
  }
  ::close(sock);
  EXPECT_TRUE(maintenance::require_regular_file(at("missing"), "missing")
                  .error()
                  .starts_with("Falha de armazenamento: Arquivo ou pasta não encontrado (os error 2): "));
}

// Sizes sit at 0, just below, at and just above 65536, and at three blocks plus 7, so a block
// reader that drops or repeats a partial block changes the digest. The pattern repeats every 251
// bytes, which does not divide 65536, so no two blocks are identical.
TEST_F(SafeFiles, HashesEveryByteAcrossBlockEdges) {
  for (std::size_t size : {0, 65535, 65536, 65537, 3 * 65536 + 7}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    write_file(at("f"), bytes);
    // The second argument is the name stored in the entry; it is returned as given and need not
    // match the file on disk.
    const auto entry = maintenance::require_regular_file(at("f"), "sub/f");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->path, "sub/f");
    EXPECT_EQ(entry->bytes, size);
    EXPECT_EQ(entry->sha256, maintenance::sha256_hex(bytes)) << size;
  }
  // Pins sha256_hex to the standard digest of zero bytes, so the loop's comparisons do not rest
  // only on sha256_hex agreeing with itself.
  EXPECT_EQ(maintenance::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace velno::test
