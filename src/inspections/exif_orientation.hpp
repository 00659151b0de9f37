// The EXIF orientation a photo file records: JPEG APP1, PNG eXIf or WebP EXIF.
#pragma once

#include <cstdint>
#include <span>

#include "inspections/photo_signature.hpp"

namespace velno::inspections {

// EXIF orientation values: how the stored pixels must be turned to be shown upright.
enum class Orientation : std::uint8_t {
  upright = 1,
  mirrored = 2,           // mirrored left to right
  upside_down = 3,        // rotated 180 degrees
  flipped = 4,            // mirrored top to bottom
  transposed = 5,         // mirrored along the main diagonal
  rotated_right = 6,      // shown after turning 90 degrees clockwise
  transversed = 7,        // mirrored along the other diagonal
  rotated_left = 8,       // shown after turning 90 degrees counter-clockwise
};

// The orientation of the first EXIF block of the file; upright when there is none, when the
// block is damaged or when its value is outside 1 to 8. Never fails: a damaged block only
// means the pixels are used as stored.
Orientation read_exif_orientation(PhotoFormat format, std::span<const std::uint8_t> bytes);

}  // namespace velno::inspections
