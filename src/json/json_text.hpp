// Writing JSON strings and integers directly: for answers too large to build as a tree first
// (the workspace) and for the canonical texts the change commands store. Strings are written
// as nlohmann's compact dump writes them: quotation mark, backslash, \b \f \n \r \t escaped,
// other control characters as \u00xx in lower case, everything else ("/", DEL, every
// non-ASCII character) as its own UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velno::json {

// Appends `text` as a JSON string. Answers false (and leaves `out` partly written) when the
// text is not valid UTF-8: a stored canonical text must spell exactly what was sent.
bool append_json_string(std::string& out, std::string_view text);

// Appends `text` as a JSON string with each ill-formed UTF-8 sequence (its maximal
// well-formed prefix, at least one byte) written as one U+FFFD, as nlohmann's replacing
// dump does; for texts read back from the database or the file system.
void append_json_string_replacing(std::string& out, std::string_view text);

void append_json_integer(std::string& out, std::int64_t value);

}  // namespace velno::json
