// Writers of the value and direct forms of EstimateInput, EstimateItem and EstimateTotals.
#include "estimates/forms.hpp"

#include "json/json_text.hpp"

namespace velno::estimates {
namespace {

using json::append_json_integer;

// Value form: members in byte order, so category precedes category_label and cost_cents; issue()
// embeds this form inside the frozen snapshot.
void append_item_value(std::string& out, const EstimateItem& item) {
  append_key(out, "category", true);
  append_text(out, item.category);
  append_key(out, "category_label");
  append_text(out, item.category_label);
  append_key(out, "cost_cents");
  append_optional_integer(out, item.cost_cents);
  append_key(out, "description");
  append_text(out, item.description);
  append_key(out, "id");
  // A missing id is written as null, so items without an id still carry the key.
  append_optional_text(out, item.id);
  append_key(out, "notes");
  append_text(out, item.notes);
  append_key(out, "price_cents");
  append_json_integer(out, item.price_cents);
  append_key(out, "quantity_milli");
  append_json_integer(out, item.quantity_milli);
  append_key(out, "source_damage_id");
  append_optional_text(out, item.source_damage_id);
  append_key(out, "unit");
  append_text(out, item.unit);
  out += '}';
}

// Direct form: the same members in the order the page receives them, opening with
// source_damage_id.
void append_item_direct(std::string& out, const EstimateItem& item) {
  append_key(out, "source_damage_id", true);
  append_optional_text(out, item.source_damage_id);
  append_key(out, "id");
  append_optional_text(out, item.id);
  append_key(out, "category");
  append_text(out, item.category);
  append_key(out, "category_label");
  append_text(out, item.category_label);
  append_key(out, "description");
  append_text(out, item.description);
  append_key(out, "unit");
  append_text(out, item.unit);
  append_key(out, "quantity_milli");
  append_json_integer(out, item.quantity_milli);
  append_key(out, "price_cents");
  append_json_integer(out, item.price_cents);
  append_key(out, "cost_cents");
  append_optional_integer(out, item.cost_cents);
  append_key(out, "notes");
  append_text(out, item.notes);
  out += '}';
}

// Each element of totals.lines is written as a bare integer inside one array.
void append_lines(std::string& out, const std::vector<std::int64_t>& lines) {
  append_array(out, lines, [](std::string& o, std::int64_t line) { append_json_integer(o, line); });
}

}  // namespace

// Opens the object with '{' when first is set and otherwise separates with ','; the key goes
// through append_text, and the caller writes the closing '}'. For example, keys a (first) then b
// give {"a":…,"b":…}.
void append_key(std::string& out, std::string_view key, bool first) {
  out += first ? '{' : ',';
  append_text(out, key);
  out += ':';
}

// Every key and value of these forms goes through this one string writer, so both are escaped the
// same way.
void append_text(std::string& out, std::string_view text) { json::append_json_string_replacing(out, text); }

// An absent text writes the bare null literal, not an empty string.
void append_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_text(out, *text);
  } else {
    out += "null";
  }
}

// The same rule for integers: absent becomes null, present becomes a JSON integer.
void append_optional_integer(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) {
    append_json_integer(out, *value);
  } else {
    out += "null";
  }
}

// Keys in byte order from conditions to vehicle_id, with each item in its value form, so the whole
// data object stays byte-ordered inside the snapshot.
void append_input_value(std::string& out, const EstimateInput& input) {
  append_key(out, "conditions", true);
  append_text(out, input.conditions);
  append_key(out, "customer_id");
  append_text(out, input.customer_id);
  append_key(out, "discount_kind");
  append_text(out, input.discount_kind);
  append_key(out, "discount_value");
  append_json_integer(out, input.discount_value);
  append_key(out, "employee_id");
  append_optional_text(out, input.employee_id);
  append_key(out, "expected_version");
  // An absent expected_version writes null, so the key is always present.
  append_optional_integer(out, input.expected_version);
  append_key(out, "id");
  append_optional_text(out, input.id);
  append_key(out, "inspection_id");
  append_optional_text(out, input.inspection_id);
  append_key(out, "issue_date");
  append_text(out, input.issue_date);
  append_key(out, "items");
  // Each item object is opened and closed by append_item_value itself.
  append_array(out, input.items, append_item_value);
  append_key(out, "notes");
  append_text(out, input.notes);
  append_key(out, "valid_until");
  append_text(out, input.valid_until);
  append_key(out, "vehicle_id");
  append_text(out, input.vehicle_id);
  out += '}';
}

