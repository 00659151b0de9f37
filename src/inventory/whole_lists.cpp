// The inventory's whole lists, kept and patched (see whole_lists.hpp).
//
// From the moment lists are kept, the connection notes every row it writes to the tables they
// are read from. While no other connection has committed, the lists as the database holds them
// now are the kept ones with the noted rows read again: a row written and rolled back reads as
// it was. A noted delete, or a write that could not be noted, reads everything again.
#include "inventory/whole_lists.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "inventory/paging.hpp"
#include "inventory/purchase_lines.hpp"
#include "inventory/stock_sums.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {
namespace {

using db::DbError;
using db::Statement;

struct KeptLists {
  db::Generation generation;  // when `lists` were read or brought up to date; noting since
  std::shared_ptr<const WholeLists> lists;
  // The last lists read inside a write transaction, and when: kept only once that transaction
  // is known to have committed (keep_whole_lists_committed).
  db::Generation read_in_write;
  std::shared_ptr<const WholeLists> uncommitted;
};
constexpr db::KeptSlot<KeptLists> kKeptLists{"velno.inventory.whole_lists"};

constexpr std::string_view kNotedTables[] = {"inventory_products",   "purchase_orders",
                                             "purchase_items",       "suppliers",
                                             "inventory_movements",  "inventory_reservation_entries",
                                             "inventory_reservations", "inventory_events"};

// A guess of the lists' size from their lengths, so that tens of megabytes are not copied again
// and again as the text grows.
std::expected<std::size_t, DbError> estimated_size(sqlite3* db) {
  auto counts = TRY(Statement::prepare(db,
                                       "SELECT (SELECT count(*) FROM inventory_products),(SELECT count(*) FROM "
                                       "purchase_orders),(SELECT count(*) FROM purchase_items)"));
  TRY(counts.step());
  return static_cast<std::size_t>(counts.integer(0) * 520 + counts.integer(1) * 330 + counts.integer(2) * 330);
}

// The products of `statement` (SELECT * FROM inventory_products …) with their balances.
std::expected<void, DbError> append_products(std::string& out, Statement& statement, const StockSums& sums,
                                             std::vector<ListRow>& rows) {
  sqlite3_stmt* row = statement.handle();
  const JsonRowWriter writer(row, {"balance_milli", "reserved_milli", "available_milli"});
  int name = -1;
  for (int column = 0; column < sqlite3_column_count(row); ++column) {
    if (std::string_view(sqlite3_column_name(row, column)) == "name") name = column;
  }
  out += '[';
  while (TRY(statement.step())) {
    if (out.back() != '[') out += ',';
    const auto id = column_text_view(row, 0);
    const std::size_t begin = out.size();
    const std::int64_t balance = sums.balance(id);
    const std::int64_t held = sums.reserved(id);
    const std::int64_t values[] = {balance, held, balance - held};
    TRY(writer.append_writing(
        out, [&values](std::string& text, std::size_t extra) { json::append_json_integer(text, values[extra]); }));
    rows.push_back(written_row(out, begin, id, "name", column_text_view(row, name)));
  }
  out += ']';
  return {};
}

std::expected<void, DbError> append_suppliers(std::string& out, sqlite3* db) {
  out += ",\"suppliers\":";
  return append_rows(out, db, "SELECT * FROM suppliers ORDER BY name COLLATE NOCASE,id");
}

std::expected<ListCounts, DbError> count_lists(sqlite3* db) {
  auto counts = TRY(Statement::prepare(db,
                                       "SELECT (SELECT count(*) FROM inventory_movements),(SELECT count(*) FROM "
                                       "inventory_reservations),(SELECT count(*) FROM inventory_events)"));
  TRY(counts.step());
  return ListCounts{counts.integer(0), counts.integer(1), counts.integer(2)};
}

// The rows of `table` among `rowids` (written by this connection, possibly more than once or
// rolled back) that exist now.
std::expected<std::int64_t, DbError> rows_present(sqlite3* db, std::string_view table,
                                                  const std::vector<std::int64_t>& rowids) {
  if (rowids.empty()) return 0;
  std::string list = "[";
  for (const auto rowid : rowids) {
    if (list.size() > 1) list += ',';
    json::append_json_integer(list, rowid);
  }
  list += ']';
  auto count = TRY(Statement::prepare(
      db, sql_text({"SELECT count(*) FROM ", table, " WHERE rowid IN (SELECT value FROM json_each(?1))"}), {list}));
  TRY(count.step());
  return count.integer(0);
}

// `base`'s counts with the rows noted since: the counted tables are only ever inserted into (the
// schema aborts their updates and deletes), so each noted row that exists is a new one.
std::expected<ListCounts, DbError> patch_counts(sqlite3* db, const ListCounts& base, const db::NotedRows& noted) {
  const auto added = [&](std::string_view table) { return rows_present(db, table, noted.by_table.find(table)->second); };
  return ListCounts{base.movements + TRY(added("inventory_movements")),
                    base.reservations + TRY(added("inventory_reservations")),
                    base.events + TRY(added("inventory_events"))};
}

// The products and purchases as written: one text and where each row lies in it.
struct FlatLists {
  std::string text;  // ,"products":[…],"purchases":[…]
  std::vector<ListRow> products, purchases;
};

// Blocks of about this size: small enough that writing one again costs little beside the
// change, large enough that the answer copies few of them.
constexpr std::size_t kBlockBytes = 64 * 1024;

std::shared_ptr<const RowPlaces> places_of(const std::vector<ListRow>& rows, std::string_view text) {
  auto places = std::make_shared<RowPlaces>();
  places->reserve(rows.size());
  for (std::uint32_t at = 0; at < rows.size(); ++at) places->emplace(rows[at].id(text), at);
  return places;
}

// `flat` as `lists`' blocks: each begins at a row (the first at the text's start), and the
// purchases begin a block of their own.
void cut_into_blocks(WholeLists& lists, const FlatLists& flat) {
  const std::string_view text = flat.text;
  std::size_t block_begin = 0;
  const auto end_block = [&](std::size_t at) {
    lists.blocks.push_back(std::make_shared<const std::string>(text.substr(block_begin, at - block_begin)));
    block_begin = at;
  };
  const auto place = [&](const std::vector<ListRow>& rows, std::vector<PlacedRow>& placed, bool new_block) {
    placed.reserve(rows.size());
    for (const auto& row : rows) {
      if (new_block || row.begin - block_begin >= kBlockBytes) end_block(row.begin);
      new_block = false;
      ListRow in_block = row;
      in_block.begin -= block_begin;
      in_block.end -= block_begin;
      placed.push_back({static_cast<std::uint32_t>(lists.blocks.size()), in_block});
    }
  };
  place(flat.products, lists.products, false);
  place(flat.purchases, lists.purchases, true);
  end_block(text.size());
  lists.blocks_size = text.size();
  lists.product_places = places_of(flat.products, text);
  lists.purchase_places = places_of(flat.purchases, text);
}

// The blocks of `lists` as one text again.
FlatLists flatten(const WholeLists& lists) {
  FlatLists flat;
  flat.text.reserve(lists.blocks_size);
  std::vector<std::size_t> starts;
  starts.reserve(lists.blocks.size());
  for (const auto& block : lists.blocks) {
    starts.push_back(flat.text.size());
    flat.text += *block;
  }
  const auto unplace = [&starts](const std::vector<PlacedRow>& placed, std::vector<ListRow>& rows) {
    rows.reserve(placed.size());
    for (const auto& [block, row] : placed) {
      ListRow in_text = row;
      in_text.begin += starts[block];
      in_text.end += starts[block];
      rows.push_back(in_text);
    }
  };
  unplace(lists.products, flat.products);
  unplace(lists.purchases, flat.purchases);
  return flat;
}

std::expected<WholeLists, DbError> read_lists(sqlite3* db) {
  const auto sums = TRY(stock_sums(db));
  FlatLists flat;
  auto& out = flat.text;
  out.reserve(TRY(estimated_size(db)));
  out += ",\"products\":";
  auto products = TRY(Statement::prepare(db, "SELECT * FROM inventory_products ORDER BY name COLLATE NOCASE,id"));
  TRY(append_products(out, products, sums, flat.products));
  out += ",\"purchases\":";
  TRY(append_purchases(out, db, sums, flat.purchases));
  WholeLists lists;
  cut_into_blocks(lists, flat);
  TRY(append_suppliers(lists.suppliers, db));
  lists.counts = TRY(count_lists(db));
  return lists;
}

// The ids of the rows one of `sql`'s statements (each reading ?1, a JSON array of rowids)
// finds, as a JSON array text; empty when nothing was noted.
std::expected<std::string, DbError> changed_ids(sqlite3* db, std::string_view sql, const db::NotedRows& noted,
                                                std::initializer_list<std::string_view> tables) {
  std::string rowids = "[";
  for (const auto table : tables) {
    for (const auto rowid : noted.by_table.find(table)->second) {
      if (rowids.size() > 1) rowids += ',';
      json::append_json_integer(rowids, rowid);
    }
  }
  rowids += ']';
  std::string ids = "[";
  if (rowids.size() == 2) return ids + ']';
  auto found = TRY(Statement::prepare(db, sql, {rowids}));
  while (TRY(found.step())) {
    if (ids.size() > 1) ids += ',';
    json::append_json_string(ids, found.text_view(0));
  }
  return ids + ']';
}

// The ids of a list in its order, from `sql`.
std::expected<std::vector<std::string>, DbError> list_order(sqlite3* db, std::string_view sql) {
  auto rows = TRY(Statement::prepare(db, sql));
  std::vector<std::string> ids;
  while (TRY(rows.step())) ids.emplace_back(rows.text_view(0));
  return ids;
}

// One list of `base` written again into `out` as a JSON array, with the rows in `fresh` (their
// texts in `fresh_text`) in place of the kept ones. The kept order holds unless a row is new or
// its order key changed: the list's order is then read with `order_sql`. False when a row of that
// order is neither kept nor read again (an id the text writes escaped): nothing can be patched.
std::expected<bool, DbError> patch_list(std::string& out, std::vector<ListRow>& rows, sqlite3* db,
                                        std::string_view base_text, const std::vector<ListRow>& base,
                                        const std::vector<ListRow>& fresh, std::string_view fresh_text,
                                        std::string_view order_sql) {
  std::unordered_map<std::string_view, const ListRow*> replaced;
  for (const auto& row : fresh) replaced.emplace(row.id(fresh_text), &row);
  std::size_t still = 0;
  for (const auto& row : base) {
    const auto found = replaced.find(row.id(base_text));
    if (found != replaced.end() && found->second->key(fresh_text) == row.key(base_text)) ++still;
  }
  const auto append = [&](const ListRow& row, std::string_view text) {
    if (out.back() != '[') out += ',';
    ListRow moved = row;
    moved.begin = out.size();
    out.append(text.substr(row.begin, row.end - row.begin));
    moved.end = out.size();
    rows.push_back(moved);
  };
  out += '[';
  rows.reserve(base.size() + fresh.size());
  if (still == fresh.size()) {
    for (const auto& row : base) {
      const auto found = replaced.find(row.id(base_text));
      if (found == replaced.end()) {
        append(row, base_text);
      } else {
        append(*found->second, fresh_text);
      }
    }
  } else {
    std::unordered_map<std::string_view, const ListRow*> kept;
    for (const auto& row : base) kept.emplace(row.id(base_text), &row);
    for (const auto& id : TRY(list_order(db, order_sql))) {
      if (const auto found = replaced.find(id); found != replaced.end()) {
        append(*found->second, fresh_text);
      } else if (const auto old = kept.find(id); old != kept.end()) {
        append(*old->second, base_text);
      } else {
        return false;
      }
    }
  }
  out += ']';
  return true;
}

// The rows in `fresh` (their texts in `fresh_text`) written into `lists` in place of their
// `rows`: only their blocks are written again. False when a row is not in the list or its order
// key changed (it would move): `lists` is then partly written.
bool replace_in_place(WholeLists& lists, std::vector<PlacedRow>& rows, const RowPlaces& places,
                      const std::vector<ListRow>& fresh, std::string_view fresh_text) {
  for (const auto& row : fresh) {
    const auto found = places.find(row.id(fresh_text));
    if (found == places.end()) return false;
    PlacedRow& placed = rows[found->second];
    const std::string& block = *lists.blocks[placed.block];
    if (placed.row.key(block) != row.key(fresh_text)) return false;
    const std::string_view text = fresh_text.substr(row.begin, row.end - row.begin);
    const std::size_t old_size = placed.row.end - placed.row.begin;
    auto written = std::make_shared<std::string>();
    written->reserve(block.size() - old_size + text.size());
    written->append(block, 0, placed.row.begin).append(text).append(block, placed.row.end);
    ListRow in_block = row;
    in_block.begin = placed.row.begin;
    in_block.end = placed.row.begin + text.size();
    placed.row = in_block;
    // The rows after it in its block move by the difference (unsigned: wraps back when shorter).
    for (auto later = found->second + 1; later < rows.size() && rows[later].block == placed.block; ++later) {
      rows[later].row.begin = rows[later].row.begin + text.size() - old_size;
      rows[later].row.end = rows[later].row.end + text.size() - old_size;
    }
    lists.blocks_size = lists.blocks_size + text.size() - old_size;
    lists.blocks[placed.block] = std::move(written);
  }
  return true;
}

// `base` with the rows noted since it was kept written again, as the caller's transaction sees
// them; none when they cannot be placed (see patch_list).
std::expected<std::optional<WholeLists>, DbError> patch_lists(sqlite3* db, const WholeLists& base, const db::NotedRows& noted) {
  const auto sums = TRY(stock_sums(db));
  const auto products = TRY(changed_ids(
      db,
      "SELECT id FROM inventory_products WHERE rowid IN (SELECT value FROM json_each(?1)) "
      "UNION SELECT product_id FROM inventory_movements WHERE rowid IN (SELECT value FROM json_each(?1)) "
      "UNION SELECT r.product_id FROM inventory_reservation_entries e JOIN inventory_reservations r ON "
      "r.id=e.reservation_id WHERE e.rowid IN (SELECT value FROM json_each(?1))",
      noted, {"inventory_products", "inventory_movements", "inventory_reservation_entries"}));
  const auto purchases = TRY(changed_ids(
      db,
      "SELECT id FROM purchase_orders WHERE rowid IN (SELECT value FROM json_each(?1)) "
      "UNION SELECT purchase_id FROM purchase_items WHERE rowid IN (SELECT value FROM json_each(?1)) "
      "UNION SELECT i.purchase_id FROM inventory_movements m JOIN purchase_items i ON i.id=m.purchase_item_id "
      "WHERE m.rowid IN (SELECT value FROM json_each(?1))",
      noted, {"purchase_orders", "purchase_items", "inventory_movements"}));

  // A noted rowid of one table may be read as one of another in the unions above: that only
  // writes a row again that had not changed.
  std::string fresh_text;
  std::vector<ListRow> fresh_products, fresh_purchases;
  auto product_rows = TRY(Statement::prepare(
      db, "SELECT * FROM inventory_products WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY rowid", {products}));
  TRY(append_products(fresh_text, product_rows, sums, fresh_products));
  TRY(append_purchases(fresh_text, db, sums, fresh_purchases, purchases));

  WholeLists lists = base;
  if (!replace_in_place(lists, lists.products, *base.product_places, fresh_products, fresh_text) ||
      !replace_in_place(lists, lists.purchases, *base.purchase_places, fresh_purchases, fresh_text)) {
    // A row is new or moves: the lists are written again whole, in the order read from the rows.
    const FlatLists flat = flatten(base);
    FlatLists patched;
    auto& out = patched.text;
    out.reserve(flat.text.size() + fresh_text.size());
    out += ",\"products\":";
    if (!TRY(patch_list(out, patched.products, db, flat.text, flat.products, fresh_products, fresh_text,
                        "SELECT id FROM inventory_products ORDER BY name COLLATE NOCASE,id"))) {
      return std::nullopt;
    }
    out += ",\"purchases\":";
    if (!TRY(patch_list(out, patched.purchases, db, flat.text, flat.purchases, fresh_purchases, fresh_text,
                        "SELECT id FROM purchase_orders ORDER BY number DESC"))) {
      return std::nullopt;
    }
    lists = WholeLists{};
    cut_into_blocks(lists, patched);
    lists.suppliers = base.suppliers;
  }
  if (!noted.by_table.find("suppliers")->second.empty()) {
    lists.suppliers.clear();
    TRY(append_suppliers(lists.suppliers, db));
  }
  lists.counts = TRY(patch_counts(db, base.counts, noted));
  return lists;
}

// The lists as the caller's transaction sees them, kept when `keep` (what it sees is committed).
std::expected<std::shared_ptr<const WholeLists>, DbError> current_lists(sqlite3* db, bool keep) {
  auto& kept = *TRY(db::kept_with_connection(db, kKeptLists));
  kept.uncommitted = nullptr;  // a later read supersedes it
  const auto now = TRY(db::current_generation(db));
  if (kept.lists && kept.generation == now) return kept.lists;
  std::shared_ptr<const WholeLists> lists;
  if (kept.lists && kept.generation.data_version == now.data_version) {
    const auto* noted = TRY(db::noted_rows(db));
    if (noted && noted->complete && !noted->deleted) {
      if (auto patched = TRY(patch_lists(db, *kept.lists, *noted))) {
        lists = std::make_shared<const WholeLists>(std::move(*patched));
      }
    }
  }
  if (!lists) {
    if (keep) kept.lists = nullptr;  // dropped before the new ones are read
    lists = std::make_shared<const WholeLists>(TRY(read_lists(db)));
  }
  if (keep) {
    kept.lists = nullptr;
    TRY(db::start_noting_rows(db, kNotedTables));
    kept.lists = lists;
    kept.generation = now;
  } else if (db::in_write_transaction(db)) {
    kept.uncommitted = lists;
    kept.read_in_write = now;
  }
  return lists;
}

}  // namespace

void WholeLists::append_products_and_purchases(std::string& out) const {
  for (const auto& block : blocks) out += *block;
}

std::expected<std::shared_ptr<const WholeLists>, DbError> whole_lists(sqlite3* db) {
  return current_lists(db, !db::in_write_transaction(db));
}

std::expected<void, DbError> prepare_whole_lists(sqlite3* db) {
  TRY(current_lists(db, true));
  return {};
}

void keep_whole_lists_committed(sqlite3* db, bool committed) {
  const auto kept_lists = db::kept_with_connection(db, kKeptLists);
  if (!kept_lists) return;
  auto& kept = **kept_lists;
  const auto lists = std::exchange(kept.uncommitted, nullptr);
  if (!committed || !lists || db::in_write_transaction(db)) return;
  // Nothing written since the read, on this connection or another: the lists are the rows now.
  const auto now = db::current_generation(db);
  if (!now || *now != kept.read_in_write) return;
  kept.lists = nullptr;
  if (!db::start_noting_rows(db, kNotedTables)) return;
  kept.lists = lists;
  kept.generation = *now;
}

}  // namespace velno::inventory
