// The whole photo transformation on files made with libvips: refusals in their order and at
// their edges, sizes, orientation, colour conversion, the stored JPEG format and the size budget.
#include "inspections/photo_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <thread>

#include "inspections/photo_resize.hpp"
#include "support/photo_fixtures.hpp"

namespace velno::inspections {
namespace {

using test::Bytes;
using test::TestImage;

// Both encodings strip metadata, so a test input carries EXIF only where a test adds it. The JPEG
// keeps full-resolution chroma.
constexpr auto kPng = ".png[compression=1,strip]";
constexpr auto kJpeg = ".jpg[Q=95,subsample_mode=off,strip]";

// Records the refusal and returns an empty ProcessedPhoto, so the test's later checks fail without
// stopping the run.
ProcessedPhoto accepted(const Bytes& file) {
  auto processed = process_photo_bytes(file);
  if (!processed) ADD_FAILURE() << "refused: " << processed.error();
  return processed ? std::move(*processed) : ProcessedPhoto{};
}

// "accepted" is not one of the sentences, so a file that should be refused fails the comparison
// and shows clearly.
std::string refusal(const Bytes& file) {
  const auto processed = process_photo_bytes(file);
  return processed ? std::string("accepted") : processed.error();
}

const test::JpegSegment* find_segment(const std::vector<test::JpegSegment>& segments, std::uint8_t marker) {
  const auto found = std::ranges::find(segments, marker, &test::JpegSegment::marker);
  return found == segments.end() ? nullptr : &*found;
}

// Reads the baseline frame header (0xC0): a precision byte, then height and width as big-endian
// pairs, returned as {width, height}. A file with no baseline frame gives {0, 0}.
PixelSize jpeg_size(const Bytes& jpeg) {
  const auto segments = test::jpeg_segments(jpeg);
  const auto* frame = find_segment(segments, 0xC0);
  if (frame == nullptr) return {};
  const auto& p = frame->payload;
  return {static_cast<std::uint32_t>(p[3] << 8 | p[4]), static_cast<std::uint32_t>(p[1] << 8 | p[2])};
}

// The quality whose IJG scaling of the ITU-T T.81 Annex K tables gives the file's two
// quantisation tables; 0 when none does.
int jpeg_quality(const Bytes& jpeg) {
  static constexpr std::array<int, 64> kLuminance = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40, 57,
      69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
      81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static constexpr std::array<int, 64> kChrominance = {
      17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
      99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  // Maps each position in zigzag order to its row-major index; table segments store their 64
  // values in zigzag order, so the scaled tables are built in that order.
  static constexpr std::array<int, 64> kZigzag = {
      0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
      41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
      30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  // Indexed by the table's id byte: 0 is luminance and 1 is chrominance. Any byte above 1 means
  // 16-bit precision or a third table, and the function returns 0.
  std::vector<std::uint8_t> tables[2];
  for (const auto& segment : test::jpeg_segments(jpeg)) {
    if (segment.marker != 0xDB) continue;
    // Each 8-bit table is 65 bytes, one id byte and 64 values, and one segment may hold several
    // tables.
    for (std::size_t at = 0; at + 65 <= segment.payload.size(); at += 65) {
      if (segment.payload[at] > 1) return 0;  // 16-bit or unexpected table
      tables[segment.payload[at]].assign(segment.payload.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                         segment.payload.begin() + static_cast<std::ptrdiff_t>(at + 65));
    }
  }
  for (int quality = 1; quality <= 100; ++quality) {
    // Example: at quality 85 the scale is 200 − 170 = 30, so the first luminance value 16 becomes
    // (480 + 50) / 100 = 5. At quality 40 the scale is 5000 / 40 = 125, giving (2000 + 50) / 100 =
    // 20.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const auto scaled = [&](const std::array<int, 64>& base) {
      std::vector<std::uint8_t> zigzag(64);
      for (int k = 0; k < 64; ++k) {
        // Values are kept within 1 to 255 for 8-bit tables; at quality 100 the scale is 0 and
        // every value becomes 1.
        zigzag[k] = static_cast<std::uint8_t>(std::clamp((base[kZigzag[k]] * scale + 50) / 100, 1, 255));
      }
      return zigzag;
    };
    // Both tables must match the same quality. A file with no table segments leaves both vectors
    // empty, matches nothing and gives 0.
    if (tables[0] == scaled(kLuminance) && tables[1] == scaled(kChrominance)) return quality;
  }
  return 0;
}

// Baseline JFIF, three components at full resolution, standard tables, nothing else.
void expect_stored_jpeg_format(const Bytes& jpeg, int quality) {
  const auto segments = test::jpeg_segments(jpeg);
  ASSERT_FALSE(segments.empty());
  // The first segment must be APP0 with the "JFIF" identifier and its terminating zero.
  EXPECT_EQ(segments.front().marker, 0xE0);
  const Bytes& app0 = segments.front().payload;
  EXPECT_EQ(Bytes(app0.begin(), app0.begin() + 5), (Bytes{'J', 'F', 'I', 'F', 0}));
  for (const auto& segment : segments) {
    EXPECT_TRUE(segment.marker == 0xE0 || segment.marker == 0xDB || segment.marker == 0xC0 || segment.marker == 0xC4 ||
                segment.marker == 0xDA)
        << std::hex << int{segment.marker};  // no APP1 (EXIF), APP2 (ICC), other frames or comments
  }
  const auto* frame = find_segment(segments, 0xC0);
  ASSERT_NE(frame, nullptr);
  // Precision, height (2 bytes), width (2 bytes) and component count make 6 bytes; each of the 3
  // components adds an id, a sampling byte and a table byte.
  ASSERT_EQ(frame->payload.size(), 6u + 3 * 3);
  EXPECT_EQ(frame->payload[0], 8);
  EXPECT_EQ(frame->payload[5], 3);
  // A sampling byte of 0x11 is 1×1 horizontally and vertically, so no component is subsampled.
  for (int component = 0; component < 3; ++component) EXPECT_EQ(frame->payload[6 + 3 * component + 1], 0x11);
  EXPECT_EQ(jpeg_quality(jpeg), quality);
  // The standard code lengths of ITU-T T.81 K.3 for the four Huffman tables.
  const std::vector<std::vector<std::uint8_t>> standard_counts = {
      {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
      {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};
  std::vector<std::vector<std::uint8_t>> counts;
  for (const auto& segment : segments) {
    // Each Huffman segment is assumed to hold one table: a class/id byte, then 16 code-length
    // counts. The comparison also fixes their order in the file.
    if (segment.marker == 0xC4) counts.emplace_back(segment.payload.begin() + 1, segment.payload.begin() + 17);
  }
  EXPECT_EQ(counts, standard_counts);
}

TestImage gradient(std::uint32_t width, std::uint32_t height) {
  TestImage image(width, height, 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint16_t* pixel = image.at(x, y);
      // Dividing by the full size keeps every sample between 0 and 254.
      pixel[0] = static_cast<std::uint16_t>(x * 255 / width);
      pixel[1] = static_cast<std::uint16_t>(y * 255 / height);
      pixel[2] = static_cast<std::uint16_t>((x + y) * 255 / (width + height));
    }
  }
  return image;
}

// Red, green, blue and white quarters, clockwise from the top left as stored.
TestImage quadrants(std::uint32_t width, std::uint32_t height) {
  TestImage image(width, height, 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // With an odd size, the extra column or row goes to the right or bottom quarters.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const std::array<std::uint16_t, 3> colour = !bottom ? (!right ? std::array<std::uint16_t, 3>{255, 0, 0}
                                                                     : std::array<std::uint16_t, 3>{0, 255, 0})
                                                          : (!right ? std::array<std::uint16_t, 3>{0, 0, 255}
                                                                    : std::array<std::uint16_t, 3>{255, 255, 255});
      std::copy(colour.begin(), colour.end(), image.at(x, y));
    }
  }
  return image;
}

void expect_colour(const TestImage& image, std::uint32_t x, std::uint32_t y, std::array<int, 3> colour, int tolerance,
                   const std::string& label) {
  const std::uint16_t* pixel = image.at(x, y);
  for (int s = 0; s < 3; ++s) {
    EXPECT_NEAR(pixel[s], colour[s], tolerance) << label << " at " << x << "," << y << " sample " << s;
  }
}

TEST(PhotoImage, RefusalsComeInTheOrderOfTheRules) {
  const Bytes small_jpeg = test::encode_image(gradient(640, 480), kJpeg);
  const Bytes small_png = test::encode_image(gradient(640, 480), kPng);
  // 10,485,761 is 10 MiB plus one byte. A valid JPEG fills the start, so only the size can refuse
  // it.
  Bytes oversized(10'485'761, 0);
  std::copy(small_jpeg.begin(), small_jpeg.end(), oversized.begin());
  const std::string text = "Vistoria de entrada: para-choque riscado.\n";
  struct Case {
    std::string label;
    Bytes file;
    std::string sentence;
  } cases[] = {
      {"empty", {}, "Cada fotografia deve ter até 10 MB."},
      {"one byte over 10 MB", oversized, "Cada fotografia deve ter até 10 MB."},
      {"text named .jpg", Bytes(text.begin(), text.end()), "Imagem inválida."},
      {"GIF", test::encode_image(gradient(8, 8), ".gif"), "Use fotografias PNG, JPEG ou WebP."},
      {"TIFF", test::encode_image(gradient(8, 8), ".tif"), "Use fotografias PNG, JPEG ou WebP."},
      {"JPEG signature only", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'}, "Dimensões de imagem inválidas."},
      {"PNG signature only", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0},
       "Dimensões de imagem inválidas."},
      {"8001 x 4000", test::blank_image(8001, 4000, 1, false, kPng), "Use imagens de até 32 megapixels."},
      {"12000 x 1000", test::blank_image(12000, 1000, 1, false, kPng),
       "Não foi possível decodificar a imagem dentro dos limites de segurança."},
      {"10001 x 1", test::blank_image(10001, 1, 3, false, kJpeg),
       "Não foi possível decodificar a imagem dentro dos limites de segurança."},
      {"16-bit RGBA one column over 128 MiB", test::blank_image(4097, 4096, 4, true, kPng),
       "Não foi possível decodificar a imagem dentro dos limites de segurança."},
      {"JPEG cut in half", Bytes(small_jpeg.begin(), small_jpeg.begin() + small_jpeg.size() / 2),
       "Não foi possível decodificar a imagem dentro dos limites de segurança."},
      {"JPEG without its last two bytes", Bytes(small_jpeg.begin(), small_jpeg.end() - 2),
       "Não foi possível decodificar a imagem dentro dos limites de segurança."},
      {"PNG cut in half", Bytes(small_png.begin(), small_png.begin() + small_png.size() / 2),
       "Não foi possível decodificar a imagem dentro dos limites de segurança."},
  };
  // Each case breaks one rule and expects the sentence of the first rule it fails. The rules run
  // in this order: size, format, dimensions, pixel count, decode limits. 8001 × 4000 is 32,004,000
  // pixels, over 32 million. 12000 × 1000 is under that count but still refused, while 10000 × 1
  // is accepted in the sizes test. 4097 × 4096 × 4 × 2 bytes is 32,768 bytes over 128 MiB.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.file), c.sentence) << c.label;

  const Bytes webp = test::encode_image(gradient(640, 480), ".webp[lossless,strip]");
  // A WebP cut in half may be refused while its header is read or later while it is decoded, so
  // both sentences pass.
  const std::string cut_webp = refusal(Bytes(webp.begin(), webp.begin() + webp.size() / 2));
  EXPECT_TRUE(cut_webp == "Dimensões de imagem inválidas." ||
              cut_webp == "Não foi possível decodificar a imagem dentro dos limites de segurança.")
      << cut_webp;
}

// A failure in the last rows must be seen on every run, whichever thread decodes them.
TEST(PhotoImage, TruncatedFilesAreRefusedEveryTime) {
  const Bytes jpeg = test::encode_image(gradient(640, 480), kJpeg);
  const Bytes png = test::encode_image(gradient(640, 480), kPng);
  const Bytes cuts[] = {Bytes(jpeg.begin(), jpeg.end() - 2), Bytes(jpeg.begin(), jpeg.end() - 100),
                        Bytes(png.begin(), png.end() - 100)};
  for (int run = 0; run < 20; ++run) {
    for (std::size_t i = 0; i < std::size(cuts); ++i) {
      ASSERT_EQ(refusal(cuts[i]), "Não foi possível decodificar a imagem dentro dos limites de segurança.")
          << "file " << i << ", run " << run;
    }
  }
}

TEST(PhotoImage, LimitsAcceptTheirEdges) {
  Bytes ten_megabytes = test::encode_image(gradient(640, 480), kJpeg);
  // Padded with zeros to exactly 10,485,760 bytes, the edge that is still accepted.
  ten_megabytes.resize(10'485'760, 0);  // after the end-of-image marker: not read
  EXPECT_EQ(accepted(ten_megabytes).width, 640u);

  // 8000 × 4000 is exactly 32,000,000 pixels. The longer side is cut to 2400, giving 2400 × 1200.
  const ProcessedPhoto thirty_two = accepted(test::blank_image(8000, 4000, 1, false, kPng));
  EXPECT_EQ(PixelSize(thirty_two.width, thirty_two.height), (PixelSize{2400, 1200}));

  // 4096 × 4096 × 4 samples × 2 bytes is exactly 128 MiB.
  const ProcessedPhoto deep = accepted(test::blank_image(4096, 4096, 4, true, kPng));
  EXPECT_EQ(PixelSize(deep.width, deep.height), (PixelSize{2400, 2400}));
  // The thumbnail's longer side is 360.
  EXPECT_EQ(jpeg_size(deep.thumbnail_jpeg), (PixelSize{360, 360}));
}

TEST(PhotoImage, SizesOfPhotoAndThumbnail) {
  struct Case {
    Bytes file;
    PixelSize photo, thumbnail;
  } cases[] = {
      {test::blank_image(4000, 3000, 3, false, kJpeg), {2400, 1800}, {360, 270}},
      {test::blank_image(3000, 4000, 3, false, kJpeg), {1800, 2400}, {270, 360}},
      {test::blank_image(2400, 2400, 3, false, kPng), {2400, 2400}, {360, 360}},
      {test::blank_image(2401, 100, 3, false, kPng), {2400, 100}, {360, 15}},
      {test::encode_image(gradient(200, 150), kPng), {200, 150}, {200, 150}},
      {test::blank_image(4001, 3, 3, false, kPng), {2400, 2}, {360, 1}},
      {test::blank_image(10000, 1, 1, false, kPng), {2400, 1}, {360, 1}},
      {test::blank_image(4800, 5, 3, false, ".webp[lossless,strip]"), {2400, 3}, {360, 1}},
  };
  // Scaling rounds to the nearest pixel and never goes below 1. 2401 × 100 gives 99.96 → 100 and
  // 14.99 → 15. 4800 × 5 gives 2.5 → 3 and 0.375 → 1. 4001 × 3 gives 1.8 → 2. A 200 × 150 photo is
  // never enlarged, not even for the thumbnail.
  for (const auto& c : cases) {
    const ProcessedPhoto photo = accepted(c.file);
    EXPECT_EQ(PixelSize(photo.width, photo.height), c.photo) << c.photo.width << "x" << c.photo.height;
    EXPECT_EQ(jpeg_size(photo.photo_jpeg), c.photo);
    EXPECT_EQ(jpeg_size(photo.thumbnail_jpeg), c.thumbnail);
  }
}

TEST(PhotoImage, StoredFilesAreBaselineFullResolutionWithoutMetadata) {
  // A camera file: EXIF and a colour profile segment in front of the picture.
  Bytes icc{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  // The segment is tagged as an ICC profile chunk and padded with spaces to 200 bytes; neither it
  // nor the EXIF block may reach the stored files.
  icc.resize(200, 0x20);
  const Bytes camera_file = test::encode_image(gradient(3000, 2000), ".jpg[Q=92]");
  const Bytes with_exif = test::jpeg_with_exif(camera_file, test::exif_with_orientation(1, true));
  const Bytes camera = test::jpeg_with_segment(with_exif, 0xE2, icc);
  const ProcessedPhoto photo = accepted(camera);
  {
    SCOPED_TRACE("photo");
    // The photo is stored at quality 85 and the thumbnail at 75, both checked through their
    // quantisation tables.
    expect_stored_jpeg_format(photo.photo_jpeg, 85);
  }
  {
    SCOPED_TRACE("thumbnail");
    expect_stored_jpeg_format(photo.thumbnail_jpeg, 75);
  }
  // The stored photo stays within 1 MiB (1,048,576 bytes).
  EXPECT_LE(photo.photo_jpeg.size(), 1'048'576u);
}

TEST(PhotoImage, ExifOrientationTurnsPhotoAndThumbnail) {
  const Bytes stored = test::encode_image(quadrants(800, 400), kJpeg);
  using Colour = std::array<int, 3>;
  constexpr Colour r{255, 0, 0}, g{0, 255, 0}, b{0, 0, 255}, w{255, 255, 255};
  // Quarters shown at the top left, top right, bottom left and bottom right.
  const std::array<Colour, 4> shown[] = {
      {r, g, b, w}, {g, r, w, b}, {w, b, g, r}, {b, w, r, g}, {r, b, g, w}, {b, r, w, g}, {w, g, b, r}, {g, w, r, b},
  };
  // The second argument alternates between even and odd orientations, so both of its settings are
  // exercised.
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    const ProcessedPhoto photo =
        accepted(test::jpeg_with_exif(stored, test::exif_with_orientation(orientation, orientation % 2 == 0)));
    const bool turned = orientation >= 5;
    // Orientations 5 to 8 swap width and height.
    EXPECT_EQ(PixelSize(photo.width, photo.height), (turned ? PixelSize{400, 800} : PixelSize{800, 400}));
    for (const auto& [file, label] :
         {std::pair{&photo.photo_jpeg, "photo"}, std::pair{&photo.thumbnail_jpeg, "thumbnail"}}) {
      const TestImage image = test::decode_image(*file);
      // Samples are taken at the middle of each quarter, away from the colour edges that
      // compression blurs.
      const std::uint32_t qw = image.width / 4, qh = image.height / 4;
      const std::string where = std::string(label) + " orientation " + std::to_string(orientation);
      expect_colour(image, qw, qh, shown[orientation - 1][0], 12, where);
      expect_colour(image, 3 * qw, qh, shown[orientation - 1][1], 12, where);
      expect_colour(image, qw, 3 * qh, shown[orientation - 1][2], 12, where);
      expect_colour(image, 3 * qw, 3 * qh, shown[orientation - 1][3], 12, where);
    }
  }

  const Bytes camera =
      test::jpeg_with_exif(test::blank_image(4000, 3000, 3, false, kJpeg), test::exif_with_orientation(6, false));
  const ProcessedPhoto portrait = accepted(camera);
  // Orientation 6 turns the 4000 × 3000 file to 3000 × 4000, then scales it to 1800 × 2400.
  EXPECT_EQ(PixelSize(portrait.width, portrait.height), (PixelSize{1800, 2400}));
  EXPECT_EQ(jpeg_size(portrait.thumbnail_jpeg), (PixelSize{270, 360}));

  const Bytes png =
      test::png_with_exif(test::encode_image(quadrants(600, 300), kPng), test::exif_with_orientation(3, true));
  const TestImage upside_down = test::decode_image(accepted(png).photo_jpeg);
  // Orientation 3 turns the picture 180°, so the stored white bottom-right quarter shows at the
  // top left, where (100, 50) falls.
  expect_colour(upside_down, 100, 50, w, 12, "PNG eXIf");
  const Bytes webp = test::webp_with_exif(test::encode_image(quadrants(600, 300), ".webp[lossless,strip]"),
                                          test::exif_with_orientation(8, false), 600, 300);
  const ProcessedPhoto left = accepted(webp);
  EXPECT_EQ(PixelSize(left.width, left.height), (PixelSize{300, 600}));
  // Orientation 8 gives 300 × 600. The top-left quarter, where (50, 100) falls, shows green, as in
  // the table's eighth row.
  expect_colour(test::decode_image(left.photo_jpeg), 50, 100, g, 12, "WebP EXIF");
}

TEST(PhotoImage, DamagedExifNeverRefusesThePhoto) {
  const Bytes damaged{'I', 'I', '*', 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y'};
  // Malformed EXIF blocks in each format, one of them not EXIF at all: each photo must come out
  // upright, as if it carried no EXIF.
  const Bytes files[] = {
      test::jpeg_with_exif(test::encode_image(quadrants(300, 200), kJpeg), damaged),
      test::png_with_exif(test::encode_image(quadrants(300, 200), kPng), damaged),
      test::png_with_exif(test::encode_image(quadrants(300, 200), kPng), Bytes{'n', 'o', 'p', 'e'}),
      test::webp_with_exif(test::encode_image(quadrants(300, 200), ".webp[lossless,strip]"), damaged, 300, 200),
  };
  for (const auto& file : files) {
    const ProcessedPhoto photo = accepted(file);
    EXPECT_EQ(PixelSize(photo.width, photo.height), (PixelSize{300, 200}));
    expect_colour(test::decode_image(photo.photo_jpeg), 50, 50, {255, 0, 0}, 12, "upright");
  }
}

TEST(PhotoImage, PixelsBecomeEightBitRgb) {
  TestImage grey(500, 400, 1);
  for (std::uint32_t y = 0; y < 400; ++y) {
    for (std::uint32_t x = 0; x < 500; ++x) *grey.at(x, y) = static_cast<std::uint16_t>((x * 7 + y * 3) % 256);
  }
  // A grey PNG and a grey JPEG must both come out with three bands whose samples are equal in
  // every pixel.
  for (const Bytes& file : {test::encode_image(grey, kPng), test::encode_image(grey, kJpeg)}) {
    const ProcessedPhoto photo = accepted(file);
    for (const Bytes* jpeg : {&photo.photo_jpeg, &photo.thumbnail_jpeg}) {
      const TestImage decoded = test::decode_image(*jpeg);
      ASSERT_EQ(decoded.bands, 3u);
      for (std::size_t i = 0; i < decoded.samples.size(); i += 3) {
        ASSERT_TRUE(decoded.samples[i] == decoded.samples[i + 1] && decoded.samples[i] == decoded.samples[i + 2]) << i;
      }
    }
  }

  // Alpha is dropped, not blended: fully transparent pixels keep the colour they carry.
  struct Case {
    std::string label;
    TestImage image;
    std::vector<std::uint16_t> pixel;
    std::array<int, 3> shown;
  } cases[] = {
      {"RGBA transparent", TestImage(400, 300, 4), {200, 40, 90, 0}, {200, 40, 90}},
      {"grey + alpha transparent", TestImage(400, 300, 2), {70, 0}, {70, 70, 70}},
      {"16-bit RGB", TestImage(400, 300, 3, true), {51400, 10280, 65535}, {200, 40, 255}},
      {"16-bit grey", TestImage(400, 300, 1, true), {32896}, {128, 128, 128}},
      {"16-bit RGBA transparent", TestImage(400, 300, 4, true), {51400, 10280, 23130, 0}, {200, 40, 90}},
  };
  for (auto& c : cases) {
    c.image.fill(c.pixel);
    const ProcessedPhoto photo = accepted(test::encode_image(c.image, kPng));
    expect_colour(test::decode_image(photo.photo_jpeg), 200, 150, c.shown, 2, c.label + " photo");
    expect_colour(test::decode_image(photo.thumbnail_jpeg), 200, 150, c.shown, 2, c.label + " thumbnail");
  }

  // Ink: cyan-free, full magenta and yellow, no black shows red.
  TestImage cmyk(400, 300, 4);
  cmyk.cmyk = true;
  cmyk.fill({0, 255, 255, 0});
  // The pixel is filled with ink values and encoded as a CMYK JPEG; the stored photo must be RGB
  // red.
  const ProcessedPhoto red = accepted(test::encode_image(cmyk, ".jpg[Q=95]"));
  expect_colour(test::decode_image(red.photo_jpeg), 200, 150, {255, 0, 0}, 6, "CMYK");
}

// Noise: per-sample noise over a gradient, or black and white cells of `cell` pixels.
Bytes noisy_jpeg(std::uint32_t width, std::uint32_t height, int amplitude, std::uint32_t cell, int quality) {
  // A fixed seed, so every run and every thread sees the same input.
  std::mt19937 random(7);
  TestImage image(width, height, 3);
  if (cell == 0) {
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        for (std::uint32_t s = 0; s < 3; ++s) {
          // (… % 256) / 2 + 64 keeps the base between 64 and 191, so noise of ±amplitude rarely
          // hits the 0 or 255 clamp.
          const int base = static_cast<int>((x * 255 / width + y * 255 / height + s * 80) % 256 / 2 + 64);
          const int noise = static_cast<int>(random() % (2 * amplitude + 1)) - amplitude;
          image.at(x, y)[s] = static_cast<std::uint16_t>(std::clamp(base + noise, 0, 255));
        }
      }
    }
  } else {
    // The cell counts round up, so the last partial cells still cover the right and bottom edges.
    const std::uint32_t columns = (width + cell - 1) / cell, rows = (height + cell - 1) / cell;
    std::vector<std::uint16_t> cells(std::size_t{columns} * rows * 3);
    // Each sample is 0 or 255 on its own, so the cells take eight colours.
    for (auto& value : cells) value = (random() & 1) ? 255 : 0;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint16_t* colour = &cells[(std::size_t{y / cell} * columns + x / cell) * 3];
        std::copy(colour, colour + 3, image.at(x, y));
      }
    }
  }
  return test::encode_image(image, ".jpg[Q=" + std::to_string(quality) + ",subsample_mode=off,strip]");
}

