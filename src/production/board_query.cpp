// The production board query.
//
// The board answers what a straightforward reading gives — every order and task read, each
// turned into a card, filtered, sorted and paged in memory (kept in the tests as the
// reference) — but reads and writes far less, because it reloads on every filter change,
// keystroke and move:
//  - without terminal cards, delivered and cancelled orders (and, on the task board, cancelled
//    tasks) are left out in SQL through the status index, and the tasks are reached through
//    their order's index;
//  - with terminal cards on the order board, only the open tasks of the orders that can still
//    have one are read for the urgency, unless a task filter or a search needs them all;
//  - with terminal cards and no search, the delivered and cancelled orders (frozen by the
//    schema) come from those kept with the connection (board_rows.cpp), not from the table;
//  - identities are read only to search, or for the cards that land on a page;
//  - cards are small sort entries pointing at shared rows; only the cards of the pages are
//    written as JSON, and their order cards' task counts are read for them alone;
//  - the search text is folded only when there is a search;
//  - `available` comes from the totals kept with the connection (board_totals.hpp).
#include "production/board_query.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <variant>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "json/json_text.hpp"
#include "production/board_rows.hpp"
#include "production/board_totals.hpp"
#include "production/production_codes.hpp"
#include "service_orders/json_writer.hpp"

namespace velno::production {
namespace {

using service_orders::ObjectWriter;

constexpr auto kInvalidBoardFilters = "Filtros de produção inválidos.";
constexpr auto kInvalidOption = "Opção de filtro inválida.";
constexpr auto kTodayRequired = "Informe a data local para os prazos.";
constexpr auto kInvalidFilterDate = "Data de filtro inválida.";
constexpr auto kInvalidFilters = "Filtros inválidos.";

// Used when limit_per_column is 0.
constexpr std::uint64_t kDefaultLimit = 50;
// Compares after every real "YYYY-MM-DD" text, so within one priority, cards without a due date
// sort last.
constexpr std::string_view kNoDueDate = "9999-99-99";

// Checks run in groups and the first failing group picks the sentence: sizes, view and columns,
// then options, then today, filter dates, employee ids, text lengths and date order.
std::expected<void, std::string> validate(const BoardInput& input) {
  constexpr std::array<std::string_view, 3> kViews{"", "orders", "tasks"};
  constexpr std::array<std::string_view, 3> kColumns{"", "stage", "status"};
  bool offsets_valid = input.column_offsets.size() <= 30;
  // At most 30 offset keys, each up to 80 bytes with an offset up to 1,000,000.
  for (const auto& [key, offset] : input.column_offsets) offsets_valid = offsets_valid && key.size() <= 80 && offset <= 1'000'000;
  if (count_scalar_values(input.query) > 200 || !offsets_valid || input.limit_per_column > 1000 ||
      !one_of(kViews, input.view) || !one_of(kColumns, input.columns)) {
    return std::unexpected(kInvalidBoardFilters);
  }
  constexpr std::array<std::string_view, 4> kDue{"", "none", "today", "overdue"};
  constexpr std::array<std::string_view, 5> kPriorities{"", "low", "normal", "high", "urgent"};
  // "any" matches any blocked task; otherwise the value must be a known block reason.
  const bool blocked_valid = input.blocked.empty() || input.blocked == "any" || one_of(kBlockReasons, input.blocked);
  const bool stage_valid = input.stage.empty() || input.stage == "none" || one_of(kStageCodes, input.stage);
  if (!one_of(kDue, input.due) || !blocked_valid || !one_of(kPriorities, input.priority) || !stage_valid) {
    return std::unexpected(kInvalidOption);
  }
  // today is required even without a due filter, because "today" and "overdue" compare card dates
  // against it as text.
  if (!parse_civil_date(input.today)) return std::unexpected(kTodayRequired);
  for (const auto* date : {&input.from, &input.until}) {
    if (!date->empty() && !parse_civil_date(*date)) return std::unexpected(kInvalidFilterDate);
  }
  for (const auto* employee : {&input.order_employee, &input.task_employee}) {
    // "unassigned" selects cards without an employee; anything else must parse as a record id, and
    // TRY answers that parse's error.
    if (!employee->empty() && *employee != "unassigned") TRY(parse_record_id(*employee));
  }
  bool too_long = false;
  for (const auto* text : {&input.specialty, &input.stage, &input.priority, &input.blocked, &input.due, &input.status}) {
    too_long = too_long || text->size() > 80;
  }
  // The dates are compared as text, which orders valid "YYYY-MM-DD" values the same way as the
  // dates themselves.
  if ((!input.from.empty() && !input.until.empty() && input.from > input.until) || too_long) {
    return std::unexpected(kInvalidFilters);
  }
  return {};
}

// Counts "completed" as terminal too, while order_matches hides only delivered and cancelled
// orders.
bool is_terminal(std::string_view status) {
  return status == "completed" || status == "delivered" || status == "cancelled";
}

// A lower rank is more urgent; an empty or unknown priority ranks 4, after "low".
int priority_rank(std::string_view priority) {
  if (priority == "urgent") return 0;
  if (priority == "high") return 1;
  if (priority == "normal") return 2;
  if (priority == "low") return 3;
  return 4;
}

bool employee_matches(std::string_view filter, const std::optional<std::string>& employee) {
  if (filter.empty()) return true;
  if (filter == "unassigned") return !employee;
  return employee == filter;
}

// A terminal card is never due today or overdue; "overdue" needs a date that sorts before today as
// text.
bool due_matches(std::string_view due, std::string_view date, std::string_view today, bool terminal) {
  if (due.empty()) return true;
  if (due == "none") return date.empty();
  if (due == "today") return !terminal && date == today;
  return !terminal && !date.empty() && date < today;  // "overdue"
}

// Null and numeric identity values search and compare as empty text.
std::string_view identity_text(const IdentityValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? std::string_view(*text) : std::string_view();
}

// The filters in force, with the search folded once.
struct Filters {
  // A reference, so a Filters must not outlive the input it was built from.
  const BoardInput& input;
  std::string needle;  // empty: no search

