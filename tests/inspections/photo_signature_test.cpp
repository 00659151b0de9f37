// Photo formats are told by their leading bytes: the three accepted ones, the image formats
// refused by name, and everything else.
#include "inspections/photo_signature.hpp"

#include <gtest/gtest.h>

#include "support/photo_fixtures.hpp"

namespace velno::inspections {
namespace {

using namespace std::string_view_literals;
using test::Bytes;

// Copies every character of the view, so the NUL bytes inside the sv literals below stay part of
// the header instead of ending it.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Folds detect_photo_format's result into one string, the refusal text on failure or the format's
// name on success, so a single EXPECT_EQ checks both outcomes.
std::string verdict(const Bytes& bytes) {
  const auto format = detect_photo_format(bytes);
  if (!format) return format.error();
  switch (*format) {
    case PhotoFormat::png: return "png";
    case PhotoFormat::jpeg: return "jpeg";
    case PhotoFormat::webp: return "webp";
  }
  // Reached only if the result holds a value outside the three named cases.
  return "?";
}

// Real files encoded through test::encode_image from one 4×3 three-band image; the lossless,
// stripped WebP must be recognised the same as the default one.
TEST(PhotoSignature, AcceptedFormatsFromFilesLibvipsWrites) {
  test::TestImage image(4, 3, 3);
  EXPECT_EQ(verdict(test::encode_image(image, ".png")), "png");
  EXPECT_EQ(verdict(test::encode_image(image, ".jpg")), "jpeg");
  EXPECT_EQ(verdict(test::encode_image(image, ".webp")), "webp");
  EXPECT_EQ(verdict(test::encode_image(image, ".webp[lossless,strip]")), "webp");
}

// The single-band image feeds the grey-only writers (pgm, pbm); every known but refused format
// gets the message naming the three accepted ones.
TEST(PhotoSignature, OtherImageFormatsAskForPngJpegOrWebp) {
  test::TestImage image(4, 3, 3);
  test::TestImage grey(4, 3, 1);
  const std::string unsupported = "Use fotografias PNG, JPEG ou WebP.";
  EXPECT_EQ(verdict(test::encode_image(image, ".gif")), unsupported);
  EXPECT_EQ(verdict(test::encode_image(image, ".tif")), unsupported);
  EXPECT_EQ(verdict(test::encode_image(image, ".tif[bigtiff]")), unsupported);
  EXPECT_EQ(verdict(test::encode_image(image, ".ppm")), unsupported);
  EXPECT_EQ(verdict(test::encode_image(grey, ".pgm")), unsupported);
  EXPECT_EQ(verdict(test::encode_image(grey, ".pbm")), unsupported);
  EXPECT_EQ(verdict(test::encode_image(image, ".hdr")), unsupported);
  // Formats libvips does not write here: their headers as the format documents them.
  for (const std::string_view header :
       {"GIF87a\x04\0\x03\0"sv, "BM\x46\0\0\0\0\0\0\0\x36\0\0\0"sv, "qoif\0\0\0\x04\0\0\0\x03\x03\0"sv,
        "farbfeld\0\0\0\x04\0\0\0\x03"sv, "\0\0\1\0\1\0\x10\x10"sv, "DDS \x7c\0\0\0"sv, "#?RGBE\n"sv,
        "\x76\x2F\x31\x01\x02\0\0\0"sv, "\0\0\0\x1C" "ftypavifXXXX"sv, "\0\0\0\x20" "ftypavis"sv, "P7\nWIDTH 4\n"sv,
        "P1\n4 3\n"sv, "II*\0"sv, "MM\0*"sv}) {
    // Streaming the header into the failure message shows which signature was misread.
    EXPECT_EQ(verdict(bytes_of(header)), unsupported) << header;
  }
}

// Cut-short signatures (two JPEG bytes, seven PNG bytes, a RIFF without the full WEBP tag) fall
// with text, WAVE, PDF, SVG and HEIF into the generic refusal, not the unsupported-format one.
TEST(PhotoSignature, AnythingElseIsNotAnImage) {
  for (const std::string_view content :
       {"Orçamento da oficina.\n"sv, "RIFF\x24\0\0\0WAVEfmt "sv, "\xFF\xD8"sv, "\x89PNG\r\n\x1A"sv,
        "RIFF\0\0\0\0WEB"sv,
        "%PDF-1.7\n"sv, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"sv, "\0\0\0\x18" "ftypheic"sv, "P8\n"sv, "B"sv}) {
    EXPECT_EQ(verdict(bytes_of(content)), "Imagem inválida.") << content;
  }
}

}  // namespace
}  // namespace velno::inspections
