// Whole answers kept with the connection (see kept_answer.hpp).
#include "db/kept_answer.hpp"

#include "common/expected.hpp"

namespace velno::db {

std::expected<std::string, std::string> kept_answer(sqlite3* db, KeptSlot<KeptAnswer> slot, std::string_view key,
                                                    const ReadAnswer& read) {
  auto& kept = *TRY(kept_with_connection(db, slot));
  // Read before the answer: a commit landing in between makes the bytes look older than they
  // are (read again next time), never newer.
  const auto now = TRY(current_generation(db));
  if (kept.generation == now && kept.key == key) return kept.text;
  // Dropped first, so that the old and the new answer are never held together.
  kept = KeptAnswer{};
  auto text = TRY(read());
  if (!in_write_transaction(db)) {
    kept.text = text;
    kept.key = key;
    kept.generation = now;
  }
  return text;
}

}  // namespace velno::db
