// Photo files made in the test with libvips (no image files in the tree), EXIF blocks placed
// by hand, and a reader of JPEG marker segments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velno::test {

using Bytes = std::vector<std::uint8_t>;

// Pixels with 1 to 4 interleaved samples, each 0 to 255 (or 0 to 65535 when sixteen_bit).
struct TestImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bands = 3;
  bool sixteen_bit = false;
  bool cmyk = false;  // four bands of ink rather than RGB and alpha
  std::vector<std::uint16_t> samples;

  TestImage(std::uint32_t width, std::uint32_t height, std::uint32_t bands, bool sixteen_bit = false);
  std::uint16_t* at(std::uint32_t x, std::uint32_t y) { return &samples[(std::size_t{y} * width + x) * bands]; }
  const std::uint16_t* at(std::uint32_t x, std::uint32_t y) const {
    return &samples[(std::size_t{y} * width + x) * bands];
  }
  void fill(std::vector<std::uint16_t> pixel);
};

// Encodes through libvips with a save suffix and options, e.g. ".png[compression=1]",
// ".jpg[Q=95,subsample_mode=off]", ".webp[lossless]", ".gif", ".tif", ".pgm", ".hdr".
Bytes encode_image(const TestImage& image, const std::string& suffix);

// A uniform image made inside libvips (no pixel buffer in the test), for the large edge cases.
Bytes blank_image(std::uint32_t width, std::uint32_t height, std::uint32_t bands, bool sixteen_bit,
                  const std::string& suffix);

// Decodes any file libvips knows into 8-bit samples (for checking the written JPEG files).
TestImage decode_image(const Bytes& file);

// A TIFF structure (as EXIF holds) whose first directory has the orientation tag.
Bytes exif_with_orientation(std::uint16_t orientation, bool big_endian);

// The JPEG with one more marker segment right after SOI.
Bytes jpeg_with_segment(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload);

// The file with `exif` placed where its format keeps EXIF: a JPEG APP1 segment after SOI, a PNG
// eXIf chunk after IHDR, a WebP EXIF chunk in place of any the encoder wrote (a simple file is
// turned into an extended one whose canvas is `width` × `height`).
Bytes jpeg_with_exif(const Bytes& jpeg, const Bytes& exif);
Bytes png_with_exif(const Bytes& png, const Bytes& exif);
Bytes webp_with_exif(const Bytes& webp, const Bytes& exif, std::uint32_t width, std::uint32_t height);

// The marker segments of a JPEG file up to its first scan (the scan included, empty payload).
struct JpegSegment {
  std::uint8_t marker = 0;
  Bytes payload;
};
std::vector<JpegSegment> jpeg_segments(const Bytes& jpeg);

}  // namespace velno::test
