// Finds the EXIF block in the container and reads tag 0x0112 from its first image directory.
#include "inspections/exif_orientation.hpp"

#include <optional>
#include <string_view>

namespace velno::inspections {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes bytes, std::string_view prefix) {
  if (bytes.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

std::uint32_t big_endian(Bytes bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | bytes[offset + i];
  return value;
}

std::uint32_t little_endian(Bytes bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[offset + i];
  return value;
}

constexpr std::string_view kExifHeader{"Exif\0\0", 6};

// Orientation from a TIFF structure (byte order, 42, offset of the first directory).
std::optional<Orientation> orientation_from_tiff(Bytes tiff) {
  // Some writers keep the JPEG-style header inside PNG and WebP blocks too.
  if (starts_with(tiff, kExifHeader)) tiff = tiff.subspan(kExifHeader.size());
  if (tiff.size() < 8) return std::nullopt;
  const bool little = starts_with(tiff, "II");
  if (!little && !starts_with(tiff, "MM")) return std::nullopt;
  const auto read = [&](std::size_t offset, std::size_t width) {
    return little ? little_endian(tiff, offset, width) : big_endian(tiff, offset, width);
  };
  if (read(2, 2) != 42) return std::nullopt;
  const std::size_t directory = read(4, 4);
  if (directory < 8 || directory > tiff.size() - 2) return std::nullopt;
  const std::size_t entries = read(directory, 2);
  constexpr std::size_t kEntrySize = 12;
  if (entries * kEntrySize > tiff.size() - directory - 2) return std::nullopt;  // a directory cut short
  constexpr std::uint32_t kOrientationTag = 0x0112, kShortType = 3;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + i * kEntrySize;
    if (read(entry, 2) != kOrientationTag) continue;
    if (read(entry + 2, 2) != kShortType || read(entry + 4, 4) != 1) return std::nullopt;
    const std::uint32_t value = read(entry + 8, 2);
    if (value < 1 || value > 8) return std::nullopt;
    return static_cast<Orientation>(value);
  }
  return std::nullopt;
}

// The payload of the first APP1 segment that starts with the EXIF header, before the scan.
std::optional<Bytes> jpeg_exif(Bytes bytes) {
  std::size_t at = 2;  // after SOI
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan or end: no metadata after
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const std::size_t length = big_endian(bytes, at + 2, 2);
    if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
    const Bytes payload = bytes.subspan(at + 4, length - 2);
    if (marker == 0xE1 && starts_with(payload, kExifHeader)) return payload.subspan(kExifHeader.size());
    at += 2 + length;
  }
  return std::nullopt;
}

// The data of the first eXIf chunk.
std::optional<Bytes> png_exif(Bytes bytes) {
  std::size_t at = 8;  // after the signature
  while (at + 12 <= bytes.size()) {
    const std::size_t length = big_endian(bytes, at, 4);
    if (length > bytes.size() - at - 12) return std::nullopt;
    const Bytes type = bytes.subspan(at + 4, 4);
    if (starts_with(type, "eXIf")) return bytes.subspan(at + 8, length);
    if (starts_with(type, "IEND")) return std::nullopt;
    at += 12 + length;
  }
  return std::nullopt;
}

// The data of the first EXIF chunk of the RIFF container.
std::optional<Bytes> webp_exif(Bytes bytes) {
  std::size_t at = 12;  // after "RIFF", the size and "WEBP"
  while (at + 8 <= bytes.size()) {
    const std::size_t length = little_endian(bytes, at + 4, 4);
    if (length > bytes.size() - at - 8) return std::nullopt;
    if (starts_with(bytes.subspan(at, 4), "EXIF")) return bytes.subspan(at + 8, length);
    at += 8 + length + (length & 1);  // chunks are padded to an even size
  }
  return std::nullopt;
}

}  // namespace

Orientation read_exif_orientation(PhotoFormat format, std::span<const std::uint8_t> bytes) {
  std::optional<Bytes> exif;
  switch (format) {
    case PhotoFormat::jpeg: exif = jpeg_exif(bytes); break;
    case PhotoFormat::png: exif = png_exif(bytes); break;
    case PhotoFormat::webp: exif = webp_exif(bytes); break;
  }
  if (!exif) return Orientation::upright;
  return orientation_from_tiff(*exif).value_or(Orientation::upright);
}

}  // namespace velno::inspections
