// The workshop logo rule: a PNG, JPEG or WebP data URL of at most 2 MiB decoded.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velno::registers {

inline constexpr std::size_t kLogoMaxTextBytes = 2'800'000;
inline constexpr std::size_t kLogoMaxDecodedBytes = 2'097'152;

// Decodes standard Base64 with canonical padding (no blanks, zero trailing bits);
// none when the text is not exactly that.
std::optional<std::string> decode_base64_strict(std::string_view text);

// Checks a present logo text; the image itself is never decoded.
std::expected<void, std::string> validate_logo(std::string_view logo);

}  // namespace velno::registers
