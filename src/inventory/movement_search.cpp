// Folded search texts of the stock movements, kept (see movement_search.hpp).
#include "inventory/movement_search.hpp"

#include <algorithm>
#include <optional>

#include "common/expected.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "inventory/json_rows.hpp"
#include "inventory/stock_sums.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {
namespace {

// Values of a table's rows by the hash of their id, for the first read of every movement: one
// pass over each joined table costs a fraction of what looking each movement's rows up costs.
// The rows a movement refers to exist (foreign keys), so an id whose hash no other id shares
// finds its own row; a shared hash finds nothing and the movement is read through SQL.
class ByIdHash {
 public:
  // Entries are appended unsorted, so every add must come before seal, and find is only meaningful
  // after seal.
  void add(std::string_view id, std::uint32_t value) { entries_.push_back({hash(id), value}); }
  // Sorting by hash alone is enough, since equal_range in find searches only by hash.
  void seal() { std::ranges::sort(entries_, {}, &Entry::hash); }
  std::optional<std::uint32_t> find(std::string_view id) const {
    const auto [first, last] = std::ranges::equal_range(entries_, hash(id), {}, &Entry::hash);
    // Only hashes are compared, never the ids themselves. An id whose hash no other entry shares
    // gets that entry's value, which is correct only if the id was itself added. Zero matches, or
    // two or more (a collision, or one id added twice), give nullopt. For example, if two product
    // ids hash alike, both come back empty and their movements fall back to SQL.
    if (last - first != 1) return std::nullopt;
    return first->value;
  }

 private:
  // No id text is kept, only its hash, so entries with equal hashes cannot be told apart. That is
  // why find refuses them.
  struct Entry {
    std::uint64_t hash;
    std::uint32_t value;
  };
  static std::uint64_t hash(std::string_view id) { return std::hash<std::string_view>{}(id); }
  std::vector<Entry> entries_;
};

// Folds each distinct text once into `texts`.
class Folding {
 public:
  explicit Folding(DistinctTexts& texts) : texts_(texts) {}
  // Gives the index of `text`'s folded form in `texts_`. The first time a raw text is seen, it is
  // folded with normalize_search_text and added; each later sight of the same raw text returns the
  // remembered index without folding again.
  std::uint32_t add(std::string_view text) {
    const auto found = seen_.find(text);
    if (found != seen_.end()) return found->second;
    const std::uint32_t index = texts_.add(db::normalize_search_text(text));
    // The map keeps its own copy of the key, since the caller's view need not outlive this call.
    seen_.emplace(std::string(text), index);
    return index;
  }

 private:
  DistinctTexts& texts_;
  // With equal_to<>, find can look up a string_view without first building a std::string.
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> seen_;
};

}  // namespace

// Builds the three hash maps first, then makes one pass over the movements in rowid order,
// resolving each one through the maps. Only a movement with a miss is read again through the
// joined single-row statement.
std::expected<void, db::DbError> MovementSearch::read_every_row(sqlite3* db) {
  ByIdHash products, orders, events;
  Folding notes(notes_), names(employees_);
  auto product_rows = TRY(db::Statement::prepare(db, "SELECT id,rowid FROM inventory_products"));
  while (TRY(product_rows.step())) products.add(product_rows.text_view(0), products_.slot(product_rows.integer(1)));
  auto order_rows = TRY(db::Statement::prepare(db, "SELECT id,number FROM service_orders"));
  while (TRY(order_rows.step())) orders.add(order_rows.text_view(0), orders_.add(std::string(order_rows.text_view(1))));
  auto event_rows = TRY(db::Statement::prepare(db, "SELECT id,employee_name FROM inventory_events"));
  while (TRY(event_rows.step())) events.add(event_rows.text_view(0), names.add(event_rows.text_view(1)));
  // All three maps must be sealed before the loop below calls find on them.
  products.seal();
  orders.seal();
  events.seal();

  // A movement with a NULL order_id takes this index, the empty text, because no order row exists
  // to look up.
  const std::uint32_t no_order = orders_.add("");
  // Prepared once and rebound for each movement that misses in a map.
  auto one = TRY(db::Statement::prepare(
      db,
      "SELECT p.rowid,o.number,e.employee_name FROM inventory_movements m JOIN inventory_products p ON "
      "p.id=m.product_id JOIN inventory_events e ON e.id=m.event_id LEFT JOIN service_orders o ON o.id=m.order_id "
      "WHERE m.rowid=?1"));
  auto rows = TRY(db::Statement::prepare(
      db, "SELECT rowid,id,product_id,order_id,notes,event_id FROM inventory_movements ORDER BY rowid"));
  std::vector<Movement> read;
  std::string last_id;
  while (TRY(rows.step())) {
    auto product = products.find(rows.text_view(2));
    auto order = rows.is_null(3) ? std::optional(no_order) : orders.find(rows.text_view(3));
    auto employee = events.find(rows.text_view(5));
    // Any one miss re-reads all three values through SQL, so every value of the movement comes
    // from the same path.
    if (!product || !order || !employee) {
      // The statement is reset before it is bound again, because it was already stepped for an
      // earlier movement.
      one.reset();
      one.bind(1, rows.integer(0));
      if (!TRY(one.step())) continue;  // without its product or event it matches nothing
      product = products_.slot(one.integer(0));
      order = orders_.add(std::string(one.text_view(1)));
      employee = names.add(one.text_view(2));
    }
    // Notes are folded through the Folding cache on both paths, so each distinct note is folded
    // once.
    read.push_back({.rowid = rows.integer(0),
                    .product = *product,
                    .order = *order,
                    .notes = notes.add(rows.text_view(4)),
                    .employee = *employee});
    // Kept so that add_new_rows can later check that the last known movement still carries this
    // id.
    last_id = rows.text_view(1);
  }
  // Only movements_ and last_id_ wait until the whole pass has succeeded; the texts and slots were
  // filled along the way.
  movements_ = std::move(read);
  last_id_ = std::move(last_id);
  return {};
}

