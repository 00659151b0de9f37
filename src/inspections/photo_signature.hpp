// Which image format a photo's bytes hold, judged by their leading bytes alone.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace velno::inspections {

inline constexpr std::string_view kInvalidImage = "Imagem inválida.";
inline constexpr std::string_view kUnsupportedImageFormat = "Use fotografias PNG, JPEG ou WebP.";

enum class PhotoFormat { png, jpeg, webp };

// PNG, JPEG or WebP by signature; another image format's signature (GIF, TIFF, BMP, ICO, DDS,
// Radiance HDR, OpenEXR, AVIF, QOI, PNM, farbfeld) gives "Use fotografias PNG, JPEG ou WebP.",
// anything else "Imagem inválida.". The file's name and declared type play no part.
std::expected<PhotoFormat, std::string> detect_photo_format(std::span<const std::uint8_t> bytes);

}  // namespace velno::inspections
