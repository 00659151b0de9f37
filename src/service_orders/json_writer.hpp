// Writing answer objects as JSON text straight from rows: members given in ascending byte order
// of their keys (the order every object of a service-order or board answer goes out in), texts
// escaped as the canonical writer escapes them, stored JSON texts written again canonically.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "db/statement.hpp"

namespace velno::service_orders {

// Appends the stored JSON `text` written canonically (members in byte order of their keys, a
// repeated key's last value). False when it is not JSON (nothing useful is appended then).
bool append_stored_json(std::string& out, std::string_view text);

// Appends `value` canonically; false for a value that has no JSON text.
bool append_json_value(std::string& out, const nlohmann::json& value);

// Column `column` of the current row as a JSON text, or null for NULL.
nlohmann::json optional_text_value(const db::Statement& row, int column);

// One object being written into `out`; its members must come in ascending key order.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  ObjectWriter& text(std::string_view key, std::string_view value);
  ObjectWriter& optional_text(std::string_view key, const std::optional<std::string>& value);
  ObjectWriter& integer(std::string_view key, std::int64_t value);
  ObjectWriter& boolean(std::string_view key, bool value);
  ObjectWriter& null(std::string_view key);
  // Column `column` of the current row as the row mapping reads it: NULL, integer or text.
  ObjectWriter& column(std::string_view key, const db::Statement& row, int column);
  // The key, then the caller appends the value itself to out().
  std::string& member(std::string_view key);
  std::string& out() { return out_; }
  void close() { out_ += '}'; }

 private:
  void key(std::string_view key);
  std::string& out_;
  std::string_view last_key_{};
  bool first_ = true;
};

// `[object,object,…]` from objects written one after the other into `objects`, in the order of
// `rows`, each holding its object's `begin` and `end` there.
template <class Rows>
std::string join_objects(const std::string& objects, const Rows& rows) {
  std::string out;
  out.reserve(objects.size() + rows.size() + 2);
  out += '[';
  for (const auto& row : rows) {
    if (out.size() > 1) out += ',';
    out.append(objects, row.begin, row.end - row.begin);
  }
  out += ']';
  return out;
}

}  // namespace velno::service_orders