  bool order_matches(const BoardOrder& order) const {
    if (!employee_matches(input.order_employee, order.employee_id)) return false;
    if (!input.include_terminal && (order.status == "delivered" || order.status == "cancelled")) return false;
    // Takes the date part of created_at; a shorter value gives empty text, which fails any "from"
    // bound but passes any "until" bound.
    const std::string_view created = order.created_at.size() >= 10 ? std::string_view(order.created_at).substr(0, 10)
                                                                    : std::string_view();
    if (!input.from.empty() && created < input.from) return false;
    if (!input.until.empty() && created > input.until) return false;
    return true;
  }

  bool task_matches(const BoardTask& task) const {
    if (!employee_matches(input.task_employee, task.employee_id)) return false;
    if (!input.specialty.empty() && task.specialty != input.specialty) return false;
    // "none" matches tasks without a stage code; anything else must equal the task's code.
    if (!input.stage.empty() && !(input.stage == "none" ? !task.stage_code : task.stage_code == input.stage)) {
      return false;
    }
    if (!input.priority.empty() && task.priority != input.priority) return false;
    if (!input.blocked.empty() && !(input.blocked == "any" ? task.block_reason.has_value()
                                                           : task.block_reason == input.blocked)) {
      return false;
    }
    return true;
  }

  // Decides whether order cards need a matching task and whether open tasks alone suffice for the
  // order board.
  bool has_task_filter() const {
    return !input.task_employee.empty() || !input.specialty.empty() || !input.stage.empty() ||
           !input.priority.empty() || !input.blocked.empty();
  }

  // The card's folded search text holds the needle: the order number with at least six
  // digits, plate, vehicle and customer, then the descriptions.
  bool search_matches(const BoardOrder& order, std::string_view descriptions) const {
    if (needle.empty()) return true;
    char number[24];
    // Pads to six digits: 42 becomes "000042", while 1234567 stays "1234567".
    std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(order.number));
    std::string text = number;
    for (const auto* value : {&order.plate, &order.vehicle, &order.customer}) (text += ' ') += identity_text(*value);
    (text += ' ') += descriptions;
    // The needle was folded with the same function in load_production_board, so both sides compare
    // in folded form.
    return db::normalize_search_text(text).find(needle) != std::string::npos;
  }
};

// One card while sorting and paging: its sort keys and where its row is.
struct Card {
  int rank;
  // Points into the rows or at kNoDueDate, so cards are valid only while the rows live.
  std::string_view due_key;
  std::int64_t number;
  std::string_view id;
  // Points at the row's status or stage code, or at the literal "none".
  std::string_view column;
  std::uint32_t row;  // the task (task board) or the order (order board)
};

// Orders by priority rank, then due date, then order number, then id.
bool sorts_before(const Card& a, const Card& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.due_key != b.due_key) return a.due_key < b.due_key;
  if (a.number != b.number) return a.number < b.number;
  return a.id < b.id;
}

