// The order of the photo rules: size, signature, header, decoding limits, orientation, the size
// budget of the optimised photo, and the thumbnail.
#include "inspections/photo_image.hpp"

#include <array>
#include <future>
#include <optional>

#include "common/expected.hpp"
#include "inspections/exif_orientation.hpp"
#include "inspections/jpeg_writer.hpp"
#include "inspections/photo_codec.hpp"
#include "inspections/photo_resize.hpp"
#include "inspections/photo_signature.hpp"

namespace velno::inspections {

namespace {

constexpr std::uint64_t kMaxPixels = 32'000'000;
constexpr std::uint32_t kMaxDecodedSide = 10'000;
constexpr std::uint64_t kMaxDecodedBytes = 134'217'728;  // 128 MiB of decoder output
constexpr int kThumbnailQuality = 75;

// The optimised photo is encoded with the first row; each later row runs only while the
// previous file is larger than kMaxStoredPhotoBytes, and always resamples the oriented image.
struct EncodingAttempt {
  std::uint32_t longer_side;
  int quality;
};
constexpr std::array<EncodingAttempt, 5> kEncodingAttempts{
    {{2400, 85}, {2000, 75}, {1600, 70}, {1280, 65}, {1000, 60}}};

std::unexpected<std::string> refuse(std::string_view sentence) { return std::unexpected(std::string(sentence)); }

bool within_pixel_count(PixelSize size) {
  return size.width >= 1 && size.height >= 1 && std::uint64_t{size.width} * size.height <= kMaxPixels;
}

std::expected<EncodedJpeg, std::string> optimised_photo(const PhotoCodec& codec, Orientation orientation) {
  for (const auto& attempt : kEncodingAttempts) {
    auto encoded = codec.encode_photo(orientation, attempt.longer_side, attempt.quality);
    if (!encoded) return refuse(kPhotoEncodeFailed);
    if (encoded->bytes.size() <= kMaxStoredPhotoBytes) return std::move(*encoded);
  }
  return refuse(kPhotoOverBudget);
}

// The oriented image reduced to fit kThumbnailSide square by area averaging, or kept at its
// size when it already fits.
Rgb8Image thumbnail_pixels(const PixelView& pixels, Orientation orientation) {
  const PixelSize size = oriented_size(pixels.size, orientation);
  const bool fits = size.width <= kThumbnailSide && size.height <= kThumbnailSide;
  return area_average(pixels, orientation, fits ? size : target_size(size, {kThumbnailSide, kThumbnailSide}));
}

}  // namespace

std::expected<ProcessedPhoto, std::string> process_photo_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxPhotoInputBytes) return refuse(kPhotoInputTooLarge);
  const PhotoFormat format = TRY(detect_photo_format(bytes));
  if (!start_photo_codec()) return refuse(kPhotoEncodeFailed);

  auto codec = PhotoCodec::open(format, bytes);
  if (!codec) return refuse(kInvalidImageDimensions);
  const PixelSize header = codec->header_size();
  if (!within_pixel_count(header)) return refuse(kTooManyMegapixels);
  // Bounds memory before any pixel buffer exists.
  if (header.width > kMaxDecodedSide || header.height > kMaxDecodedSide || codec->decoded_bytes() > kMaxDecodedBytes) {
    return refuse(kDecodeOutsideLimits);
  }
  if (!codec->decode()) return refuse(kDecodeOutsideLimits);
  const PixelView pixels = codec->pixels();
  if (!within_pixel_count(pixels.size)) return refuse(kTooManyMegapixels);

  const Orientation orientation = read_exif_orientation(format, bytes);
  // The thumbnail only reads the decoded pixels, so it is averaged while the photo is encoded.
  auto thumbnail =
      std::async(std::launch::async, [&pixels, orientation] { return thumbnail_pixels(pixels, orientation); });
  auto photo = optimised_photo(*codec, orientation);
  const Rgb8Image small = thumbnail.get();
  if (!photo) return std::unexpected(std::move(photo).error());
  auto thumbnail_jpeg =
      write_jpeg(small.pixels.data(), small.size, std::size_t{small.size.width} * 3, kThumbnailQuality);
  if (!thumbnail_jpeg) return refuse(kThumbnailEncodeFailed);
  return ProcessedPhoto{std::move(photo->bytes), std::move(*thumbnail_jpeg), photo->size.width, photo->size.height};
}

}  // namespace velno::inspections
