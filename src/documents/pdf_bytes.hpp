// The check every PDF export makes on the page's document before any save dialog opens.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace velno::documents {

inline constexpr std::string_view kInvalidPdf = "PDF inválido ou maior que 40 MB.";
inline constexpr std::size_t kMaxPdfBytes = 41'943'040;

// Accepts 5 to 41,943,040 bytes that begin with "%PDF-" and end with "%%EOF" or "%%EOF"
// followed by a line feed; otherwise "PDF inválido ou maior que 40 MB.".
std::expected<void, std::string> validate_pdf_bytes(std::span<const std::uint8_t> bytes);

}  // namespace velno::documents
