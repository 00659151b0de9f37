// Connection functions: accent- and case-insensitive search folding (velno_search) and the
// 128-bit sum aggregate (velno_sum128), with their C++ companions.
#include "db/sql_functions.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "common/text.hpp"
#include "db/db_error.hpp"
#include "db/hardening.hpp"

namespace velno::db {
namespace {

constexpr auto kAggregateOverflow = "Aggregate exceeds i128";
constexpr int kFunctionFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
constexpr std::int64_t kJsonSafeInteger = (std::int64_t{1} << 53) - 1;

void velno_search(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
    sqlite3_result_error(context, "velno_search expects a text argument", -1);
    return;
  }
  const unsigned char* bytes = sqlite3_value_text(arguments[0]);
  const int length = sqlite3_value_bytes(arguments[0]);
  if (bytes == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (!is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)))) {
    sqlite3_result_error(context, "velno_search expects well-formed UTF-8", -1);
    return;
  }
  // Nothing may unwind through the engine: a failed allocation or conversion fails the statement.
  try {
    const std::string folded = normalize_search_text(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

// The accumulator lives in SQLite's per-group context, which is zeroed on first use and only
// 8-byte aligned: it is copied in and out rather than accessed as an Int128 in place.
void velno_sum128_step(sqlite3_context* context, int, sqlite3_value** arguments) {
  const int type = sqlite3_value_type(arguments[0]);
  if (type == SQLITE_NULL) return;
  if (type != SQLITE_INTEGER) {
    sqlite3_result_error(context, "velno_sum128 expects integer arguments", -1);
    return;
  }
  void* slot = sqlite3_aggregate_context(context, sizeof(Int128));
  if (slot == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  Int128 total;
  std::memcpy(&total, slot, sizeof total);
  if (__builtin_add_overflow(total, static_cast<Int128>(sqlite3_value_int64(arguments[0])), &total)) {
    sqlite3_result_error(context, kAggregateOverflow, -1);
    return;
  }
  std::memcpy(slot, &total, sizeof total);
}

void velno_sum128_final(sqlite3_context* context) {
  Int128 total = 0;
  if (void* slot = sqlite3_aggregate_context(context, 0)) std::memcpy(&total, slot, sizeof total);
  const std::string text = i128_to_string(total);
  sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

template <typename Json>
void replace_integer_fields(Json& object, std::initializer_list<std::string_view> names) {
  if (!object.is_object()) return;
  for (const auto name : names) {
    const auto member = object.find(name);
    if (member == object.end()) continue;
    if (member->is_number_integer() && !member->is_number_unsigned()) {
      *member = Json(i128_to_json(member->template get<std::int64_t>()));
    } else if (member->is_number_unsigned()) {
      const auto value = member->template get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        *member = Json(i128_to_json(static_cast<Int128>(value)));
    }
  }
}

}  // namespace

std::expected<void, std::string> register_sql_functions(sqlite3* connection) {
  if (auto hardened = harden_connection(connection); !hardened) return hardened;
  int rc = sqlite3_create_function_v2(connection, "velno_search", 1, kFunctionFlags, nullptr, velno_search,
                                      nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(connection, "velno_sum128", 1, kFunctionFlags, nullptr, nullptr,
                                    velno_sum128_step, velno_sum128_final, nullptr);
  }
  if (rc != SQLITE_OK) return std::unexpected(db_error_message(sqlite_error(connection, rc)));
  return {};
}

namespace {

// A failure of the Unicode library (it runs out of memory) throws std::bad_alloc rather than
// folding to an emptied text, which would match the wrong rows.
std::string normalize_with_icu(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) throw std::bad_alloc();
  const auto source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const icu::UnicodeString decomposed = nfd->normalize(source, status);
  if (U_FAILURE(status) || source.isBogus() || decomposed.isBogus()) throw std::bad_alloc();
  icu::UnicodeString kept;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) kept.append(c);
    i += U16_LENGTH(c);
  }
  kept.toLower(icu::Locale::getRoot());
  if (kept.isBogus()) throw std::bad_alloc();
  std::string folded;
  kept.toUTF8String(folded);
  return folded;
}

// Below U+0100 the folding goes character by character (no character there combines with a
// neighbour, and none lowers by context), so a table made once by the full path above gives
// the same text at a fraction of the cost: searches fold every row they look at, and
// Portuguese texts stay in this range.
const std::array<std::string, 256>& latin1_folding() {
  static const auto table = [] {
    std::array<std::string, 256> folded;
    for (char32_t c = 0; c < 256; ++c) {
      std::string text;
      append_utf8(text, c);
      folded[c] = normalize_with_icu(text);
    }
    return folded;
  }();
  return table;
}

}  // namespace

std::string normalize_search_text(std::string_view text) {
  const auto& table = latin1_folding();
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      folded += table[lead];
      ++i;
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      folded += table[((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)];
      i += 2;
    } else {
      return normalize_with_icu(text);
    }
  }
  return folded;
}

std::string like_pattern(std::string_view search) {
  std::string pattern = "%";
  for (const char c : normalize_search_text(trim_unicode_whitespace(search))) {
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

std::string i128_to_string(Int128 value) {
  // Works on the negative magnitude so that the smallest value needs no special case.
  const bool negative = value < 0;
  Int128 rest = negative ? value : -value;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' - static_cast<int>(rest % 10)));
    rest /= 10;
  } while (rest != 0);
  return negative ? "-" + digits : digits;
}

nlohmann::json i128_to_json(Int128 value) {
  if (value >= -kJsonSafeInteger && value <= kJsonSafeInteger) return static_cast<std::int64_t>(value);
  return i128_to_string(value);
}

void i128_fields_to_json(nlohmann::json& object, std::initializer_list<std::string_view> names) {
  replace_integer_fields(object, names);
}

void i128_fields_to_json(nlohmann::ordered_json& object, std::initializer_list<std::string_view> names) {
  replace_integer_fields(object, names);
}

}  // namespace velno::db
