// velno_photo_pipeline IN PHOTO THUMBNAIL: the photo transformation as its own process, so the
// photo benchmark measures it exactly as it measures vipsthumbnail and ImageMagick.
#include <cstdio>
#include <fstream>
#include <vector>

#include "inspections/photo_image.hpp"

namespace {

bool write_file(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IN PHOTO THUMBNAIL\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto processed = velno::inspections::process_photo_bytes(bytes);
  if (!processed) {
    std::fprintf(stderr, "%s\n", processed.error().c_str());
    return 1;
  }
  return write_file(argv[2], processed->photo_jpeg) && write_file(argv[3], processed->thumbnail_jpeg) ? 0 : 1;
}
