// Output sizes of the photo and thumbnail, and the thumbnail's area averaging.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "inspections/exif_orientation.hpp"

namespace velno::inspections {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size of a width × height image scaled by the smaller of box_width / width and
// box_height / height (double precision), each side rounded to the nearest integer (halves away
// from zero) and raised to 1 when it rounds to 0. Both sides of `size` must be at least 1.
PixelSize target_size(PixelSize size, PixelSize box);

// The size the image has once `orientation` is applied: sides swap for the quarter turns and
// the diagonal mirrors.
PixelSize oriented_size(PixelSize stored, Orientation orientation);

// Stored pixels in memory: grey (one sample) or RGB (three samples) per pixel, 8 or 16 bits
// per sample (16-bit samples in native byte order), rows `row_bytes` apart.
struct PixelView {
  const std::uint8_t* data = nullptr;
  PixelSize size;
  std::uint32_t samples_per_pixel = 3;
  bool sixteen_bit = false;
  std::size_t row_bytes = 0;
};

// An 8-bit RGB image, rows packed.
struct Rgb8Image {
  PixelSize size;
  std::vector<std::uint8_t> pixels;
};

// The stored image turned by `orientation` and reduced to `target` (at most the oriented size)
// by area averaging: each oriented source pixel (x, y) belongs to the target pixel
// (x · target width / width, y · target height / height) rounded down, and each target pixel is
// the mean of its source pixels, rounded half up. 16-bit means are then scaled to 8 bits
// (rounded), grey is copied into the three channels.
Rgb8Image area_average(const PixelView& source, Orientation orientation, PixelSize target);

}  // namespace velno::inspections
