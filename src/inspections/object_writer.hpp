// Writing one JSON object key by key straight into an answer's text, in the order the keys are
// given: the inspection answers are written this way rather than built as a tree first. Keys
// are the program's own names (written unescaped); texts read back from the database are
// written with ill-formed UTF-8 as U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_text.hpp"

namespace velno::inspections {

class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;
  ~ObjectWriter() { out_ += '}'; }

  ObjectWriter& text(std::string_view key, std::string_view value) {
    name(key);
    json::append_json_string_replacing(out_, value);
    return *this;
  }
  ObjectWriter& optional_text(std::string_view key, const std::optional<std::string>& value) {
    return value ? text(key, *value) : null(key);
  }
  ObjectWriter& integer(std::string_view key, std::int64_t value) {
    name(key);
    json::append_json_integer(out_, value);
    return *this;
  }
  ObjectWriter& optional_integer(std::string_view key, const std::optional<std::int64_t>& value) {
    return value ? integer(key, *value) : null(key);
  }
  ObjectWriter& null(std::string_view key) { return raw(key, "null"); }
  // A value already written as JSON text.
  ObjectWriter& raw(std::string_view key, std::string_view json) {
    name(key);
    out_ += json;
    return *this;
  }
  // The key, after which the caller writes the value itself.
  std::string& value(std::string_view key) {
    name(key);
    return out_;
  }

 private:
  void name(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
  }

  std::string& out_;
  bool first_ = true;
};

}  // namespace velno::inspections
