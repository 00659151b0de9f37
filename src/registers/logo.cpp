// Workshop logo check: data URL prefix, strict Base64 payload, image signature and size.
#include "registers/logo.hpp"

#include <array>
#include <cstdint>

namespace velno::registers {

namespace {

// Value of a Base64 alphabet character, or -1.
int base64_value(char c) {
  // Maps the 64-character standard alphabet to 0..63; '=' and URL-safe '-' and '_' give -1 and are
  // refused.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool starts_with_bytes(std::string_view data, std::string_view signature) {
  return data.size() >= signature.size() && data.substr(0, signature.size()) == signature;
}

bool has_signature(std::string_view prefix, std::string_view data) {
  using namespace std::string_view_literals;
  // The media type must match exactly, lower case included, with the ";base64" marker; any other
  // prefix, such as image/gif, fails.
  if (prefix == "data:image/png;base64") return starts_with_bytes(data, "\x89PNG\r\n\x1A\n"sv);
  if (prefix == "data:image/jpeg;base64") return starts_with_bytes(data, "\xFF\xD8\xFF"sv);
  if (prefix == "data:image/webp;base64") {
    // Only the two four-byte tags at offsets 0 and 8 are compared; bytes 4 to 7 are not checked.
    return data.size() >= 12 && data.substr(0, 4) == "RIFF" && data.substr(8, 4) == "WEBP";
  }
  return false;
}

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // At most two trailing '=' count as padding. In "A===", the third '=' falls inside the data and
  // is refused by base64_value.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t data_chars = text.size() - padding;
  std::uint32_t buffer = 0;
  int bits = 0;
  // Each character adds 6 bits, and a byte is emitted whenever 8 are available. For "TQ==": T=19
  // and Q=16 give buffer 1232 and 12 bits, so one byte (1232>>4)&0xFF = 77 is emitted and the 4
  // leftover bits are 0.
  for (std::size_t i = 0; i < data_chars; ++i) {
    const int value = base64_value(text[i]);
    if (value < 0) return std::nullopt;
    // The buffer may overflow its high bits on long input; only the low bits still pending are
    // ever read, so that does not matter.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // Canonical form: the leftover bits of the last group must be zero.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  // "TR==" would leave leftover bits 0001 and be refused above, so each byte string has only one
  // accepted encoding.
  return out;
}

std::expected<void, std::string> validate_logo(std::string_view logo) {
  constexpr auto kInvalidLogo = "Logo inválido.";
  // Checked before decoding so oversized text is never decoded. A 2,097,152-byte image needs
  // 2,796,204 Base64 characters, which fits under 2,800,000 with the prefix.
  if (logo.size() > kLogoMaxTextBytes) return std::unexpected("Logo excede 2 MB.");
  // The first comma splits the prefix from the payload, so a comma inside the payload makes it
  // fail to decode.
  const auto comma = logo.find(',');
  if (comma == std::string_view::npos) return std::unexpected(kInvalidLogo);
  const auto decoded = decode_base64_strict(logo.substr(comma + 1));
  if (!decoded) return std::unexpected(kInvalidLogo);
  // The decoded size is rechecked, because the text limit alone admits slightly more than 2 MiB of
  // data.
  if (!has_signature(logo.substr(0, comma), *decoded) || decoded->size() > kLogoMaxDecodedBytes) {
    return std::unexpected("Use logo PNG, JPEG ou WebP de até 2 MB.");
  }
  return {};
}

}  // namespace velno::registers
