// A file carried inside the executable (migration scripts, front-end files).
#pragma once

#include <span>
#include <string_view>

namespace velno {

struct EmbeddedFile {
  std::string_view name;
  std::string_view bytes;
};

namespace embedded {
// The 17 migration scripts, in order, named NNN_name.sql (generated at build time).
std::span<const EmbeddedFile> migrations();
}  // namespace embedded

}  // namespace velno
