// Canonical compact JSON writer (see canonical_json.hpp for the rules).
#include "json/canonical_json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

namespace velno::json {
namespace {

template <typename Integer>
void append_decimal(std::string& out, Integer value) {
  // Any 64-bit integer, sign included, takes at most 20 characters, so the 24-character buffer
  // never overflows and result.ptr always marks the end of the digits.
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

bool append_scalar(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      out += "null";
      return true;
    case nlohmann::json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return true;
    case nlohmann::json::value_t::number_integer:
      append_decimal(out, value.get<std::int64_t>());
      return true;
    // Unsigned integers are written apart, so a value above INT64_MAX held as number_unsigned
    // keeps all its digits rather than wrapping.
    case nlohmann::json::value_t::number_unsigned:
      append_decimal(out, value.get<std::uint64_t>());
      return true;
    case nlohmann::json::value_t::number_float:
      // Floating values take the canonical double form, so 1.0 is written "1.0" and stays distinct
      // from the integer 1.
      append_json_double(out, value.get<double>());
      return true;
    case nlohmann::json::value_t::string:
      return append_json_string(out, value.get_ref<const std::string&>());
    default:  // binary and discarded values have no JSON spelling
      return false;
  }
}

}  // namespace

void append_json_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero is spelled apart, keeping its sign: -0.0 becomes "-0.0".
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The shortest round-trip digits come from to_chars in scientific form,
  // "[-]d[.ddd]e[+-]xx"; they are then laid out in the plain or exponent form.
  std::array<char, 40> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  std::size_t pos = 0;
  if (text[pos] == '-') {
    out += '-';
    ++pos;
  }
  // For 1234.5, to_chars gives "1.2345e+03": digits becomes "12345" and exponent 3.
  std::string digits;
  while (pos < text.size() && text[pos] != 'e') {
    if (text[pos] != '.') digits += text[pos];
    ++pos;
  }
  int exponent = 0;
  const char* exp_begin = text.data() + pos + 1;
  // from_chars does not accept a leading '+', so it is skipped.
  if (*exp_begin == '+') ++exp_begin;
  std::from_chars(exp_begin, text.data() + text.size(), exponent);

  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // 10^(point-1) <= |value| < 10^point
  // Whole values with up to 16 integer digits are padded with zeros: 1e15 gives digits "1" and
  // point 16, hence "1", fifteen zeros and ".0"; 1e16 has point 17 and takes the exponent form.
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    append_decimal(out, point - 1);
  }
}

bool append_canonical_json(std::string& out, const nlohmann::json& value, std::size_t max_depth) {
  if (!value.is_structured()) return append_scalar(out, value);

  // One frame per open container; std::map keeps object members in byte order of the keys.
  struct Frame {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
  };
  std::vector<Frame> stack;
  const auto open = [&](const nlohmann::json& container) {
    // The root container counts as the first level, so a max_depth of 0 refuses any container
    // while a scalar root is still written.
    if (stack.size() >= max_depth) return false;
    out += container.is_object() ? '{' : '[';
    stack.push_back({&container, container.cbegin()});
    return true;
  };
  if (!open(value)) return false;

  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.container->cend()) {
      out += frame.container->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    // next has already moved past every earlier element, so only the first element goes without a
    // comma.
    if (frame.next != frame.container->cbegin()) out += ',';
    // The iterator is advanced and the element read before open, since open's push_back may
    // reallocate the stack; the next pass takes stack.back() afresh.
    const auto current = frame.next++;
    if (frame.container->is_object()) {
      if (!append_json_string(out, current.key())) return false;
      out += ':';
    }
    const nlohmann::json& element = current.value();
    if (element.is_structured()) {
      if (!open(element)) return false;  // `frame` may dangle from here on
    } else if (!append_scalar(out, element)) {
      return false;
    }
  }
  return true;
}

}  // namespace velno::json
