// Output sizes, the thumbnail's exact area means, and orientation inside the averaging.
#include "inspections/photo_resize.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace velno::inspections {
namespace {

// Grey or RGB samples in memory, as the decoder leaves them.
struct Stored {
  std::vector<std::uint8_t> memory;
  PixelView view;

  Stored(std::uint32_t width, std::uint32_t height, std::uint32_t samples, bool sixteen_bit,
         const std::vector<std::uint16_t>& values)
      : memory(values.size() * (sixteen_bit ? 2 : 1)) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (sixteen_bit) {
        std::memcpy(memory.data() + 2 * i, &values[i], 2);
      } else {
        memory[i] = static_cast<std::uint8_t>(values[i]);
      }
    }
    view = {memory.data(), {width, height}, samples, sixteen_bit, std::size_t{width} * samples * (sixteen_bit ? 2 : 1)};
  }
};

std::vector<std::uint16_t> checkerboard(std::uint32_t side, std::uint16_t dark, std::uint16_t light) {
  std::vector<std::uint16_t> values(std::size_t{side} * side);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) values[std::size_t{y} * side + x] = (x + y) % 2 ? light : dark;
  }
  return values;
}

std::uint8_t red_at(const Rgb8Image& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels[(std::size_t{y} * image.size.width + x) * 3];
}

