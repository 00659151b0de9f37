// A fresh temporary folder for one test.
#include "support/scratch_folder.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace velno::test {

ScratchFolder::ScratchFolder() : ScratchFolder(std::filesystem::temp_directory_path()) {}

ScratchFolder::ScratchFolder(const std::filesystem::path& parent) {
  std::string pattern = (parent / "velno-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern becomes the created folder's
  // path; a failure throws instead.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Owner rights are restored first so the folder can still be removed after a test narrows them.
  // Errors are ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace velno::test
