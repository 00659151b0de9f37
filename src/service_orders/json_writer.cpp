// JSON answer text written straight from rows.
#include "service_orders/json_writer.hpp"

#include <nlohmann/json.hpp>

#include "json/canonical_json.hpp"
#include "json/json_document.hpp"
#include "json/json_text.hpp"
#include "json/record_reader.hpp"

namespace velno::service_orders {

// Parses the stored text, then writes its root again through the canonical writer. A text that
// does not parse yields false before anything is appended.
bool append_stored_json(std::string& out, std::string_view text) {
  // Read as a request: members sorted by key, a repeated key's last value kept.
  const auto document = json::parse_json(text);
  return document && json::append_canonical_json(out, json::to_nlohmann(document->root()));
}

bool append_json_value(std::string& out, const nlohmann::json& value) { return json::append_canonical_json(out, value); }

// SQL NULL becomes JSON null; anything else is taken through row.text and kept as a JSON string.
nlohmann::json optional_text_value(const db::Statement& row, int column) {
  return row.is_null(column) ? nlohmann::json(nullptr) : nlohmann::json(row.text(column));
}

void ObjectWriter::key(std::string_view key) {
  // Keys must rise strictly in byte order: after "customer" only a key such as "customer_id" may
  // follow, and a repeated key fails too.
  assert(first_ || key > last_key_);
  if (!first_) out_ += ',';
  first_ = false;
  last_key_ = key;
  json::append_json_string_replacing(out_, key);
  out_ += ':';
}

// Writes only the key and colon. The caller must append exactly one complete JSON value before the
// next member or close().
std::string& ObjectWriter::member(std::string_view name) {
  key(name);
  return out_;
}

ObjectWriter& ObjectWriter::text(std::string_view name, std::string_view value) {
  key(name);
  json::append_json_string_replacing(out_, value);
  return *this;
}

ObjectWriter& ObjectWriter::optional_text(std::string_view name, const std::optional<std::string>& value) {
  if (!value) return null(name);
  return text(name, *value);
}

ObjectWriter& ObjectWriter::integer(std::string_view name, std::int64_t value) {
  key(name);
  json::append_json_integer(out_, value);
  return *this;
}

ObjectWriter& ObjectWriter::boolean(std::string_view name, bool value) {
  key(name);
  out_ += value ? "true" : "false";
  return *this;
}

ObjectWriter& ObjectWriter::null(std::string_view name) {
  key(name);
  out_ += "null";
  return *this;
}

ObjectWriter& ObjectWriter::column(std::string_view name, const db::Statement& row, int column) {
  // The value's form follows the column's SQLite storage type in the current row. TEXT and BLOB
  // both fall to the default and are written as escaped strings.
  switch (sqlite3_column_type(row.handle(), column)) {
    case SQLITE_NULL: return null(name);
    case SQLITE_INTEGER: return integer(name, row.integer(column));
    case SQLITE_FLOAT:
      key(name);
      json::append_json_double(out_, *row.real(column));
      return *this;
    default: return text(name, row.text_view(column));
  }
}

}  // namespace velno::service_orders