std::string_view due_key(std::string_view effective_due) { return effective_due.empty() ? kNoDueDate : effective_due; }

// A task without its own due date takes its order's.
std::string_view effective_due(const BoardRows& rows, const BoardTask& task) {
  return task.due_date.empty() ? std::string_view(rows.orders[task.order].due_date) : std::string_view(task.due_date);
}

// The priority of the order's most urgent open task: the lowest rank, the first in task id
// order among equals; none without an open task.
const std::string* order_priority(const BoardRows& rows, const BoardOrder& order) {
  // Starting at 5 lets even an unknown priority (rank 4) win; the strict "<" keeps the first task
  // among equal ranks, and completed or cancelled tasks are skipped.
  const std::string* best = nullptr;
  int best_rank = 5;
  for (const auto index : order.tasks) {
    const auto& task = rows.tasks[index];
    if (is_terminal(task.status)) continue;
    if (const int rank = priority_rank(task.priority); rank < best_rank) {
      best_rank = rank;
      best = &task.priority;
    }
  }
  return best;
}

std::vector<Card> task_cards(const BoardRows& rows, const Filters& filters) {
  const auto& input = filters.input;
  const bool by_stage = input.columns == "stage";
  std::vector<Card> cards;
  // i is the task's index, kept as the card's row.
  for (std::uint32_t i = 0; i < rows.tasks.size(); ++i) {
    const auto& task = rows.tasks[i];
    const auto& order = rows.orders[task.order];
    if (!filters.order_matches(order) || !filters.task_matches(task) || !filters.search_matches(order, task.description)) {
      continue;
    }
    // "active" matches any task that is not completed, delivered or cancelled; any other status
    // must match exactly.
    if (!input.status.empty() && task.status != input.status && !(input.status == "active" && !is_terminal(task.status))) {
      continue;
    }
    if (!input.include_terminal && task.status == "cancelled") continue;
    const auto due = effective_due(rows, task);
    // A card counts as terminal here when either the task or its order is terminal.
    if (!due_matches(input.due, due, input.today, is_terminal(task.status) || is_terminal(order.status))) continue;
    // Stage columns use the stage code or "none"; otherwise the column is the task's status.
    const std::string_view column = by_stage ? (task.stage_code ? std::string_view(*task.stage_code) : "none")
                                             : std::string_view(task.status);
    cards.push_back({priority_rank(task.priority), due_key(due), order.number, task.id, column, i});
  }
  return cards;
}

std::vector<Card> order_cards(const BoardRows& rows, const Filters& filters) {
  const auto& input = filters.input;
  std::vector<Card> cards;
  std::string descriptions;
  for (std::uint32_t i = 0; i < rows.orders.size(); ++i) {
    const auto& order = rows.orders[i];
    if (!filters.order_matches(order)) continue;
    // Descriptions are joined, in one reused buffer, only when there is a search.
    if (!filters.needle.empty()) {
      descriptions.clear();
      for (std::size_t t = 0; t < order.tasks.size(); ++t) {
        if (t > 0) descriptions += ' ';
        descriptions += rows.tasks[order.tasks[t]].description;
      }
      if (!filters.search_matches(order, descriptions)) continue;
    }
    // With any task filter, an order stays only if at least one of its read tasks matches, so an
    // order without tasks is dropped.
    if (filters.has_task_filter() &&
        std::ranges::none_of(order.tasks, [&](std::uint32_t t) { return filters.task_matches(rows.tasks[t]); })) {
      continue;
    }
    // The order board matches status exactly; it has no "active" option.
    if (!input.status.empty() && order.status != input.status) continue;
    if (!due_matches(input.due, order.due_date, input.today, is_terminal(order.status))) continue;
    const auto* priority = order_priority(rows, order);
    // An order without an open task gets rank 4, the same as an unknown priority.
    cards.push_back({priority ? priority_rank(*priority) : 4, due_key(order.due_date), order.number, order.id,
                     order.status, i});
  }
  return cards;
}

