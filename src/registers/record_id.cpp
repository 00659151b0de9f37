// UUID text form check for register ids.
#include "registers/record_id.hpp"

#include <cctype>

namespace velno::registers {

namespace {

// Cast to unsigned char because std::isxdigit is undefined for negative char values.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool is_hyphenated(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Hyphens at offsets 8, 13, 18 and 23 give the 8-4-4-4-12 grouping. Every other position must
    // be a hex digit in either case.
    const bool hyphen_position = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_position ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

// The form is chosen by length alone: 32 is bare hex, 36 is hyphenated, 38 is braced and 45 is a
// URN. Any other length is false.
bool is_record_id(std::string_view text) {
  switch (text.size()) {
    case 32:
      for (char c : text) {
        if (!is_hex(c)) return false;
      }
      return true;
    case 36:
      return is_hyphenated(text);
    case 38:
      // For example, "{" + 36 hyphenated characters + "}"; the inner part is checked as at length
      // 36.
      return text.front() == '{' && text.back() == '}' && is_hyphenated(text.substr(1, 36));
    case 45:
      // The "urn:uuid:" prefix is compared case-insensitively, so "URN:UUID:" also passes; the
      // remaining 36 must be hyphenated.
      return equals_ignoring_case(text.substr(0, 9), "urn:uuid:") && is_hyphenated(text.substr(9));
    default:
      return false;
  }
}

}  // namespace velno::registers
