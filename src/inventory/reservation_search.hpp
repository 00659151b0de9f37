// The search texts of every stock reservation, folded once and kept, so that a search of the
// working set picks its page of reservations in memory instead of joining and folding each.
//
// A reservation's search text is velno_search of "sku name number notes employee description":
// its product's sku and name, its service order's number, the notes and the employee's name of
// its first entry, and its material's description (empty without one). Reservations and their
// entries never change and an order's number never does, so those parts are folded once; the
// products' texts and the materials' descriptions, which may change, are read again whenever
// anything was written.
// The match is the same as the movements' (movement_search.hpp).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "inventory/paging.hpp"
#include "inventory/search_texts.hpp"

namespace velno::inventory {

class ReservationSearch {
 public:
  // As MovementSearch::bring_up_to_date, for the reservations.
  std::expected<void, db::DbError> bring_up_to_date(sqlite3* db);

  // The reservations of `order` (all when none) whose search text holds `needle` (folded, not
  // empty), newest `created_at` first, then `id` descending: their number and the page's ids.
  PageKeys pick(std::string_view needle, const std::optional<std::string>& order, const Page& page) const;

 private:
  struct Reservation {
    std::int64_t rowid;
    std::string id;
    std::string created_at;
    std::uint32_t order_id;  // into order_ids_
    std::uint32_t product;   // its slot
    std::uint32_t number;    // into numbers_
    std::uint32_t notes;     // into notes_
    std::uint32_t employee;  // into employees_
  };

  std::expected<void, db::DbError> add_new_rows(sqlite3* db);
  std::expected<void, db::DbError> add_rows_after(sqlite3* db, std::int64_t after);
  std::expected<void, db::DbError> read_descriptions(sqlite3* db);

  db::Generation generation_;               // when last brought up to date
  std::vector<Reservation> reservations_;  // ascending rowid
  std::vector<std::string> descriptions_;  // by position in reservations_, folded
  std::vector<std::uint32_t> listed_;       // into reservations_, by created_at then id, ascending
  ProductSlots products_;
  DistinctTexts order_ids_;
  DistinctTexts numbers_;
  DistinctTexts notes_;
  DistinctTexts employees_;
};

}  // namespace velno::inventory
