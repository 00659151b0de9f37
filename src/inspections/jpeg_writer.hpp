// Writes 8-bit RGB pixels as the JPEG files photos are stored in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "inspections/photo_resize.hpp"

namespace velno::inspections {

// Baseline JFIF, three YCbCr components at full resolution (no chroma subsampling), the ITU-T
// T.81 Annex K quantisation tables scaled by `quality` (1 to 100) as the IJG encoder scales them,
// the standard Huffman tables, and no other marker (no EXIF, no colour profile). `rgb` holds
// size.height rows of size.width × 3 bytes, `row_bytes` apart. None when the encoder fails.
std::optional<std::vector<std::uint8_t>> write_jpeg(const std::uint8_t* rgb, PixelSize size, std::size_t row_bytes,
                                                    int quality);

}  // namespace velno::inspections
