// Length checks of the finance texts that are stored: the rule's own count, and the count the
// column's CHECK makes of the text as it will be stored.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace velno::finance {

// How a column's CHECK measures its text: SQLite's length(trim(x)), whose trim() removes
// only spaces, or length(x) of the whole text.
enum class ColumnLength { trimmed, whole };

// check_text_length's rule (characters of the text trimmed of Unicode white space, no NUL),
// and then the column's measure held to the same maximum: the rule trims tabs and line breaks
// that the column counts, and such a text gets the field's sentence ("Informe entre <min> e
// <max> caracteres.") rather than the database's general one.
std::expected<void, std::string> require_stored_length(std::string_view text, std::size_t minimum,
                                                       std::size_t maximum, ColumnLength measure);

}  // namespace velno::finance
