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

// For each position along a stored axis of `length` pixels, the target cell it falls in: cells are
// laid on the shown image's axis, which runs backwards when `reversed`.
std::vector<std::uint32_t> cells_along(std::uint32_t length, std::uint32_t cells, bool reversed) {
  std::vector<std::uint32_t> cell(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint32_t shown = reversed ? length - 1 - i : i;
    cell[i] = static_cast<std::uint32_t>(std::uint64_t{shown} * cells / length);
  }
  return cell;
}

std::vector<std::uint64_t> counts_of(const std::vector<std::uint32_t>& cell, std::uint32_t cells) {
  std::vector<std::uint64_t> counts(cells, 0);
  for (const auto c : cell) ++counts[c];
  return counts;
}

// Adds every stored sample into its cell's sums, which are laid out like the stored image
// (row by row), so each stored row adds into one row of sums.
template <typename Sample>
void accumulate(const PixelView& source, const std::vector<std::uint32_t>& x_cell,
                const std::vector<std::uint32_t>& y_cell, std::uint32_t x_cells, std::vector<std::uint64_t>& sums) {
  const std::uint32_t samples = source.samples_per_pixel;
  std::vector<std::size_t> x_offset(x_cell.size());
  for (std::size_t x = 0; x < x_cell.size(); ++x) x_offset[x] = std::size_t{x_cell[x]} * samples;
  for (std::uint32_t y = 0; y < source.size.height; ++y) {
    const auto* row = reinterpret_cast<const Sample*>(source.data + y * source.row_bytes);
    std::uint64_t* const base = sums.data() + std::size_t{y_cell[y]} * x_cells * samples;
    if (samples == 3) {
      for (std::uint32_t x = 0; x < source.size.width; ++x, row += 3) {
        std::uint64_t* sum = base + x_offset[x];
        sum[0] += row[0];
        sum[1] += row[1];
        sum[2] += row[2];
      }
    } else {
      for (std::uint32_t x = 0; x < source.size.width; ++x) base[x_offset[x]] += row[x];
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
  [[maybe_unused]] const PixelSize oriented = oriented_size(source.size, orientation);
  assert(target.width >= 1 && target.width <= oriented.width && target.height >= 1 && target.height <= oriented.height);
  assert(source.samples_per_pixel == 1 || source.samples_per_pixel == 3);
  const std::size_t samples = source.samples_per_pixel;

  // The sums are kept in stored order, each stored axis cut into the cells of the shown axis it
  // becomes; the turn is applied when the means are read out.
  const bool swapped = swaps_sides(orientation);
  const std::uint32_t x_cells = swapped ? target.height : target.width;
  const std::uint32_t y_cells = swapped ? target.width : target.height;
  const auto x_cell = cells_along(source.size.width, x_cells, mirrors_stored_x(orientation));
  const auto y_cell = cells_along(source.size.height, y_cells, mirrors_stored_y(orientation));
  std::vector<std::uint64_t> sums(std::size_t{x_cells} * y_cells * samples, 0);
  if (source.sixteen_bit) {
    accumulate<std::uint16_t>(source, x_cell, y_cell, x_cells, sums);
  } else {
    accumulate<std::uint8_t>(source, x_cell, y_cell, x_cells, sums);
  }
  const auto x_counts = counts_of(x_cell, x_cells), y_counts = counts_of(y_cell, y_cells);

  Rgb8Image thumbnail{target, std::vector<std::uint8_t>(std::size_t{target.width} * target.height * 3)};
  std::uint8_t* out = thumbnail.pixels.data();
  for (std::uint32_t ty = 0; ty < target.height; ++ty) {
    for (std::uint32_t tx = 0; tx < target.width; ++tx) {
      const std::uint32_t cx = swapped ? ty : tx, cy = swapped ? tx : ty;
      const std::uint64_t* sum = sums.data() + (std::size_t{cy} * x_cells + cx) * samples;
      const std::uint64_t count = x_counts[cx] * y_counts[cy];
      std::uint8_t rgb[3];
      for (std::size_t s = 0; s < samples; ++s) {
        std::uint64_t mean = (sum[s] + count / 2) / count;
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
