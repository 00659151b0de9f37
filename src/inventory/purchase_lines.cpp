// Purchase orders with their lines, the frozen lines' text kept with the connection (see
// purchase_lines.hpp).
#include "inventory/purchase_lines.hpp"

#include <unordered_map>
#include <vector>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "inventory/json_rows.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {
namespace {

using db::DbError;
using db::Statement;

// One order's lines as a JSON array without their received quantities: `text` with a gap at
// each `gaps` offset where that line's `received_milli` value goes.
struct LinesText {
  // `at` is an offset into `text` where this line's received value is spliced in.
  struct Gap {
    std::size_t at;
    std::string line_id;
  };
  std::string text;
  std::vector<Gap> gaps;
  std::string total;  // the lines' values summed, as JSON
};

using KeptLines = std::unordered_map<std::string, LinesText, TextHash, std::equal_to<>>;
// Kept with each connection and keyed by purchase order id; only lines of orders that are no
// longer drafts are entered.
constexpr db::KeptSlot<KeptLines> kKeptLines{"velno.inventory.frozen_purchase_lines"};

// Resets and rebinds the statement that all orders share. The extra member's writer writes
// nothing; it only records where the value belongs, and that position becomes the gap. The line id
// is column 0. The totals are summed in 128 bits, so many lines cannot overflow.
std::expected<LinesText, DbError> read_lines(Statement& lines, std::string_view purchase_id) {
  lines.reset();
  lines.bind(1, purchase_id);
  sqlite3_stmt* row = lines.handle();
  const JsonRowWriter writer(row, {"received_milli"});
  // The last column is total_cents, rounded to the nearest cent: quantity 1500 at 333 gives
  // (499500+500)/1000 = 500.
  const int total_column = sqlite3_column_count(row) - 1;
  LinesText read;
  db::Int128 total = 0;
  read.text = "[";
  while (TRY(lines.step())) {
    if (read.text.size() > 1) read.text += ',';
    std::size_t gap = 0;
    TRY(writer.append_writing(read.text, [&gap](std::string& text, std::size_t) { gap = text.size(); }));
    read.gaps.push_back({gap, std::string(column_text_view(row, 0))});
    total += sqlite3_column_int64(row, total_column);
  }
  read.text += ']';
  read.total = db::i128_to_json(total).dump();
  return read;
}

// Copies the text between gaps and writes each line's current received quantity into its gap, so
// kept text stays correct as receipts change.
void append_items(std::string& out, const LinesText& lines, const StockSums& sums) {
  std::size_t from = 0;
  for (const auto& gap : lines.gaps) {
    out.append(lines.text, from, gap.at - from);
    json::append_json_integer(out, sums.received(gap.line_id));
    from = gap.at;
  }
  out.append(lines.text, from);
}

}  // namespace

std::expected<void, DbError> append_purchases(std::string& out, sqlite3* db, const StockSums& sums,
                                              std::vector<ListRow>& rows, std::optional<std::string_view> ids) {
  KeptLines& kept = *TRY(db::kept_with_connection(db, kKeptLines));
  // Rows read inside a write may yet be rolled back (an order confirmed there may stay a draft).
  const bool may_keep = !db::in_write_transaction(db);
  auto lines = TRY(Statement::prepare(db,
                                      "SELECT *,(quantity_milli*unit_cost_cents+500)/1000 AS total_cents FROM "
                                      "purchase_items WHERE purchase_id=?1 ORDER BY rowid"));
  auto orders = TRY(ids ? Statement::prepare(db,
                                             "SELECT * FROM purchase_orders WHERE id IN (SELECT value FROM "
                                             "json_each(?1)) ORDER BY number DESC",
                                             {*ids})
                        : Statement::prepare(db, "SELECT * FROM purchase_orders ORDER BY number DESC"));
  sqlite3_stmt* order = orders.handle();
  int status_column = -1;
  for (int column = 0; column < sqlite3_column_count(order); ++column) {
    // The loop does not stop at the first match, so with two "status" columns the later one is
    // used, as JsonRowWriter does.
    if (std::string_view(sqlite3_column_name(order, column)) == "status") status_column = column;
  }
  // The index 0 matches "items", the first of the writer's extra names.
  constexpr std::size_t kItems = 0;
  const JsonRowWriter writer(order, {"items", "total_cents"});
  out += '[';
  bool first = true;
  while (TRY(orders.step())) {
    if (!first) out += ',';
    first = false;
    const auto id = column_text_view(order, 0);
    const std::size_t begin = out.size();
    // A draft's lines are read again on every call and never kept.
    const bool frozen = column_text_view(order, status_column) != "draft";
    const LinesText* found = nullptr;
    if (frozen) {
      if (const auto at = kept.find(id); at != kept.end()) found = &at->second;
    }
    // When the lines are not kept, `read` must outlive the append_writing below, which reads it
    // through `found`.
    LinesText read;
    if (!found) {
      read = TRY(read_lines(lines, id));
      if (frozen && may_keep) {
        // The pointer stays valid across later insertions, because rehashing an unordered_map does
        // not move its elements.
        found = &kept.emplace(std::string(id), std::move(read)).first->second;
      } else {
        found = &read;
      }
    }
    TRY(writer.append_writing(out, [&](std::string& text, std::size_t extra) {
      if (extra == kItems) {
        append_items(text, *found, sums);
      } else {
        text += found->total;
      }
    }));
    // Records where this order's object lies in `out`, with its id.
    rows.push_back(written_row(out, begin, id));
  }
  out += ']';
  return {};
}

}  // namespace velno::inventory
