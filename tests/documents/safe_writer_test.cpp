// The shared writer of user files on a real folder: a new file, a replaced one, and each stage
// failing (create, write, rename) with its sentence, no temporary file left and the previous
// file intact.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents/pdf_file.hpp"
#include "documents/safe_writer.hpp"
#include "support/scratch_folder.hpp"

namespace velno::documents {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_for(std::string_view text) { return {text.begin(), text.end()}; }

// Reads the whole file as binary. A missing file yields "".
std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The names in `folder`, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each stage (create, write, commit) its own word. The kPdfWriterSentences tests show the
// full sentences that result.
constexpr WriterSentences kSentences{.create = "criar", .write = "gravar", .commit = "confirmar"};

// The resulting modes follow 0666 with the umask bits cleared, for example 022 gives 0644. The
// umask is process-wide, so it is restored right after each write.
TEST(SafeWriter, WritesANewFileWhoseModeFollowsTheUmask) {
  test::ScratchFolder scratch;
  for (const auto& [mask, mode] : {std::pair{mode_t{022}, 0644u}, std::pair{mode_t{027}, 0640u}, std::pair{mode_t{077}, 0600u}}) {
    const fs::path target = scratch.path() / ("documento-" + std::to_string(mode) + ".pdf");
    const mode_t previous = ::umask(mask);
    const auto written = write_user_file(target, bytes_for("conteúdo"), kSentences);
    ::umask(previous);
    ASSERT_TRUE(written) << written.error();
    // Only the permission bits are compared, which leaves out the file-type bits.
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode) << "umask " << mask;
    EXPECT_EQ(content(target), "conteúdo");
  }
  // Exactly the three targets remain in the folder.
  EXPECT_EQ(names_in(scratch.path()).size(), 3u);  // no temporary file left behind
}

TEST(SafeWriter, ReplacesAnExistingFileWhole) {
  test::ScratchFolder scratch;
  const fs::path target = scratch.path() / "OS-000012.pdf";
  // The old content (5000 bytes) is longer than the new content, so "curto" alone proves the file
  // was replaced and no tail was left over.
  std::ofstream(target) << std::string(5000, 'a');
  ASSERT_TRUE(write_user_file(target, bytes_for("curto"), kSentences));
  EXPECT_EQ(content(target), "curto");
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"OS-000012.pdf"});
}

TEST(SafeWriter, AFailedRenameKeepsTheOldFileAndLeavesNoTemporaryFile) {
  test::ScratchFolder scratch;
  const fs::path target = scratch.path() / "Vistoria-000007.pdf";
  std::ofstream(target) << "anterior";
  std::string renamed_from;
  // Stands in for the commit rename. It records the temporary path and fails with -1 and errno
  // EIO, as a rename would.
  const auto failing_rename = [&](const char* from, const char*) {
    renamed_from = from;
    EXPECT_EQ(content(from), "novo");  // the whole new content was there, flushed
    errno = EIO;
    return -1;
  };
  const auto written = write_user_file(target, bytes_for("novo"), kPdfWriterSentences, failing_rename);
  EXPECT_EQ(written.error(), "Falha ao confirmar PDF. O arquivo anterior foi preservado.");
  EXPECT_EQ(content(target), "anterior");
  // The temporary file was deleted after the rename failed, and the old file was left untouched.
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"Vistoria-000007.pdf"});
  // ".tmp" and six letters or digits, in the target's folder.
  const std::string name = fs::path(renamed_from).filename().string();
  EXPECT_EQ(fs::path(renamed_from).parent_path(), scratch.path());
  // The name is ".tmp" plus 6 characters, 10 in total.
  ASSERT_EQ(name.size(), 10u);
  EXPECT_TRUE(name.starts_with(".tmp"));
  EXPECT_TRUE(std::all_of(name.begin() + 4, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
}

TEST(SafeWriter, AFailedWriteRemovesTheTemporaryFileAndKeepsTheOldOne) {
  test::ScratchFolder scratch;
  const fs::path target = scratch.path() / "relatorio.pdf";
  std::ofstream(target) << "anterior";
  // A file-size limit makes the write fail part-way (EFBIG instead of the signal).
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  // The old limit is saved and then restored before any EXPECT, so the process is never left
  // limited.
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // This content is 25 bytes against a 4-byte limit.
  const auto written = write_user_file(target, bytes_for("bem mais que quatro bytes"), kPdfWriterSentences);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(written.error(), "Falha ao gravar PDF.");
  EXPECT_EQ(content(target), "anterior");
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"relatorio.pdf"});
}

TEST(SafeWriter, RefusesAFolderItCannotUse) {
  test::ScratchFolder scratch;
  // A missing parent gives the create-stage sentence. "/" and a bare name without a folder are
  // both refused as "Pasta inválida.".
  EXPECT_EQ(write_user_file(scratch.path() / "nao-existe" / "a.pdf", bytes_for("x"), kPdfWriterSentences).error(),
            "Não foi possível criar o PDF na pasta escolhida.");
  EXPECT_EQ(write_user_file("/", bytes_for("x"), kSentences).error(), "Pasta inválida.");
  EXPECT_EQ(write_user_file("sem-pasta.pdf", bytes_for("x"), kSentences).error(), "Pasta inválida.");
  // Nothing may be created in the working directory.
  EXPECT_FALSE(fs::exists("sem-pasta.pdf"));
  EXPECT_TRUE(names_in(scratch.path()).empty());
}

// Only the final extension counts, compared without regard to ASCII case. A name that is only a
// dot and an extension counts as having no extension.
TEST(SafeWriter, ExtensionsCompareWithoutRegardToAsciiCase) {
  EXPECT_TRUE(has_extension("/a/b.pdf", "pdf"));
  EXPECT_TRUE(has_extension("/a/b.PDF", "pdf"));
  EXPECT_TRUE(has_extension("/a/b.Pdf", "pdf"));
  EXPECT_FALSE(has_extension("/a/b.pdf.txt", "pdf"));
  EXPECT_FALSE(has_extension("/a/b", "pdf"));
  EXPECT_FALSE(has_extension("/a/.pdf", "pdf"));  // a hidden name, not an extension
  EXPECT_FALSE(has_extension("/a/b.pdfx", "pdf"));
}

}  // namespace
}  // namespace velno::documents
