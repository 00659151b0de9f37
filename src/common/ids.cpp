// Record identifiers: validation of received UUID texts and making of new version-4 ones.
#include "common/ids.hpp"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace velno {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool all_hex(std::string_view text) {
  for (char c : text)
    if (!is_hex(c)) return false;
  return true;
}

// 8-4-4-4-12 hex digits with hyphens at offsets 8, 13, 18 and 23.
bool is_hyphenated(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

// Compares the first nine characters against "urn:uuid:", with ASCII letters folded to lower case;
// it reads without a size check, so the caller must pass at least nine characters.
bool has_urn_prefix(std::string_view text) {
  constexpr std::string_view prefix = "urn:uuid:";
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Fills `bytes` from the kernel's random source, falling back to OpenSSL's generator.
bool random_bytes(unsigned char* bytes, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // getrandom may fill fewer bytes than asked, so the loop resumes at the first unfilled byte;
    // an interrupted call is retried.
    const ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Any other failure hands the whole buffer to OpenSSL, overwriting what getrandom already
      // put there.
      return RAND_bytes(bytes, static_cast<int>(size)) == 1;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::expected<void, std::string> parse_record_id(std::string_view text) {
  bool valid = false;
  // The length alone selects the form to test: 32 bare digits, 36 hyphenated, 38 with braces, and
  // 45 for the nine-character prefix plus 36.
  switch (text.size()) {
    case 32:
      valid = all_hex(text);
      break;
    case 36:
      valid = is_hyphenated(text);
      break;
    case 38:
      valid = text.front() == '{' && text.back() == '}' && is_hyphenated(text.substr(1, 36));
      break;
    case 45:
      valid = has_urn_prefix(text) && is_hyphenated(text.substr(9));
      break;
    default:
      break;
  }
  if (!valid) return std::unexpected(kInvalidRecordId);
  return {};
}

std::string new_record_id() {
  unsigned char bytes[16];
  if (!random_bytes(bytes, sizeof bytes)) {
    std::fputs("Fonte de aleatoriedade do sistema indisponível.\n", stderr);
    std::abort();
  }
  // Sets the high nibble of byte 6 to 4 (version 4) and the top two bits of byte 8 to 10 (the RFC
  // 4122 variant).
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  constexpr char digits[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += digits[bytes[i] >> 4];
    id += digits[bytes[i] & 0x0f];
  }
  return id;
}

}  // namespace velno
