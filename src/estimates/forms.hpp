// The two JSON spellings of the estimate records. The value form (members in ascending byte
// order, compact, exactly as the canonical writer of json/canonical_json.hpp spells it) is what
// the estimates store: the revision snapshot and the input of a save event. The direct form
// (members in declared order) is what the answers to the page carry. In both every member is
// written; an absent value is null. Texts that are not UTF-8 are written with U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estimates/records.hpp"
#include "estimates/totals.hpp"

namespace velno::estimates {

void append_input_value(std::string& out, const EstimateInput& input);
void append_totals_value(std::string& out, const EstimateTotals& totals);

void append_input_direct(std::string& out, const EstimateInput& input);
void append_totals_direct(std::string& out, const EstimateTotals& totals);

// Pieces shared by the writers of the answers: `"key":`, opening the object with "{" when
// `first` and after a comma otherwise; and a text or an integer that may be absent.
void append_key(std::string& out, std::string_view key, bool first = false);
void append_text(std::string& out, std::string_view text);
void append_optional_text(std::string& out, const std::optional<std::string>& text);
void append_optional_integer(std::string& out, const std::optional<std::int64_t>& value);

// A JSON array of `rows`, each element written whole by `write(out, row)`.
template <class Row, class Write>
void append_array(std::string& out, const std::vector<Row>& rows, Write write) {
  out += '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    write(out, rows[i]);
  }
  out += ']';
}

}  // namespace velno::estimates
