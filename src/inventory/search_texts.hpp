// Pieces of the kept search texts of movements and reservations: distinct folded texts, the
// products' folded "sku name" by slot, and the page of a list picked by a match.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "inventory/paging.hpp"

namespace velno::inventory {

// Whether each text holds `needle`.
std::vector<char> holding(const std::vector<std::string>& texts, std::string_view needle);

// Distinct texts, each once, by index.
struct DistinctTexts {
  std::vector<std::string> texts;
  std::unordered_map<std::string, std::uint32_t> index;

  std::uint32_t add(std::string text);
};

// The products that kept rows refer to, each by a slot (its rowid never changes; its sku and
// name may, so they are read again after anything was written).
class ProductSlots {
 public:
  std::uint32_t slot(std::int64_t product_rowid);
  // Reads velno_search of "sku name" of each slotted product. Reads only; on a failure the
  // texts are left as they were.
  std::expected<void, db::DbError> read_texts(sqlite3* db);
  // The texts last read, by slot.
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::unordered_map<std::int64_t, std::uint32_t> slots_;
  std::vector<std::string> texts_;
};

// Runs `refresh` unless nothing was written on any connection since `generation`, which then
// becomes the connection's generation; after a failed refresh it is unset, so the next call
// runs it again.
std::expected<void, db::DbError> refresh_after_writes(sqlite3* db, db::Generation& generation,
                                                      const std::function<std::expected<void, db::DbError>()>& refresh);

// Whether a table whose rows are never updated or deleted, and whose new rows take rowids above
// the last, still holds its row `last_rowid` with the id `last_id` (`select_id` selects the id
// at rowid ?1): then every row read before is still there, and only the rows after it are new.
std::expected<bool, db::DbError> only_grew(sqlite3* db, std::string_view select_id, std::int64_t last_rowid,
                                           std::string_view last_id);

// Counts the rows for which `matches(i)` holds, i from `count` − 1 down to 0 (the list's order),
// keeping the page's keys, which `add_key(i, picked)` adds.
PageKeys pick_page(std::size_t count, const Page& page, const std::function<bool(std::size_t)>& matches,
                   const std::function<void(std::size_t, PageKeys&)>& add_key);

}  // namespace velno::inventory