// A column's count and the cards of its page.
struct Column {
  // Comes from column_offsets for this column's key; 0 when none is given.
  std::uint64_t skip = 0;  // the column's offset
  std::uint64_t count = 0;
  std::vector<std::uint32_t> page;  // rows
};

void write_identity_value(ObjectWriter& object, std::string_view key, const IdentityValue& value) {
  std::visit(
      [&](const auto& held) {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::monostate>) {
          object.null(key);
        } else if constexpr (std::is_same_v<Held, std::int64_t>) {
          object.integer(key, held);
        } else if constexpr (std::is_same_v<Held, double>) {
          // Doubles go through append_json_value rather than the object's integer or text writers.
          service_orders::append_json_value(object.member(key), held);
        } else {
          object.text(key, held);
        }
      },
      value);
}

void write_order_row(std::string& out, const BoardOrder& order) {
  ObjectWriter object(out);
  object.text("created_at", order.created_at);
  write_identity_value(object, "customer", order.customer);
  object.text("due_date", order.due_date).optional_text("employee_id", order.employee_id);
  object.text("employee_name", order.employee_name).text("id", order.id).integer("number", order.number);
  write_identity_value(object, "plate", order.plate);
  object.text("status", order.status);
  write_identity_value(object, "vehicle", order.vehicle);
  object.integer("version", order.version);
  object.close();
}

void write_task_card(std::string& out, const BoardRows& rows, const BoardTask& task) {
  ObjectWriter card(out);
  card.optional_text("block_notes", task.block_notes)
      .optional_text("block_reason", task.block_reason)
      .optional_text("blocked_material_id", task.blocked_material_id)
      .text("description", task.description)
      .text("due_date", task.due_date)
      .text("effective_due", effective_due(rows, task))
      .optional_text("employee_id", task.employee_id)
      .text("employee_name", task.employee_name)
      .text("id", task.id)
      .text("notes", task.notes);
  // Each task card carries a full copy of its order's row under "order".
  write_order_row(card.member("order"), rows.orders[task.order]);
  card.text("order_id", rows.orders[task.order].id)
      .text("priority", task.priority)
      .text("specialty", task.specialty)
      .optional_text("stage_code", task.stage_code)
      .text("status", task.status);
  card.close();
}

void write_order_card(std::string& out, const BoardRows& rows, const BoardOrder& order) {
  // total leaves out cancelled tasks, while completed and blocked count every read task; the set
  // gives each specialty once, in byte order.
  std::int64_t total = 0, completed = 0, blocked = 0;
  std::set<std::string_view> specialties;
  for (const auto index : order.tasks) {
    const auto& task = rows.tasks[index];
    if (task.status != "cancelled") ++total;
    if (task.status == "completed") ++completed;
    if (task.block_reason) ++blocked;
    specialties.insert(task.specialty);
  }
  const auto* priority = order_priority(rows, order);
  ObjectWriter card(out);
  card.integer("blocked_tasks", blocked).text("created_at", order.created_at);
  write_identity_value(card, "customer", order.customer);
  card.text("due_date", order.due_date)
      .text("effective_due", order.due_date)
      .optional_text("employee_id", order.employee_id)
      .text("employee_name", order.employee_name)
      .text("id", order.id)
      .integer("number", order.number);
  write_identity_value(card, "plate", order.plate);
  if (priority) {
    card.text("priority", *priority);
  } else {
    card.null("priority");
  }
  auto& list = card.member("specialties");
  list += '[';
  for (const auto specialty : specialties) {
    // A '[' at the end means nothing has been added yet, so commas go only between entries.
    if (list.back() != '[') list += ',';
    json::append_json_string_replacing(list, specialty);
  }
  list += ']';
  card.text("status", order.status)
      .integer("task_cancelled", static_cast<std::int64_t>(order.tasks.size()) - total)
      .integer("task_completed", completed)
      .integer("task_total", total);
  write_identity_value(card, "vehicle", order.vehicle);
  card.integer("version", order.version);
  card.close();
}

void write_text_list(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    json::append_json_string_replacing(out, texts[i]);
  }
  out += ']';
}

}  // namespace