TEST(PhotoImage, SizeBudgetStepsDownTheTable) {
  // About 1.6 MB at 2400 pixels and quality 85; about 0.4 MB at 2000 and 75.
  const ProcessedPhoto first_retry = accepted(noisy_jpeg(2400, 1800, 16, 0, 95));
  EXPECT_EQ(PixelSize(first_retry.width, first_retry.height), (PixelSize{2000, 1500}));
  EXPECT_EQ(jpeg_quality(first_retry.photo_jpeg), 75);
  EXPECT_LE(first_retry.photo_jpeg.size(), 1'048'576u);
  EXPECT_EQ(jpeg_size(first_retry.thumbnail_jpeg), (PixelSize{360, 270}));
  EXPECT_EQ(jpeg_quality(first_retry.thumbnail_jpeg), 75);

  // Three-pixel cells survive resampling: about 1.2 MB at 1280 and 65, 0.7 MB at 1000 and 60.
  const ProcessedPhoto last_retry = accepted(noisy_jpeg(2400, 1800, 0, 3, 90));
  EXPECT_EQ(PixelSize(last_retry.width, last_retry.height), (PixelSize{1000, 750}));
  EXPECT_EQ(jpeg_quality(last_retry.photo_jpeg), 60);
  EXPECT_LE(last_retry.photo_jpeg.size(), 1'048'576u);

  // Not resampled at any row, about 1.3 MB even at quality 60.
  EXPECT_EQ(refusal(noisy_jpeg(1000, 1000, 0, 1, 90)), "Não foi possível otimizar a fotografia para até 1 MB.");
}

