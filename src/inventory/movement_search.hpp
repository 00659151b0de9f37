// The search texts of every stock movement, folded once and kept, so that a search of the
// working set looks at ten years of movements in memory instead of joining and folding each
// of them again.
//
// A movement's search text is velno_search of "sku name number notes employee": its product's
// sku and name, its service order's number (empty without one), its notes and the name of the
// event that wrote it, joined by single spaces. Everything but the product's texts is fixed
// once the movement is written (movements and events are append-only, an order's number never
// changes), so those parts are folded once, the repeated ones (notes, names) once per distinct
// text; the products' texts are read and folded again whenever anything was written. Folding part by part gives the
// fold of the whole: the single spaces between the parts neither combine with a neighbour nor
// change how a neighbour lowers. The match is that of LIKE '%needle%' with the needle escaped:
// the folded needle as a substring; a needle without a space lies within one part.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "inventory/paging.hpp"
#include "inventory/search_texts.hpp"

namespace velno::inventory {

class MovementSearch {
 public:
  // Unless nothing was written on any connection since the last call (the connection's
  // generation), adds the movements written since (every one the first time) and reads the
  // products' texts again. Reads only; must not run inside a transaction that writes (its rows
  // may roll back). When the table did not only grow, everything is read again. On a failure
  // the DbError is answered and the next call reads again.
  std::expected<void, db::DbError> bring_up_to_date(sqlite3* db);

  // The movements whose search text holds `needle` (already folded, not empty), newest first:
  // their number and the rowids of the page.
  PageKeys pick(std::string_view needle, const Page& page) const;

 private:
  struct Movement {
    std::int64_t rowid;
    std::uint32_t product;   // its slot
    std::uint32_t order;     // into orders_
    std::uint32_t notes;     // into notes_
    std::uint32_t employee;  // into employees_
  };

  // Adds the movements written since the last call.
  std::expected<void, db::DbError> add_new_rows(sqlite3* db);
  // Reads every movement into this object, which holds none.
  std::expected<void, db::DbError> read_every_row(sqlite3* db);
  // Reads the movements past `after` (a rowid) into this object.
  std::expected<void, db::DbError> add_rows_after(sqlite3* db, std::int64_t after);

  db::Generation generation_;        // when last brought up to date
  std::vector<Movement> movements_;  // ascending rowid
  std::string last_id_;              // the id of the last movement read
  ProductSlots products_;
  DistinctTexts orders_;  // the order's number as text, "" without one
  DistinctTexts notes_;
  DistinctTexts employees_;
};

}  // namespace velno::inventory
