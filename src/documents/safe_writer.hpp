// The one writer of the files the user saves (CSV reports, PDF documents): the target's folder
// is checked, then the bytes go through a flushed temporary file renamed over the target, and
// each stage's failure is answered with the document's own sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_replace.hpp"

namespace velno::documents {

inline constexpr std::string_view kInvalidFolder = "Pasta inválida.";

// What a document answers at each stage of the writer.
struct WriterSentences {
  std::string_view create;  // the temporary file cannot be created in the folder
  std::string_view write;   // writing or flushing it fails
  std::string_view commit;  // the final rename fails; the previous file is kept
};

// Writes `bytes` to `target`. A target without a folder part (a bare root, or a bare name)
// answers "Pasta inválida." and creates nothing. Otherwise the file appears at `target` only
// complete, with mode 0666 less the umask; on any failure no temporary file remains and an
// existing target is left exactly as it was. `rename` replaces the final rename in tests.
std::expected<void, std::string> write_user_file(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> bytes,
                                                 const WriterSentences& sentences,
                                                 const platform::RenameStep& rename = {});

// True when `path` ends in "." + `extension`, compared without regard to ASCII case.
bool has_extension(const std::filesystem::path& path, std::string_view extension);

}  // namespace velno::documents
