// What the SQL functions answering sums kept with the connection share: they answer only for
// the connection state their sums were prepared for.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace velno::reports {

// The id argument of such a function whose sums were prepared when the connection's change
// counter was `prepared_changes`; none when the function has answered already: an error when
// the connection wrote since (the statement fails rather than reading stale sums), 0 for an
// argument that is not a text (no record has such an id).
std::optional<std::string_view> prepared_id_argument(sqlite3_context* context, sqlite3_value** arguments,
                                                     std::int64_t prepared_changes);

}  // namespace velno::reports
