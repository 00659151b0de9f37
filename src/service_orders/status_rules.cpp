// Order and task status rules and the shared field checks.
#include "service_orders/status_rules.hpp"

#include <array>
#include <span>
#include <utility>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"

namespace velno::service_orders {
namespace {

using Move = std::pair<std::string_view, std::string_view>;

// The table holds no move from a status to itself. Every non-closed status can move to
// `cancelled`, and `completed` is reached only from `in_progress`.
constexpr std::array<Move, 10> kOrderMoves{{
    {"draft", "open"},
    {"draft", "cancelled"},
    {"open", "in_progress"},
    {"open", "waiting_parts"},
    {"open", "cancelled"},
    {"in_progress", "waiting_parts"},
    {"in_progress", "completed"},
    {"in_progress", "cancelled"},
    {"waiting_parts", "in_progress"},
    {"waiting_parts", "cancelled"},
}};
// Delivery is kept apart from the table as the only way into `delivered`, and only from
// `completed`.
constexpr Move kDelivery{"completed", "delivered"};

constexpr std::array<Move, 7> kTaskMoves{{
    {"pending", "in_progress"},
    {"pending", "cancelled"},
    {"in_progress", "paused"},
    {"in_progress", "completed"},
    {"in_progress", "cancelled"},
    {"paused", "in_progress"},
    {"paused", "cancelled"},
}};
// The known task statuses, used only when a task keeps its status.
constexpr std::array<std::string_view, 5> kTaskStatuses{"pending", "in_progress", "paused", "completed", "cancelled"};

// A linear scan over the pairs; the tables are small.
bool listed(std::span<const Move> moves, std::string_view from, std::string_view to) {
  for (const auto& move : moves) {
    if (move.first == from && move.second == to) return true;
  }
  return false;
}

// SQLite's trim(x): spaces removed at both ends.
std::string_view trim_spaces(std::string_view text) {
  // Only ' ' is trimmed, not tabs or line breaks. All spaces gives an empty view. For example, "
  // ab " has first=2 and last=3, so the result is substr(2, 2) = "ab".
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool is_closed_order_status(std::string_view status) {
  return status == "completed" || status == "delivered" || status == "cancelled";
}

bool order_transition_allowed(std::string_view from, std::string_view to) {
  return listed(kOrderMoves, from, to) || (from == kDelivery.first && to == kDelivery.second);
}

bool task_transition_allowed(std::string_view from, std::string_view to) {
  // Keeping the same status is allowed only for a known status. For example, "paused" to "paused"
  // is true, while "done" to "done" is false.
  if (from == to) {
    for (const auto status : kTaskStatuses) {
      if (status == from) return true;
    }
    return false;
  }
  return listed(kTaskMoves, from, to);
}

std::expected<void, std::string> check_optional_date(std::string_view text) {
  // An empty text passes without parsing.
  if (text.empty() || parse_civil_date(text)) return {};
  return std::unexpected(std::string(kInvalidDate));
}

std::expected<void, std::string> check_column_text(std::string_view text, std::size_t minimum,
                                                   std::size_t maximum, Column column) {
  // The general length rule runs first; its failure is returned as is.
  TRY(check_text_length(text, minimum, maximum));
  // With bounds 1..80 and Column::space_trimmed, "   " passes check_text_length but measures 0
  // once trimmed. It is then refused with text_length_sentence(1, 80).
  const auto measured = count_scalar_values(column == Column::space_trimmed ? trim_spaces(text) : text);
  if (measured < minimum || measured > maximum) {
    return std::unexpected(text_length_sentence(minimum, maximum));
  }
  return {};
}

std::expected<int, db::DbError> pause_task(sqlite3* db, std::string_view task_id) {
  // Only the id is matched, so the current status is not checked here. The count is 0 for an
  // unknown id.
  return db::execute(db, "UPDATE service_order_tasks SET status='paused' WHERE id=?1", {task_id});
}

}  // namespace velno::service_orders
