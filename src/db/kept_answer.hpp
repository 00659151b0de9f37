// Whole answers kept with the connection: a read that answers a whole list computes its bytes
// once per state of the database and answers them again while nothing has changed.
//
// One answer is kept per slot (the last key read), so memory is bounded by one answer per read
// that keeps. It is true while the connection answers the generation it was read at: a write
// through this connection (committed or rolled back), another connection's commit or a restore
// moves the generation, and the kept bytes are then dropped before the fresh read.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "db/kept_with_connection.hpp"

namespace velno::db {

struct KeptAnswer {
  Generation generation;  // when read; the default while nothing is kept
  std::string key;        // what the answer was read for (the input that shapes it)
  std::string text;
};

using ReadAnswer = std::function<std::expected<std::string, std::string>()>;

// The answer for `key`: the bytes kept under `slot` when they were read for the same key at the
// connection's current generation, otherwise `read`'s, kept when read outside a write
// transaction (what such a transaction reads may yet roll back). A failure keeps nothing.
std::expected<std::string, std::string> kept_answer(sqlite3* db, KeptSlot<KeptAnswer> slot, std::string_view key,
                                                    const ReadAnswer& read);

}  // namespace velno::db
