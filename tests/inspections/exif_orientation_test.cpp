// The EXIF orientation is found in each container and a damaged block never gets in the way.
#include "inspections/exif_orientation.hpp"

#include <gtest/gtest.h>

#include "support/photo_fixtures.hpp"

namespace velno::inspections {
namespace {

using test::Bytes;

// Casts the result to int so that failures print plain numbers comparable with 1 to 8.
int orientation_of(PhotoFormat format, const Bytes& file) {
  return static_cast<int>(read_exif_orientation(format, file));
}

struct Files {
  Bytes jpeg, png, webp;
};

// Built once and shared by all tests: the 6×4 test image encoded in each container with the strip
// option. The upright test below shows these files carry no orientation.
const Files& plain_files() {
  static const Files files = [] {
    const test::TestImage image(6, 4, 3);
    return Files{test::encode_image(image, ".jpg[strip]"), test::encode_image(image, ".png[strip]"),
                 test::encode_image(image, ".webp[lossless,strip]")};
  }();
  return files;
}

// Embeds the block in the plain file of the chosen container and reads it back. WebP is given the
// image's 6×4 size, matching `plain_files`.
int in_each_container(const Bytes& exif, PhotoFormat format) {
  const Files& files = plain_files();
  switch (format) {
    case PhotoFormat::jpeg: return orientation_of(format, test::jpeg_with_exif(files.jpeg, exif));
    case PhotoFormat::png: return orientation_of(format, test::png_with_exif(files.png, exif));
    case PhotoFormat::webp: return orientation_of(format, test::webp_with_exif(files.webp, exif, 6, 4));
  }
  // An unlisted format yields 0, which matches no expected orientation.
  return 0;
}

constexpr PhotoFormat kFormats[] = {PhotoFormat::jpeg, PhotoFormat::png, PhotoFormat::webp};

// 3 containers × 8 values × 2 byte orders gives 48 reads, each expected to return the stored
// value.
TEST(ExifOrientation, EveryValueInEveryContainerAndByteOrder) {
  for (const PhotoFormat format : kFormats) {
    for (std::uint16_t value = 1; value <= 8; ++value) {
      for (const bool big_endian : {false, true}) {
        EXPECT_EQ(in_each_container(test::exif_with_orientation(value, big_endian), format), value)
            << static_cast<int>(format) << " " << value << " " << big_endian;
      }
    }
  }
}

TEST(ExifOrientation, FilesWithoutAnOrientationAreUpright) {
  const Files& files = plain_files();
  EXPECT_EQ(orientation_of(PhotoFormat::jpeg, files.jpeg), 1);
  EXPECT_EQ(orientation_of(PhotoFormat::png, files.png), 1);
  EXPECT_EQ(orientation_of(PhotoFormat::webp, files.webp), 1);
}

// PNG and WebP also accept a block that starts with the "Exif" header followed by two zero bytes,
// the form JPEG's APP1 segment uses. Orientation 6 is then found in both.
TEST(ExifOrientation, PngAndWebpBlocksWithTheJpegHeaderAreRead) {
  Bytes exif{'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = test::exif_with_orientation(6, true);
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  EXPECT_EQ(in_each_container(exif, PhotoFormat::png), 6);
  EXPECT_EQ(in_each_container(exif, PhotoFormat::webp), 6);
}

TEST(ExifOrientation, DamagedBlocksLeaveThePhotoUpright) {
  const Bytes good = test::exif_with_orientation(6, false);
  // Copies the good block and overwrites `replacement` at `offset`. Each entry below damages one
  // field this way.
  const auto changed = [&](std::size_t offset, std::vector<std::uint8_t> replacement) {
    Bytes exif = good;
    std::copy(replacement.begin(), replacement.end(), exif.begin() + static_cast<std::ptrdiff_t>(offset));
    return exif;
  };
  const Bytes damaged[] = {
      Bytes{},                                      // empty
      Bytes(good.begin(), good.begin() + 7),        // shorter than the header
      Bytes(good.begin(), good.begin() + 30),       // breaks off inside the orientation entry
      changed(0, {'I', 'M'}),                       // unknown byte order
      changed(2, {43, 0}),                          // not 42
      changed(4, {0xFF, 0xFF, 0xFF, 0x7F}),         // directory far beyond the block
      changed(4, {4, 0, 0, 0}),                     // directory inside the header
      changed(8, {0xFF, 0xFF}),                     // more entries than the block holds
      changed(24, {4, 0}),                          // orientation stored as LONG
      changed(26, {2, 0, 0, 0}),                    // two values
      changed(30, {0, 0}),                          // value 0
      changed(30, {9, 0}),                          // value 9
      Bytes{'g', 'a', 'r', 'b', 'a', 'g', 'e', '!', '!', '!'},
  };
  // 13 damaged blocks × 3 containers; every read must fall back to 1.
  for (const PhotoFormat format : kFormats) {
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
      EXPECT_EQ(in_each_container(damaged[i], format), 1) << static_cast<int>(format) << " case " << i;
    }
  }
}

TEST(ExifOrientation, BrokenContainersLeaveThePhotoUpright) {
  const Bytes exif = test::exif_with_orientation(6, false);
  Bytes jpeg = test::jpeg_with_exif(plain_files().jpeg, exif);
  jpeg[4] = 0xFF;  // APP1 length beyond the file
  jpeg[5] = 0xFF;
  Bytes png = test::png_with_exif(plain_files().png, exif);
  png[33] = 0x7F;  // eXIf length beyond the file
  Bytes webp = test::webp_with_exif(plain_files().webp, exif, 6, 4);
  // The offset assumes the EXIF chunk ends the file, with its four-byte size just before the
  // payload. RIFF sizes are little-endian, so `+3` is the high byte.
  const std::size_t exif_size_at = webp.size() - exif.size() - 4;
  webp[exif_size_at + 3] = 0x7F;  // EXIF chunk size beyond the file
  EXPECT_EQ(orientation_of(PhotoFormat::jpeg, jpeg), 1);
  EXPECT_EQ(orientation_of(PhotoFormat::png, png), 1);
  EXPECT_EQ(orientation_of(PhotoFormat::webp, webp), 1);
  // EXIF after the start of the scan belongs to no header.
  Bytes late = plain_files().jpeg;
  const Bytes with = test::jpeg_with_exif(Bytes{0xFF, 0xD8}, exif);
  // Skips the helper file's SOI marker and inserts its APP1 segment just before the plain file's
  // final two bytes, the EOI marker. The segment therefore lands after the image data.
  late.insert(late.end() - 2, with.begin() + 2, with.end());
  EXPECT_EQ(orientation_of(PhotoFormat::jpeg, late), 1);
  // A file of only the SOI marker and one more marker byte breaks off before any segment.
  EXPECT_EQ(orientation_of(PhotoFormat::jpeg, Bytes{0xFF, 0xD8, 0xFF}), 1);
}

}  // namespace
}  // namespace velno::inspections
