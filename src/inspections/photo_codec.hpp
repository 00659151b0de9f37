// Reading photos through libvips: the header, the decode into memory, and the fitted, oriented
// 8-bit RGB copies the stored JPEG files are written from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "inspections/exif_orientation.hpp"
#include "inspections/photo_resize.hpp"
#include "inspections/photo_signature.hpp"

namespace velno::inspections {

// Starts libvips once per process (thread-safe): no operation cache, untrusted loaders blocked.
// False when the library cannot start.
bool start_photo_codec();

// An encoded JPEG file and its pixel size.
struct EncodedJpeg {
  std::vector<std::uint8_t> bytes;
  PixelSize size;
};

// One photo file opened with its own format's loader (never a sniffing one). Borrows the bytes,
// which must outlive it. Safe to use from one thread at a time; separate photos are independent.
class PhotoCodec {
 public:
  // Reads the header only. None when the loader cannot read it. Needs start_photo_codec().
  static std::optional<PhotoCodec> open(PhotoFormat format, std::span<const std::uint8_t> bytes);

  PhotoCodec(PhotoCodec&&) noexcept;
  PhotoCodec& operator=(PhotoCodec&&) noexcept;
  ~PhotoCodec();

  // Size from the header.
  PixelSize header_size() const;
  // Bytes the decoder's output takes: width × height × bands × bytes per sample.
  std::uint64_t decoded_bytes() const;

  // Decodes every pixel into memory, failing on truncated or corrupt data. Keeps the colour
  // samples only: grey stays one sample, RGB three; alpha is dropped without blending; CMYK is
  // turned into RGB. 8- or 16-bit samples as decoded. False on any failure.
  bool decode();

  // The decoded pixels (after decode()).
  PixelView pixels() const;

  // The decoded image turned by `orientation`, made to fit a `longer_side` square in 8-bit RGB
  // (fit_within: triangle-filter resampling to target_size() when a side exceeds it; grey copied
  // into the three channels, 16-bit samples scaled), written by write_jpeg() with `quality`.
  // The resampling runs before the turn, which gives the same image (see the definition).
  // None on any failure. Needs decode().
  std::optional<EncodedJpeg> encode_photo(Orientation orientation, std::uint32_t longer_side, int quality) const;

 private:
  struct Images;
  explicit PhotoCodec(std::unique_ptr<Images> images);
  std::unique_ptr<Images> images_;
};

}  // namespace velno::inspections
