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

// Counts the rows for which `matches(i)` holds, i from `count` − 1 down to 0 (the list's order),
// keeping the page's keys, which `add_key(i, picked)` adds.
PageKeys pick_page(std::size_t count, const Page& page, const std::function<bool(std::size_t)>& matches,
                   const std::function<void(std::size_t, PageKeys&)>& add_key);

}  // namespace velno::inventory
