// Pieces of the kept search texts (see search_texts.hpp).
#include "inventory/search_texts.hpp"

#include "common/expected.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "inventory/json_rows.hpp"

namespace velno::inventory {

// Each entry is 1 when its text contains `needle`, else 0, in the same order as `texts`.
std::vector<char> holding(const std::vector<std::string>& texts, std::string_view needle) {
  std::vector<char> hits(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) hits[i] = texts[i].find(needle) != std::string::npos;
  return hits;
}

// `try_emplace` inserts only an unseen text, at the next index; a duplicate pushes nothing and
// answers its first index. For example, adding "a", "b", "a" answers 0, 1, 0. The vector takes a
// copy of the map's key, since `text` was moved into the map.
std::uint32_t DistinctTexts::add(std::string text) {
  const auto [at, added] = index.try_emplace(std::move(text), static_cast<std::uint32_t>(texts.size()));
  if (added) texts.push_back(at->first);
  return at->second;
}

// A rowid seen for the first time gets the slot count before its insertion, so slots run 0, 1, 2…
// in first-seen order; a repeated rowid keeps its slot.
std::uint32_t ProductSlots::slot(std::int64_t product_rowid) {
  return slots_.try_emplace(product_rowid, static_cast<std::uint32_t>(slots_.size())).first->second;
}

// Fills a local vector and swaps it in only after the whole scan, so an early return from a failed
// step leaves `texts_` untouched. A slotted product with no row keeps an empty text.
std::expected<void, db::DbError> ProductSlots::read_texts(sqlite3* db) {
  std::vector<std::string> texts(slots_.size());
  auto rows = TRY(db::Statement::prepare(db, "SELECT rowid,sku||' '||name FROM inventory_products"));
  while (TRY(rows.step())) {
    const auto slot = slots_.find(rows.integer(0));
    if (slot != slots_.end()) texts[slot->second] = db::normalize_search_text(column_text_view(rows.handle(), 1));
  }
  texts_ = std::move(texts);
  return {};
}

std::expected<void, db::DbError> refresh_after_writes(sqlite3* db, db::Generation& generation,
                                                      const std::function<std::expected<void, db::DbError>()>& refresh) {
  const auto now = TRY(db::current_generation(db));
  if (now == generation) return {};
  // Unset before refreshing so that a refresh failing inside the TRY leaves it unset; it is set to
  // `now` only after success.
  generation = {};
  TRY(refresh());
  generation = now;
  return {};
}

std::expected<bool, db::DbError> only_grew(sqlite3* db, std::string_view select_id, std::int64_t last_rowid,
                                           std::string_view last_id) {
  auto last = TRY(db::Statement::prepare(db, select_id, {last_rowid}));
  // False both when no row is at `last_rowid` and when a different id is there.
  return TRY(last.step()) && last.text_view(0) == last_id;
}

// Every match is counted, so `total` is the whole list's match count. Only matches whose position
// falls in [offset, offset + limit) add keys; with offset 20 and limit 10, the 21st to 30th
// matches from the end.
PageKeys pick_page(std::size_t count, const Page& page, const std::function<bool(std::size_t)>& matches,
                   const std::function<void(std::size_t, PageKeys&)>& add_key) {
  PageKeys picked;
  for (std::size_t i = count; i-- > 0;) {
    if (!matches(i)) continue;
    if (picked.total >= page.offset && picked.total < page.offset + page.limit) add_key(i, picked);
    ++picked.total;
  }
  // Closed even when no row fell on the page.
  picked.keys += ']';
  return picked;
}

}  // namespace velno::inventory
