// Statement rows written straight into JSON text, members in ascending byte order of their names
// as the answers of the inventory reads keep them: the working set holds whole lists, too large
// to build as a tree first. Each value is written as db::row_to_json_object maps it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"

namespace velno::inventory {

class JsonRowWriter {
 public:
  // The members of a row of `statement`: its columns by name (of two columns of one name the
  // later one) and `extra_names`, whose values the caller supplies per row.
  JsonRowWriter(sqlite3_stmt* statement, std::vector<std::string> extra_names = {});

  // Appends the statement's current row as one object; `extra_values` are the extra members'
  // JSON texts in the order of `extra_names`. INTEGER → integer, REAL → number (non-finite →
  // null), TEXT → string (ill-formed UTF-8 → U+FFFD), NULL → null; a BLOB answers an error
  // (no inventory column holds one), with `out` then partly written.
  std::expected<void, db::DbError> append(std::string& out, std::span<const std::string_view> extra_values = {}) const;

  // The same, with each extra member's value written by `write_extra(out, index of its name)`.
  using ExtraWriter = std::function<void(std::string& out, std::size_t extra)>;
  std::expected<void, db::DbError> append_writing(std::string& out, const ExtraWriter& write_extra) const;

 private:
  struct Member {
    std::string key;  // "\"name\":"
    int column;       // the statement's column, or -1 - index into the extra values
  };
  sqlite3_stmt* statement_;
  std::vector<Member> members_;
};

// A row of a list written as text: where its object lies in the list's text, and where in the
// object its id and what orders it besides (a product's name) are written (the JSON strings'
// texts, as escaped there).
// Plain offsets, so that a list of tens of thousands of rows is copied without allocating.
struct ListRow {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint32_t id_at = 0, id_size = 0;    // from `begin`
  std::uint32_t key_at = 0, key_size = 0;  // from `begin`; none without a key

  std::string_view id(std::string_view text) const { return text.substr(begin + id_at, id_size); }
  std::string_view key(std::string_view text) const { return text.substr(begin + key_at, key_size); }
};

// The row just written to `text` from `begin`, its id `id` and its key `key` found as the
// members "id" and `key_member` write them.
ListRow written_row(std::string_view text, std::size_t begin, std::string_view id,
                    std::string_view key_member = {}, std::string_view key = {});

// The text of column `column` of the current row, valid until the next step (empty for NULL).
std::string_view column_text_view(sqlite3_stmt* statement, int column);

}  // namespace velno::inventory
