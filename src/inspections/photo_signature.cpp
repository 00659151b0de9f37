// Signature table of the accepted photo formats and of the image formats refused by name.
#include "inspections/photo_signature.hpp"

#include <algorithm>
#include <array>

namespace velno::inspections {

namespace {

using namespace std::string_view_literals;

bool has_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view signature) {
  if (bytes.size() < offset + signature.size()) return false;
  return std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char expected, std::uint8_t actual) { return static_cast<std::uint8_t>(expected) == actual; });
}

// Leading bytes of image formats that a decoder would know but photos may not use.
constexpr std::array kOtherImageSignatures = {
    "GIF87a"sv, "GIF89a"sv,                                     // GIF
    "II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv,                 // TIFF and BigTIFF
    "BM"sv,                                                     // BMP
    "\0\0\1\0"sv,                                               // ICO
    "DDS "sv,                                                   // DirectDraw Surface
    "#?RADIANCE"sv, "#?RGBE"sv,                                 // Radiance HDR
    "\x76\x2F\x31\x01"sv,                                       // OpenEXR
    "qoif"sv,                                                   // QOI
    "P1"sv, "P2"sv, "P3"sv, "P4"sv, "P5"sv, "P6"sv, "P7"sv,     // PNM family
    "farbfeld"sv,                                               // farbfeld
};

// AVIF: an ISO media "ftyp" box whose major brand is an AVIF brand.
bool is_avif(std::span<const std::uint8_t> bytes) {
  return has_at(bytes, 4, "ftyp") && (has_at(bytes, 8, "avif") || has_at(bytes, 8, "avis"));
}

}  // namespace

std::expected<PhotoFormat, std::string> detect_photo_format(std::span<const std::uint8_t> bytes) {
  if (has_at(bytes, 0, "\x89PNG\r\n\x1A\n"sv)) return PhotoFormat::png;
  if (has_at(bytes, 0, "\xFF\xD8\xFF"sv)) return PhotoFormat::jpeg;
  if (has_at(bytes, 0, "RIFF") && has_at(bytes, 8, "WEBP")) return PhotoFormat::webp;
  const auto known = [&](std::string_view signature) { return has_at(bytes, 0, signature); };
  const bool other_image = is_avif(bytes) || std::ranges::any_of(kOtherImageSignatures, known);
  return std::unexpected(std::string(other_image ? kUnsupportedImageFormat : kInvalidImage));
}

}  // namespace velno::inspections
