// Turns the bytes of an inspection photo into the two stored JPEG files: the optimised photo
// (longer side at most 2400 pixels, file at most 1 MiB) and the thumbnail (within 360 × 360).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velno::inspections {

inline constexpr std::size_t kMaxPhotoInputBytes = 10'485'760;
inline constexpr std::size_t kMaxStoredPhotoBytes = 1'048'576;
inline constexpr std::uint32_t kThumbnailSide = 360;

inline constexpr std::string_view kPhotoInputTooLarge = "Cada fotografia deve ter até 10 MB.";
inline constexpr std::string_view kInvalidImageDimensions = "Dimensões de imagem inválidas.";
inline constexpr std::string_view kTooManyMegapixels = "Use imagens de até 32 megapixels.";
inline constexpr std::string_view kDecodeOutsideLimits =
    "Não foi possível decodificar a imagem dentro dos limites de segurança.";
inline constexpr std::string_view kPhotoOverBudget = "Não foi possível otimizar a fotografia para até 1 MB.";
inline constexpr std::string_view kPhotoEncodeFailed = "Falha ao otimizar imagem.";
inline constexpr std::string_view kThumbnailEncodeFailed = "Falha ao criar miniatura.";

struct ProcessedPhoto {
  std::vector<std::uint8_t> photo_jpeg;
  std::vector<std::uint8_t> thumbnail_jpeg;
  std::uint32_t width = 0;  // of the optimised photo, at least 1
  std::uint32_t height = 0;
};

// Validates, decodes, orients, resizes and encodes a PNG, JPEG or WebP photo; or answers the
// first refusal sentence (the format sentences of photo_signature.hpp included). Pure: reads
// only `bytes`, writes nothing and needs no database, so callers run it before taking the
// database lock. Deterministic for given bytes; safe to call from several threads at once.
std::expected<ProcessedPhoto, std::string> process_photo_bytes(std::span<const std::uint8_t> bytes);

}  // namespace velno::inspections