// Reads only the rows past `after` in one joined query. The inner joins drop a movement that lacks
// its product or event. Notes and names are folded once per row here, without the Folding cache.
std::expected<void, db::DbError> MovementSearch::add_rows_after(sqlite3* db, std::int64_t after) {
  auto rows = TRY(db::Statement::prepare(
      db,
      "SELECT m.rowid,m.id,p.rowid,o.number,m.notes,e.employee_name FROM inventory_movements m JOIN "
      "inventory_products p ON p.id=m.product_id JOIN inventory_events e ON e.id=m.event_id LEFT JOIN service_orders o "
      "ON o.id=m.order_id WHERE m.rowid>?1 ORDER BY m.rowid",
      {after}));
  sqlite3_stmt* row = rows.handle();
  std::vector<Movement> added;
  // Starts from the current id, so that with no new rows last_id_ keeps its value.
  std::string last_id = last_id_;
  while (TRY(rows.step())) {
    added.push_back({.rowid = sqlite3_column_int64(row, 0),
                     .product = products_.slot(sqlite3_column_int64(row, 2)),
                     .order = orders_.add(std::string(column_text_view(row, 3))),
                     .notes = notes_.add(db::normalize_search_text(column_text_view(row, 4))),
                     .employee = employees_.add(db::normalize_search_text(column_text_view(row, 5)))});
    last_id = column_text_view(row, 1);
  }
  // Appended after the loop; rowids stay ascending because the query orders by rowid and every
  // rowid is greater than `after`.
  movements_.insert(movements_.end(), added.begin(), added.end());
  last_id_ = std::move(last_id);
  return {};
}

std::expected<void, db::DbError> MovementSearch::bring_up_to_date(sqlite3* db) {
  // Inside the refresh, new movements are added first and then the products' texts are read again.
  return refresh_after_writes(db, generation_, [&]() -> std::expected<void, db::DbError> {
    TRY(add_new_rows(db));
    return products_.read_texts(db);
  });
}

std::expected<void, db::DbError> MovementSearch::add_new_rows(sqlite3* db) {
  // An empty list means nothing has been read yet, or the table held no movements last time;
  // either way everything is read.
  if (movements_.empty()) return read_every_row(db);
  // When the last known movement still has the same id, only the rows after it are read.
  if (TRY(only_grew(db, "SELECT id FROM inventory_movements WHERE rowid=?1", movements_.back().rowid, last_id_))) {
    return add_rows_after(db, movements_.back().rowid);
  }
  // Otherwise a new object is filled so that read_every_row starts empty, as it requires. If that
  // read fails, `*this` is left unchanged.
  MovementSearch fresh;
  TRY(fresh.read_every_row(db));
  *this = std::move(fresh);
  return {};
}

PageKeys MovementSearch::pick(std::string_view needle, const Page& page) const {
  const auto& products = products_.texts();
  const auto add_key = [this](std::size_t i, PageKeys& picked) {
    // The keys start as "[", so a length above one means a key is already written and a comma must
    // come first.
    if (picked.keys.size() > 1) picked.keys += ',';
    json::append_json_integer(picked.keys, movements_[i].rowid);
  };
  // A needle without a space can only lie within one part. So each part's texts are checked once
  // by holding, and each movement then just indexes the results with its part indices.
  if (needle.find(' ') == std::string_view::npos) {
    const auto product = holding(products, needle);
    const auto order = holding(orders_.texts, needle);
    const auto notes = holding(notes_.texts, needle);
    const auto employee = holding(employees_.texts, needle);
    return pick_page(
        movements_.size(), page,
        [&](std::size_t i) {
          const Movement& m = movements_[i];
          return product[m.product] || order[m.order] || notes[m.notes] || employee[m.employee];
        },
        add_key);
  }
  // A needle with a space may cross the boundary between parts, for example the end of a product's
  // name and the start of an order number. So each movement's whole text is rebuilt in this reused
  // buffer and searched.
  std::string text;
  return pick_page(
      movements_.size(), page,
      [&](std::size_t i) {
        const Movement& m = movements_[i];
        text.assign(products[m.product]).append(" ").append(orders_.texts[m.order]).append(" ");
        text.append(notes_.texts[m.notes]).append(" ").append(employees_.texts[m.employee]);
        return text.find(needle) != std::string::npos;
      },
      add_key);
}

}  // namespace velno::inventory
