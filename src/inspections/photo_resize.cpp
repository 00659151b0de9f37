// Target sizes and the thumbnail's integer area averaging, orientation included.
#include "inspections/photo_resize.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace velno::inspections {

namespace {

bool swaps_sides(Orientation orientation) { return static_cast<int>(orientation) >= 5; }

// Whether the stored x axis (resp. y axis) runs backwards in the oriented image.
bool mirrors_stored_x(Orientation o) {
  return o == Orientation::mirrored || o == Orientation::upside_down || o == Orientation::transversed ||
         o == Orientation::rotated_left;
}
bool mirrors_stored_y(Orientation o) {
  return o == Orientation::upside_down || o == Orientation::flipped || o == Orientation::rotated_right ||
         o == Orientation::transversed;
}

// For each position along an oriented axis of `length` pixels, the target cell it falls in.
std::vector<std::uint32_t> cells_along(std::uint32_t length, std::uint32_t cells) {
  std::vector<std::uint32_t> cell(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    cell[i] = static_cast<std::uint32_t>(std::uint64_t{i} * cells / length);
  }
  return cell;
}

// Offsets into the accumulator for each position along one stored axis.
std::vector<std::size_t> stored_axis_offsets(std::uint32_t length, bool mirrored, const std::vector<std::uint32_t>& cell,
                                             std::size_t stride) {
  std::vector<std::size_t> offsets(length);
  for (std::uint32_t i = 0; i < length; ++i) offsets[i] = cell[mirrored ? length - 1 - i : i] * stride;
  return offsets;
}

template <typename Sample>
void accumulate(const PixelView& source, const std::vector<std::size_t>& x_offsets,
                const std::vector<std::size_t>& y_offsets, std::vector<std::uint64_t>& sums) {
  const std::uint32_t samples = source.samples_per_pixel;
  for (std::uint32_t y = 0; y < source.size.height; ++y) {
    const auto* row = reinterpret_cast<const Sample*>(source.data + y * source.row_bytes);
    std::uint64_t* const base = sums.data() + y_offsets[y];
    if (samples == 3) {
      for (std::uint32_t x = 0; x < source.size.width; ++x, row += 3) {
        std::uint64_t* sum = base + x_offsets[x];
        sum[0] += row[0];
        sum[1] += row[1];
        sum[2] += row[2];
      }
    } else {
      for (std::uint32_t x = 0; x < source.size.width; ++x) base[x_offsets[x]] += row[x];
    }
  }
}

}  // namespace

PixelSize target_size(PixelSize size, PixelSize box) {
  assert(size.width >= 1 && size.height >= 1);
  const double factor = std::min(static_cast<double>(box.width) / size.width,
                                 static_cast<double>(box.height) / size.height);
  const auto side = [factor](std::uint32_t length) {
    const double scaled = std::round(length * factor);  // halves away from zero
    return scaled < 1 ? std::uint32_t{1} : static_cast<std::uint32_t>(scaled);
  };
  return {side(size.width), side(size.height)};
}

PixelSize oriented_size(PixelSize stored, Orientation orientation) {
  return swaps_sides(orientation) ? PixelSize{stored.height, stored.width} : stored;
}

Rgb8Image area_average(const PixelView& source, Orientation orientation, PixelSize target) {
  const PixelSize oriented = oriented_size(source.size, orientation);
  assert(target.width >= 1 && target.width <= oriented.width && target.height >= 1 && target.height <= oriented.height);
  assert(source.samples_per_pixel == 1 || source.samples_per_pixel == 3);
  const std::size_t samples = source.samples_per_pixel;
  const std::size_t column_stride = samples, row_stride = std::size_t{target.width} * samples;

  // Cells along the oriented axes, then mapped back onto the stored axes so the stored rows are
  // read in memory order whatever the orientation.
  const auto x_cells = cells_along(oriented.width, target.width);
  const auto y_cells = cells_along(oriented.height, target.height);
  const bool swapped = swaps_sides(orientation);
  const auto x_offsets = stored_axis_offsets(source.size.width, mirrors_stored_x(orientation),
                                             swapped ? y_cells : x_cells, swapped ? row_stride : column_stride);
  const auto y_offsets = stored_axis_offsets(source.size.height, mirrors_stored_y(orientation),
                                             swapped ? x_cells : y_cells, swapped ? column_stride : row_stride);

  std::vector<std::uint64_t> sums(std::size_t{target.height} * row_stride, 0);
  if (source.sixteen_bit) {
    accumulate<std::uint16_t>(source, x_offsets, y_offsets, sums);
  } else {
    accumulate<std::uint8_t>(source, x_offsets, y_offsets, sums);
  }

  std::vector<std::uint64_t> x_counts(target.width, 0), y_counts(target.height, 0);
  for (const auto cell : x_cells) ++x_counts[cell];
  for (const auto cell : y_cells) ++y_counts[cell];

  Rgb8Image thumbnail{target, std::vector<std::uint8_t>(std::size_t{target.width} * target.height * 3)};
  std::uint8_t* out = thumbnail.pixels.data();
  const std::uint64_t* sum = sums.data();
  for (std::uint32_t y = 0; y < target.height; ++y) {
    for (std::uint32_t x = 0; x < target.width; ++x) {
      const std::uint64_t count = x_counts[x] * y_counts[y];
      std::uint8_t rgb[3];
      for (std::size_t s = 0; s < samples; ++s) {
        std::uint64_t mean = (*sum++ + count / 2) / count;
        if (source.sixteen_bit) mean = (mean + 128) / 257;
        rgb[s] = static_cast<std::uint8_t>(mean);
      }
      if (samples == 1) rgb[1] = rgb[2] = rgb[0];
      std::memcpy(out, rgb, 3);
      out += 3;
    }
  }
  return thumbnail;
}

}  // namespace velno::inspections
