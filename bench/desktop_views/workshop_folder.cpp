// Makes a data folder holding a generated workshop at a given scale, for the desktop test that
// opens every view of the real window on it:
//
//   velno-workshop-folder FOLDER SCALE
//
// writes FOLDER/vezivud.sqlite3 and FOLDER/inspection-media (SCALE 1 is the ten-year workshop;
// the test uses a few thousandths). Exits 1 with the reason when the folder cannot be made.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "workshop/generator.hpp"

int main(int argc, char** argv) {
  double factor = 0;
  if (argc != 3 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), factor).ec != std::errc{} ||
      !(factor > 0 && factor <= 1)) {
    std::fprintf(stderr, "usage: %s FOLDER SCALE (0 < SCALE <= 1)\n", argv[0]);
    return 1;
  }
  velno::workshop::prepare_generating_process(factor);
  const auto generated = velno::workshop::generate_workshop(argv[1], {.factor = factor});
  if (!generated) {
    std::fprintf(stderr, "%s\n", generated.error().c_str());
    return 1;
  }
  std::printf("workshop at scale %g generated in %.1f s\n", factor, generated->seconds);
  return 0;
}