std::expected<bridge::RawJson, std::string> load_production_board(const BoardInput& input, sqlite3* db) {
  TRY(validate(input));
  const bool tasks_view = input.view == "tasks";
  // 0 falls back to kDefaultLimit; anything else was capped at 1000 by validate.
  const std::uint64_t limit = input.limit_per_column == 0 ? kDefaultLimit : input.limit_per_column;
  const std::string_view query = trim_unicode_whitespace(input.query);
  // A query of only whitespace leaves the needle empty, which means no search.
  const Filters filters{input, query.empty() ? std::string() : db::normalize_search_text(query)};
  const bool searching = !filters.needle.empty();

  const OrderScope order_scope = input.include_terminal ? OrderScope::all : OrderScope::not_delivered_or_cancelled;
  // The task board without terminal cards leaves cancelled tasks out in the read itself, matching
  // the check in task_cards.
  TaskScope task_scope = tasks_view && !input.include_terminal ? TaskScope::of_orders_uncancelled : TaskScope::of_orders;
  if (!tasks_view && input.include_terminal && !searching && !filters.has_task_filter()) task_scope = TaskScope::open_only;

  // One deferred read transaction keeps the rows, totals, identities and task reads on the same
  // snapshot.
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto rows = TRY(read_board_rows(db, order_scope, searching, task_scope));
  const auto totals = TRY(board_totals(db));

  std::vector<Card> cards = tasks_view ? task_cards(rows, filters) : order_cards(rows, filters);
  // Sorting before paging makes each column's page the most urgent cards after its offset.
  std::ranges::sort(cards, sorts_before);

  // Keyed by views into the rows' statuses and stages, which the reads below leave in place.
  std::map<std::string_view, Column> columns;
  for (const auto& card : cards) {
    auto [entry, created] = columns.try_emplace(card.column);
    auto& column = entry->second;
    if (created) {
      // column_offsets is searched with a std::string built from the view.
      const auto offset = input.column_offsets.find(std::string(card.column));
      if (offset != input.column_offsets.end()) column.skip = offset->second;
    }
    ++column.count;
    // Counting continues past the page: with an offset of 50, a limit of 50 and 120 cards, cards
    // 51 to 100 form the page and count ends at 120.
    if (column.count > column.skip && column.page.size() < limit) column.page.push_back(card.row);
  }

  // One entry per page card; on the task board several cards may name the same order.
  std::vector<std::uint32_t> page_orders;
  for (const auto& [key, column] : columns) {
    for (const auto row : column.page) page_orders.push_back(tasks_view ? rows.tasks[row].order : row);
  }
  TRY(read_identities(db, rows, page_orders));
  // Order cards count all tasks of their order, while an open_only read brought in only open
  // tasks.
  if (!tasks_view) TRY(read_all_tasks(db, rows, page_orders));
  // Commits after the last read; the JSON below is built from memory alone.
  TRY(transaction.commit());

  bridge::RawJson answer;
  std::string& out = answer.text;
  out.reserve(1024 + page_orders.size() * 700);
  ObjectWriter board(out);
  {
    ObjectWriter available(board.member("available"));
    available.integer("orders", totals.orders);
    write_text_list(available.member("specialties"), totals.specialties);
    available.integer("tasks", totals.tasks);
    available.close();
  }
  {
    ObjectWriter offsets(board.member("column_offsets"));
    // Offsets are echoed back as given, including keys that match no column.
    for (const auto& [key, offset] : input.column_offsets) offsets.integer(key, static_cast<std::int64_t>(offset));
    offsets.close();
  }
  {
    ObjectWriter by_column(board.member("columns"));
    // Only columns with at least one matching card appear, in byte order of their key, and a
    // column whose offset passes its count still appears with an empty list.
    for (const auto& [key, column] : columns) {
      auto& list = by_column.member(key);
      list += '[';
      for (std::size_t i = 0; i < column.page.size(); ++i) {
        if (i > 0) list += ',';
        if (tasks_view) {
          write_task_card(list, rows, rows.tasks[column.page[i]]);
        } else {
          write_order_card(list, rows, rows.orders[column.page[i]]);
        }
      }
      list += ']';
    }
    by_column.close();
  }
  {
    ObjectWriter counts(board.member("counts"));
    for (const auto& [key, column] : columns) counts.integer(key, static_cast<std::int64_t>(column.count));
    counts.close();
  }
  // total counts every matching card in all columns before paging.
  board.integer("limit_per_column", static_cast<std::int64_t>(limit)).integer("total", static_cast<std::int64_t>(cards.size()));
  board.close();
  return answer;
}

}  // namespace velno::production
