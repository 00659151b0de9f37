// Length checks of stored finance texts (see stored_text.hpp).
#include "finance/stored_text.hpp"

#include "common/expected.hpp"
#include "common/text.hpp"

namespace velno::finance {
namespace {

// What SQLite's trim() with one argument leaves: the text without spaces at either end.
std::string_view trim_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::expected<void, std::string> require_stored_length(std::string_view text, std::size_t minimum,
                                                       std::size_t maximum, ColumnLength measure) {
  TRY(check_text_length(text, minimum, maximum));
  const std::string_view measured = measure == ColumnLength::trimmed ? trim_spaces(text) : text;
  if (count_scalar_values(measured) > maximum) {
    return std::unexpected(text_length_sentence(minimum, maximum));
  }
  return {};
}

}  // namespace velno::finance