// Random damage to small files of each format, their EXIF included: every outcome is a photo
// or one of the sentences, never a crash (the sanitizer build runs this too).
TEST(PhotoImage, DamagedFilesGiveAPhotoOrASentence) {
  const Bytes exif = test::exif_with_orientation(6, false);
  const Bytes originals[] = {
      test::jpeg_with_exif(test::encode_image(quadrants(64, 48), ".jpg[Q=90,strip]"), exif),
      test::png_with_exif(test::encode_image(quadrants(64, 48), kPng), exif),
      test::webp_with_exif(test::encode_image(quadrants(64, 48), ".webp[strip]"), exif, 64, 48),
  };
  const std::set<std::string> sentences = {"Dimensões de imagem inválidas.", "Use imagens de até 32 megapixels.",
                                           "Não foi possível decodificar a imagem dentro dos limites de segurança.",
                                           "Imagem inválida.", "Use fotografias PNG, JPEG ou WebP."};
  std::mt19937 random(11);
  int accepted_count = 0;
  for (int round = 0; round < 300; ++round) {
    // The three formats take turns.
    Bytes file = originals[round % 3];
    // One round in five cuts the file to a random length below its size; the others overwrite one
    // to four bytes.
    if (round % 5 == 4) {
      file.resize(random() % file.size());
    } else {
      for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
        // Mostly in the headers and the EXIF block, where the parsers work.
        const std::size_t span = random() % 2 ? std::min<std::size_t>(file.size(), 120) : file.size();
        const std::size_t at = random() % span;
        file[at] = static_cast<std::uint8_t>(random());
      }
    }
    // Run under a sanitizer, any out-of-bounds read here would stop the run.
    const auto processed = process_photo_bytes(file);
    if (processed) {
      ++accepted_count;
      EXPECT_FALSE(processed->photo_jpeg.empty());
      EXPECT_GE(processed->width, 1u);
    } else {
      EXPECT_TRUE(sentences.contains(processed.error())) << round << ": " << processed.error();
    }
  }
  EXPECT_GT(accepted_count, 0);  // damage to bytes nobody reads leaves a photo
}

TEST(PhotoImage, SameBytesGiveSameFilesOnAnyThread) {
  // Orientation 6 makes each run turn the picture as well as scale it.
  const Bytes file = test::jpeg_with_exif(noisy_jpeg(3000, 2000, 24, 0, 90), test::exif_with_orientation(6, false));
  const ProcessedPhoto first = accepted(file);
  std::vector<ProcessedPhoto> concurrent(4);
  {
    std::vector<std::jthread> threads;
    // Each thread writes only its own element. The threads are joined when the block ends, before
    // the results are compared.
    for (auto& result : concurrent) threads.emplace_back([&] { result = accepted(file); });
  }
  for (const auto& result : concurrent) {
    // The outputs must be byte for byte equal to the single-threaded result.
    EXPECT_EQ(result.photo_jpeg, first.photo_jpeg);
    EXPECT_EQ(result.thumbnail_jpeg, first.thumbnail_jpeg);
    EXPECT_EQ(PixelSize(result.width, result.height), (PixelSize{first.width, first.height}));
  }
}

}  // namespace
}  // namespace velno::inspections
