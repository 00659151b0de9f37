// Reading the whole register for the page.
//
// The lists are read in table order and sorted here rather than with the ORDER BY of the shared
// register row readers (db/register_rows.hpp), into exactly their order: the engine's sorter
// carries every column of every row and costs more than the reading itself at tens of
// thousands of records. Each row is written once as JSON text; only small sort entries move.
#include "registers/workspace.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "db/database.hpp"
#include "registers/json_text.hpp"
#include "registers/statement.hpp"
#include "registers/workshop.hpp"
#include "registers/workshop_json.hpp"

namespace velno::registers {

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

struct ListShape {
  std::string_view select;
  std::string_view count;
  std::span<const std::string_view> keys;  // the object's keys, one per column, in order
  int sort_column;
  bool fold_sort_text;  // the NOCASE collation: A to Z folded
  int integer_column;   // an optional integer within the signed 32-bit range; -1 when none
  int optional_column;  // the one other column that may be NULL (archived_at)
};

// Every column must hold its declared kind: text, or for the optional ones also NULL, and the
// integer column an integer within 32 bits. The strict schema keeps it so; a file changed
// behind the program's back fails the reading instead of reaching the page.
std::expected<void, db::DbError> check_column(sqlite3_stmt* statement, const ListShape& shape, int column) {
  const int type = sqlite3_column_type(statement, column);
  if (type == SQLITE_NULL && (column == shape.integer_column || column == shape.optional_column)) return {};
  if (column == shape.integer_column) {
    const auto value = sqlite3_column_int64(statement, column);
    if (type == SQLITE_INTEGER && value >= INT32_MIN && value <= INT32_MAX) return {};
  } else if (type == SQLITE_TEXT) {
    return {};
  }
  return std::unexpected(db::other_error("coluna " + std::string(shape.keys[static_cast<std::size_t>(column)]) +
                                         " com valor de tipo inesperado"));
}

// Writes every row of the list's statement as one JSON object and records its sort texts.
std::expected<WrittenRows, db::DbError> write_rows(sqlite3* db, const ListShape& shape) {
  WrittenRows written;
  {
    // Room for the rows up front: growing a buffer of tens of megabytes copies it each time.
    auto count = Statement::prepare(db, shape.count);
    if (!count) return std::unexpected(std::move(count).error());
    if (auto counted = count->step(); !counted) return std::unexpected(std::move(counted).error());
    const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(count->integer(0), 0));
    written.rows.reserve(rows);
    written.text.reserve(rows * kRowTextEstimate);
    written.keys.reserve(rows * kRowKeysEstimate);
  }
  std::vector<std::string> member_openings;  // `{"id":` then `,"name":` …
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    member_openings.push_back((i == 0 ? "{\"" : ",\"") + std::string(shape.keys[i]) + "\":");
  }
  auto statement = Statement::prepare(db, shape.select);
  if (!statement) return std::unexpected(std::move(statement).error());
  sqlite3_stmt* raw = statement->handle();
  while (true) {
    auto row = statement->step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return written;
    WrittenRow entry{};
    entry.text_begin = written.text.size();
    for (int column = 0; column < static_cast<int>(shape.keys.size()); ++column) {
      written.text += member_openings[static_cast<std::size_t>(column)];
      if (auto checked = check_column(raw, shape, column); !checked) return std::unexpected(std::move(checked).error());
      if (sqlite3_column_type(raw, column) == SQLITE_NULL) {
        written.text += "null";
      } else if (column == shape.integer_column) {
        append_json_integer(written.text, sqlite3_column_int64(raw, column));
      } else {
        append_json_string(written.text, column_text(raw, column));
      }
    }
    written.text += '}';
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

constexpr std::string_view kCustomerKeys[] = {"id",      "name",  "document",   "phone",      "email",
                                              "address", "notes", "created_at", "updated_at", "archived_at"};
constexpr std::string_view kVehicleKeys[] = {"id",    "customer_id", "plate",      "brand",      "model",      "year",
                                             "color", "notes",       "created_at", "updated_at", "archived_at"};

const ListShape kCustomers{
    "SELECT id,name,document,phone,email,address,notes,created_at,updated_at,archived_at FROM customers",
    "SELECT count(*) FROM customers", kCustomerKeys, 1, true, -1, 9};
const ListShape kVehicles{
    "SELECT id,customer_id,plate,brand,model,year,color,notes,created_at,updated_at,archived_at FROM vehicles",
    "SELECT count(*) FROM vehicles", kVehicleKeys, 8, false, 5, 10};

std::expected<std::string, db::DbError> read_snapshot(sqlite3* db, const std::filesystem::path& database_path) {
  auto transaction = Transaction::begin(db, Transaction::Kind::deferred);
  if (!transaction) return std::unexpected(std::move(transaction).error());
  auto workshop = read_workshop(db);
  if (!workshop) return std::unexpected(std::move(workshop).error());
  auto customers = write_rows(db, kCustomers);
  if (!customers) return std::unexpected(std::move(customers).error());
  auto vehicles = write_rows(db, kVehicles);
  if (!vehicles) return std::unexpected(std::move(vehicles).error());
  auto version = db::read_schema_version(db);
  if (!version) return std::unexpected(std::move(version).error());
  if (auto committed = transaction->commit(); !committed) return std::unexpected(std::move(committed).error());

  const auto customer_order = customers->order(false);  // by name, then id
  const auto vehicle_order = vehicles->order(true);     // newest first, then id
  std::string text;
  text.reserve(customers->text.size() + vehicles->text.size() + customers->rows.size() + vehicles->rows.size() + 4096);
  text += "{\"workshop\":";
  text += serialize_workshop(*workshop).dump(-1, ' ', false, Json::error_handler_t::replace);
  text += ",\"customers\":";
  append_array(text, *customers, customer_order);
  text += ",\"vehicles\":";
  append_array(text, *vehicles, vehicle_order);
  text += ",\"schema_version\":";
  append_json_integer(text, *version);
  text += ",\"database_path\":";
  // On Linux a path is bytes: those that are not UTF-8 become U+FFFD.
  append_json_string(text, database_path.native());
  text += '}';
  return text;
}

}  // namespace

std::expected<bridge::RawJson, std::string> load_workspace(sqlite3* db, const std::filesystem::path& database_path) {
  auto snapshot = read_snapshot(db, database_path);
  if (!snapshot) return std::unexpected(db::db_error_message(std::move(snapshot).error()));
  return bridge::RawJson{std::move(*snapshot)};
}

}  // namespace velno::registers