TEST(PhotoResize, TargetSizes) {
  struct Case {
    PixelSize size;
    std::uint32_t box;
    PixelSize expected;
  } cases[] = {
      {{4000, 3000}, 2400, {2400, 1800}}, {{3000, 4000}, 2400, {1800, 2400}}, {{2401, 100}, 2400, {2400, 100}},
      {{4001, 3}, 2400, {2400, 2}},        // 1.8 rounds to 2
      {{10000, 1}, 2400, {2400, 1}},       // 0.24 is raised to 1
      {{4800, 5}, 2400, {2400, 3}},        // 2.5 rounds away from zero
      {{4800, 7}, 2400, {2400, 4}},        // 3.5 too
      {{4000, 3000}, 360, {360, 270}},    {{3000, 4000}, 360, {270, 360}},  {{4800, 5}, 360, {360, 1}},
      {{10000, 3200}, 1000, {1000, 320}}, {{361, 361}, 360, {360, 360}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(target_size(c.size, {c.box, c.box}), c.expected)
        << c.size.width << "x" << c.size.height << " in " << c.box;
  }
}

TEST(PhotoResize, CheckerboardMeansAreExact) {
  // 720 → 360: every target pixel is two by two sources, half dark and half light: 127.5 → 128.
  const Stored even(720, 720, 1, false, checkerboard(720, 0, 255));
  const Rgb8Image halved = area_average(even.view, Orientation::upright, {360, 360});
  for (std::size_t i = 0; i < halved.pixels.size(); ++i) ASSERT_EQ(halved.pixels[i], 128) << i;

  // 900 → 360: sources per target pixel alternate 3 and 2 along each axis (columns 0-2, 3-4,
  // 5-7, 8-9, ...), so the means alternate with the light pixels' share in each block.
  const Stored uneven(900, 900, 1, false, checkerboard(900, 0, 255));
  const Rgb8Image reduced = area_average(uneven.view, Orientation::upright, {360, 360});
  EXPECT_EQ(red_at(reduced, 0, 0), 113);  // 4 light of 9: 113.3
  EXPECT_EQ(red_at(reduced, 1, 0), 128);  // 3 of 6: 127.5 rounds up
  EXPECT_EQ(red_at(reduced, 0, 1), 128);
  EXPECT_EQ(red_at(reduced, 1, 1), 128);  // 2 of 4
  EXPECT_EQ(red_at(reduced, 2, 0), 142);  // 5 of 9: 141.7
  EXPECT_EQ(red_at(reduced, 2, 2), 113);
  EXPECT_EQ(red_at(reduced, 359, 359), 128);
  for (std::size_t i = 0; i < reduced.pixels.size(); i += 3) {
    ASSERT_TRUE(reduced.pixels[i] == reduced.pixels[i + 1] && reduced.pixels[i] == reduced.pixels[i + 2]) << i;
  }

  // 16-bit samples: the mean first (2 × 65535 + 2 × 1028 over 4 = 33281.5 → 33282), then
  // 33282 / 257 = 129.5... → 130.
  const Stored deep(720, 720, 1, true, checkerboard(720, 1028, 65535));
  EXPECT_EQ(red_at(area_average(deep.view, Orientation::upright, {360, 360}), 7, 9), 130);
}

TEST(PhotoResize, KeepsSizeWhenTargetIsTheImage) {
  std::vector<std::uint16_t> values;
  for (std::uint16_t v = 0; v < 6 * 4 * 3; ++v) values.push_back(v * 3);
  const Stored rgb(6, 4, 3, false, values);
  const Rgb8Image same = area_average(rgb.view, Orientation::upright, {6, 4});
  ASSERT_EQ(same.pixels.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(same.pixels[i], values[i]);
}

// The six pixels a b c / d e f shown upright for each EXIF orientation.
TEST(PhotoResize, OrientationsTurnThePixelsAsExifDefinesThem) {
  enum : std::uint16_t { a = 10, b = 20, c = 30, d = 40, e = 50, f = 60 };
  const Stored stored(3, 2, 1, false, {a, b, c, d, e, f});
  struct Case {
    Orientation orientation;
    PixelSize size;
    std::vector<std::uint8_t> shown;
  } cases[] = {
      {Orientation::upright, {3, 2}, {a, b, c, d, e, f}},
      {Orientation::mirrored, {3, 2}, {c, b, a, f, e, d}},
      {Orientation::upside_down, {3, 2}, {f, e, d, c, b, a}},
      {Orientation::flipped, {3, 2}, {d, e, f, a, b, c}},
      {Orientation::transposed, {2, 3}, {a, d, b, e, c, f}},
      {Orientation::rotated_right, {2, 3}, {d, a, e, b, f, c}},
      {Orientation::transversed, {2, 3}, {f, c, e, b, d, a}},
      {Orientation::rotated_left, {2, 3}, {c, f, b, e, a, d}},
  };
  for (const auto& [orientation, size, shown] : cases) {
    ASSERT_EQ(oriented_size(stored.view.size, orientation), size);
    const Rgb8Image image = area_average(stored.view, orientation, size);
    std::vector<std::uint8_t> reds;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) reds.push_back(image.pixels[i]);
    EXPECT_EQ(reds, shown) << static_cast<int>(orientation);
  }
}

// Averaging with an orientation equals averaging the image after turning it: the cells are laid
// on the shown image, not on the stored one (they differ when a mirrored axis does not divide).
TEST(PhotoResize, AveragingHappensOnTheShownImage) {
  constexpr std::uint32_t kWidth = 37, kHeight = 23;
  std::mt19937 random(5);
  std::vector<std::uint16_t> values(kWidth * kHeight * 3);
  for (auto& value : values) value = static_cast<std::uint16_t>(random() % 256);
  const Stored stored(kWidth, kHeight, 3, false, values);

  for (int o = 1; o <= 8; ++o) {
    const auto orientation = static_cast<Orientation>(o);
    const PixelSize shown = oriented_size({kWidth, kHeight}, orientation);
    std::vector<std::uint16_t> turned;
    for (std::uint32_t y = 0; y < shown.height; ++y) {
      for (std::uint32_t x = 0; x < shown.width; ++x) {
        // The stored pixel shown at (x, y).
        const std::uint32_t W = kWidth - 1, H = kHeight - 1;
        const std::pair<std::uint32_t, std::uint32_t> from[] = {
            {x, y}, {W - x, y}, {W - x, H - y}, {x, H - y}, {y, x}, {y, H - x}, {W - y, H - x}, {W - y, x}};
        const auto [sx, sy] = from[o - 1];
        for (int s = 0; s < 3; ++s) turned.push_back(values[(std::size_t{sy} * kWidth + sx) * 3 + s]);
      }
    }
    const Stored upright(shown.width, shown.height, 3, false, turned);
    const PixelSize target = shown.width > shown.height ? PixelSize{10, 7} : PixelSize{7, 10};
    EXPECT_EQ(area_average(stored.view, orientation, target).pixels,
              area_average(upright.view, Orientation::upright, target).pixels)
        << o;
  }
}

}  // namespace
}  // namespace velno::inspections
