// Folded search texts of the stock reservations, kept (see reservation_search.hpp).
#include "inventory/reservation_search.hpp"

#include <algorithm>
#include <tuple>

#include "common/expected.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "inventory/json_rows.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {

std::expected<void, db::DbError> ReservationSearch::add_rows_after(sqlite3* db, std::int64_t after) {
  // The inner joins drop any reservation whose product, order, first entry or that entry's event
  // has no row.
  auto rows = TRY(db::Statement::prepare(
      db,
      "SELECT b.rowid,b.id,b.created_at,b.order_id,p.rowid,o.number,first.notes,actor.employee_name FROM "
      "inventory_reservations b JOIN inventory_products p ON p.id=b.product_id JOIN service_orders o ON "
      "o.id=b.order_id JOIN inventory_reservation_entries first ON first.id=b.initial_entry_id JOIN "
      "inventory_events actor ON actor.id=first.event_id WHERE b.rowid>?1 ORDER BY b.rowid",
      {after}));
  sqlite3_stmt* row = rows.handle();
  std::vector<Reservation> added;
  while (TRY(rows.step())) {
    // Rows arrive in rowid order and are appended, which keeps reservations_ ascending by rowid
    // for the binary search in read_descriptions.
    added.push_back({.rowid = sqlite3_column_int64(row, 0),
                     .id = std::string(column_text_view(row, 1)),
                     .created_at = std::string(column_text_view(row, 2)),
                     .order_id = order_ids_.add(std::string(column_text_view(row, 3))),
                     .product = products_.slot(sqlite3_column_int64(row, 4)),
                     .number = numbers_.add(std::string(column_text_view(row, 5))),
                     .notes = notes_.add(db::normalize_search_text(column_text_view(row, 6))),
                     .employee = employees_.add(db::normalize_search_text(column_text_view(row, 7)))});
  }
  // Nothing was added, so the order of listed_ still holds and the sort is skipped.
  if (added.empty()) return {};
  for (auto& reservation : added) {
    // The index is taken before the push, so it is the new reservation's position.
    listed_.push_back(static_cast<std::uint32_t>(reservations_.size()));
    reservations_.push_back(std::move(reservation));
  }
  // Text order is byte order, as SQLite's BINARY collation compares.
  std::ranges::sort(listed_, [this](std::uint32_t a, std::uint32_t b) {
    return std::tie(reservations_[a].created_at, reservations_[a].id) <
           std::tie(reservations_[b].created_at, reservations_[b].id);
  });
  return {};
}

std::expected<void, db::DbError> ReservationSearch::bring_up_to_date(sqlite3* db) {
  // add_new_rows runs first because read_descriptions sizes its vector by reservations_, which
  // must already hold the new rows.
  return refresh_after_writes(db, generation_, [&]() -> std::expected<void, db::DbError> {
    TRY(add_new_rows(db));
    TRY(products_.read_texts(db));
    return read_descriptions(db);
  });
}

std::expected<void, db::DbError> ReservationSearch::read_descriptions(sqlite3* db) {
  // Reservations without a material keep an empty description.
  std::vector<std::string> descriptions(reservations_.size());
  auto materials = TRY(db::Statement::prepare(db,
                                              "SELECT b.rowid,mat.description FROM inventory_reservations b JOIN "
                                              "service_order_materials mat ON mat.id=b.material_id"));
  while (TRY(materials.step())) {
    // A material row whose rowid is not among the kept reservations is skipped.
    const auto at = std::ranges::lower_bound(reservations_, materials.integer(0), {}, &Reservation::rowid);
    if (at != reservations_.end() && at->rowid == materials.integer(0)) {
      descriptions[static_cast<std::size_t>(at - reservations_.begin())] =
          db::normalize_search_text(column_text_view(materials.handle(), 1));
    }
  }
  descriptions_ = std::move(descriptions);
  return {};
}

std::expected<void, db::DbError> ReservationSearch::add_new_rows(sqlite3* db) {
  if (reservations_.empty()) return add_rows_after(db, 0);
  // When the last kept rowid still holds the same id, only rows after it are new; otherwise
  // everything is read again.
  if (TRY(only_grew(db, "SELECT id FROM inventory_reservations WHERE rowid=?1", reservations_.back().rowid,
                    reservations_.back().id))) {
    return add_rows_after(db, reservations_.back().rowid);
  }
  // The rebuild fills a separate object and replaces this one only on success, so a failure leaves
  // the kept texts as they were.
  ReservationSearch fresh;
  TRY(fresh.add_rows_after(db, 0));
  *this = std::move(fresh);
  return {};
}

PageKeys ReservationSearch::pick(std::string_view needle, const std::optional<std::string>& order,
                                 const Page& page) const {
  std::optional<std::uint32_t> wanted;
  if (order) {
    const auto found = order_ids_.index.find(*order);
    // An order id never seen among the reservations matches none, and the page is answered without
    // scanning.
    if (found == order_ids_.index.end()) return pick_page(0, page, {}, {});
    wanted = found->second;
  }
  const auto& products = products_.texts();
  const auto& descriptions = descriptions_;

  // The parts are joined with spaces, so a needle without a space can only match inside one part;
  // each part's texts are then tested once through `holding` flags instead of per reservation. "ab
  // cd", with a product ending in "ab" and a number starting with "cd", matches only through the
  // joined text.
  const bool within_one_part = needle.find(' ') == std::string_view::npos;
  std::vector<char> product, number, notes, employee, description;
  if (within_one_part) {
    product = holding(products, needle);
    number = holding(numbers_.texts, needle);
    notes = holding(notes_.texts, needle);
    employee = holding(employees_.texts, needle);
    description = holding(descriptions, needle);
  }
  // Reused across the predicate's calls so each joined text reuses the same buffer.
  std::string text;
  return pick_page(
      listed_.size(), page,
      [&](std::size_t i) {
        const std::uint32_t at = listed_[i];
        const Reservation& r = reservations_[at];
        if (wanted && r.order_id != *wanted) return false;
        if (within_one_part) {
          return product[r.product] || number[r.number] || notes[r.notes] || employee[r.employee] ||
                 description[at];
        }
        text.assign(products[r.product]).append(" ").append(numbers_.texts[r.number]).append(" ");
        text.append(notes_.texts[r.notes]).append(" ").append(employees_.texts[r.employee]).append(" ");
        // Descriptions are indexed by position in reservations_, not by position in listed_.
        text.append(descriptions[at]);
        return text.find(needle) != std::string::npos;
      },
      [this](std::size_t i, PageKeys& picked) {
        const std::string& id = reservations_[listed_[i]].id;
        if (picked.keys.size() > 1) picked.keys += ',';
        json::append_json_string_replacing(picked.keys, id);
      });
}

}  // namespace velno::inventory
