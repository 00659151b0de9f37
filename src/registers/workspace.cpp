// Reading the whole register for the page.
//
// The lists are read in table order and sorted here rather than with an ORDER BY ("name
// COLLATE NOCASE, id" and "created_at DESC, id", kept in the tests as the reference), into
// exactly that order: the engine's sorter carries every column of every row and costs more
// than the reading itself at tens of thousands of records. Each row is written once as JSON
// text; only small sort entries move.
#include "registers/workspace.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "common/expected.hpp"
#include "db/database.hpp"
#include "db/statement.hpp"
#include "json/json_text.hpp"
#include "registers/register_rows.hpp"
#include "registers/workshop.hpp"
#include "registers/workshop_json.hpp"

namespace velno::registers {

using db::Statement;
using db::Transaction;

namespace {

// Where one row's JSON text and its sort texts lie in the buffers of WrittenRows.
struct WrittenRow {
  std::size_t text_begin, text_end;
  std::size_t key_begin, key_end;  // the text the list is ordered by
  std::size_t id_begin, id_end;    // the id, which breaks ties
};

// A row's place in the order: the first 16 bytes of its sort text (big-endian, zero-padded)
// decide most comparisons without touching the texts.
struct SortEntry {
  std::uint64_t prefix[2];
  std::uint32_t row;
};

struct WrittenRows {
  std::string text;
  std::string keys;
  std::vector<WrittenRow> rows;

  std::string_view key(std::uint32_t row) const {
    return std::string_view(keys).substr(rows[row].key_begin, rows[row].key_end - rows[row].key_begin);
  }
  std::string_view id(std::uint32_t row) const {
    return std::string_view(keys).substr(rows[row].id_begin, rows[row].id_end - rows[row].id_begin);
  }

  // The rows ordered by their sort text in byte order (reversed when `descending`), then by id.
  std::vector<SortEntry> order(bool descending) const {
    std::vector<SortEntry> entries(rows.size());
    for (std::uint32_t row = 0; row < rows.size(); ++row) {
      const auto sort_text = key(row);
      SortEntry& entry = entries[row];
      entry.row = row;
      entry.prefix[0] = entry.prefix[1] = 0;
      for (std::size_t i = 0; i < 16; ++i) {
        const std::uint64_t byte = i < sort_text.size() ? static_cast<unsigned char>(sort_text[i]) : 0u;
        entry.prefix[i / 8] = (entry.prefix[i / 8] << 8) | byte;
      }
    }
    std::ranges::sort(entries, [&](const SortEntry& a, const SortEntry& b) {
      if (a.prefix[0] != b.prefix[0]) return (a.prefix[0] < b.prefix[0]) != descending;
      if (a.prefix[1] != b.prefix[1]) return (a.prefix[1] < b.prefix[1]) != descending;
      const auto key_a = key(a.row), key_b = key(b.row);
      if (key_a != key_b) return (key_a < key_b) != descending;
      return id(a.row) < id(b.row);
    });
    return entries;
  }
};

// Typical sizes of one written row and of its sort texts; a guess only sizes the first buffer.
constexpr std::size_t kRowTextEstimate = 400;
constexpr std::size_t kRowKeysEstimate = 64;

unsigned char fold_ascii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

std::string_view column_text(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string_view();
}

// A list of the workspace: its rows and the column it is ordered by.
struct ListShape {
  const RegisterShape& rows;
  int sort_column;
  bool fold_sort_text;  // the NOCASE collation: A to Z folded
};

// Writes every row of the table as one JSON object and records its sort texts.
std::expected<WrittenRows, db::DbError> write_rows(sqlite3* db, const ListShape& shape) {
  WrittenRows written;
  {
    // Room for the rows up front: growing a buffer of tens of megabytes copies it each time.
    auto count = TRY(Statement::prepare(db, "SELECT count(*) FROM " + std::string(shape.rows.table)));
    TRY(count.step());
    const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(count.integer(0), 0));
    written.rows.reserve(rows);
    written.text.reserve(rows * kRowTextEstimate);
    written.keys.reserve(rows * kRowKeysEstimate);
  }
  auto statement = TRY(Statement::prepare(db, register_select_sql(shape.rows)));
  sqlite3_stmt* raw = statement.handle();
  while (TRY(statement.step())) {
    WrittenRow entry{};
    entry.text_begin = written.text.size();
    TRY(append_register_row(written.text, raw, shape.rows));
    entry.text_end = written.text.size();
    entry.key_begin = written.keys.size();
    const auto sort_text = column_text(raw, shape.sort_column);
    if (shape.fold_sort_text) {
      // NOCASE compares bytes with A to Z folded, then the shorter text first: exactly the
      // byte order of the folded text.
      for (char c : sort_text) written.keys += static_cast<char>(fold_ascii(static_cast<unsigned char>(c)));
    } else {
      written.keys += sort_text;
    }
    entry.key_end = entry.id_begin = written.keys.size();
    written.keys += column_text(raw, 0);
    entry.id_end = written.keys.size();
    written.rows.push_back(entry);
  }
  return written;
}

void append_array(std::string& out, const WrittenRows& written, const std::vector<SortEntry>& order) {
  out += '[';
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) out += ',';
    const auto& row = written.rows[order[i].row];
    out.append(written.text, row.text_begin, row.text_end - row.text_begin);
  }
  out += ']';
}

const ListShape kCustomers{kCustomerShape, 1, true};   // by name, ASCII letters folded
const ListShape kVehicles{kVehicleShape, 8, false};     // by created_at

std::expected<std::string, db::DbError> read_snapshot(sqlite3* db, const std::filesystem::path& database_path) {
  auto transaction = TRY(Transaction::begin(db, Transaction::Kind::deferred));
  const auto workshop = TRY(read_workshop(db));
  const auto customers = TRY(write_rows(db, kCustomers));
  const auto vehicles = TRY(write_rows(db, kVehicles));
  const int version = TRY(db::read_schema_version(db));
  TRY(transaction.commit());

  const auto customer_order = customers.order(false);  // by name, then id
  const auto vehicle_order = vehicles.order(true);     // newest first, then id
  std::string text;
  text.reserve(customers.text.size() + vehicles.text.size() + customers.rows.size() + vehicles.rows.size() + 4096);
  text += "{\"workshop\":";
  text += serialize_workshop(workshop).dump(-1, ' ', false, Json::error_handler_t::replace);
  text += ",\"customers\":";
  append_array(text, customers, customer_order);
  text += ",\"vehicles\":";
  append_array(text, vehicles, vehicle_order);
  text += ",\"schema_version\":";
  json::append_json_integer(text, version);
  text += ",\"database_path\":";
  // On Linux a path is bytes: those that are not UTF-8 become U+FFFD.
  json::append_json_string_replacing(text, database_path.native());
  text += '}';
  return text;
}

}  // namespace

std::expected<bridge::RawJson, std::string> load_workspace(db::DatabaseGuard& db) {
  auto snapshot = TRY(read_snapshot(db.connection(), db.path()));
  return bridge::RawJson{std::move(snapshot)};
}

}  // namespace velno::registers