void append_totals_value(std::string& out, const EstimateTotals& totals) {
  append_key(out, "discount", true);
  append_json_integer(out, totals.discount);
  append_key(out, "gross_profit");
  append_json_integer(out, totals.gross_profit);
  append_key(out, "known_cost");
  append_json_integer(out, totals.known_cost);
  append_key(out, "labor");
  append_json_integer(out, totals.labor);
  append_key(out, "lines");
  append_lines(out, totals.lines);
  append_key(out, "margin_bps");
  // margin_bps is written as text or null, not as a number.
  append_optional_text(out, totals.margin_bps);
  append_key(out, "materials");
  append_json_integer(out, totals.materials);
  append_key(out, "other");
  append_json_integer(out, totals.other);
  append_key(out, "partial_cost");
  // partial_cost is a bool written as a literal true or false.
  out += totals.partial_cost ? "true" : "false";
  append_key(out, "parts");
  append_json_integer(out, totals.parts);
  append_key(out, "subtotal");
  append_json_integer(out, totals.subtotal);
  append_key(out, "total");
  append_json_integer(out, totals.total);
  out += '}';
}

// Direct form of the input: the record fields first, then dates and texts, with discount and items
// last and each item in its direct form.
void append_input_direct(std::string& out, const EstimateInput& input) {
  append_key(out, "id", true);
  append_optional_text(out, input.id);
  append_key(out, "expected_version");
  append_optional_integer(out, input.expected_version);
  append_key(out, "customer_id");
  append_text(out, input.customer_id);
  append_key(out, "vehicle_id");
  append_text(out, input.vehicle_id);
  append_key(out, "employee_id");
  append_optional_text(out, input.employee_id);
  append_key(out, "inspection_id");
  append_optional_text(out, input.inspection_id);
  append_key(out, "issue_date");
  append_text(out, input.issue_date);
  append_key(out, "valid_until");
  append_text(out, input.valid_until);
  append_key(out, "notes");
  append_text(out, input.notes);
  append_key(out, "conditions");
  append_text(out, input.conditions);
  append_key(out, "discount_kind");
  append_text(out, input.discount_kind);
  append_key(out, "discount_value");
  append_json_integer(out, input.discount_value);
  append_key(out, "items");
  append_array(out, input.items, append_item_direct);
  out += '}';
}

// Direct form of the totals: lines and the category sums, then subtotal, discount, total and the
// cost figures; the member set matches the value form.
void append_totals_direct(std::string& out, const EstimateTotals& totals) {
  append_key(out, "lines", true);
  append_lines(out, totals.lines);
  append_key(out, "labor");
  append_json_integer(out, totals.labor);
  append_key(out, "parts");
  append_json_integer(out, totals.parts);
  append_key(out, "materials");
  append_json_integer(out, totals.materials);
  append_key(out, "other");
  append_json_integer(out, totals.other);
  append_key(out, "subtotal");
  append_json_integer(out, totals.subtotal);
  append_key(out, "discount");
  append_json_integer(out, totals.discount);
  append_key(out, "total");
  append_json_integer(out, totals.total);
  append_key(out, "known_cost");
  append_json_integer(out, totals.known_cost);
  append_key(out, "partial_cost");
  out += totals.partial_cost ? "true" : "false";
  append_key(out, "gross_profit");
  append_json_integer(out, totals.gross_profit);
  append_key(out, "margin_bps");
  // Written as text, as in the value form.
  append_optional_text(out, totals.margin_bps);
  out += '}';
}

}  // namespace velno::estimates
