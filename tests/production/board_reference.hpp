// The production board as first specified, kept as the reference the shaped query is compared
// with: both tables read whole with one statement each, every order and task turned into a
// JSON card, filtered, stably sorted and paged in memory. Slow by design; tests only.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/text.hpp"
#include "db/sql_functions.hpp"
#include "json/json_fields.hpp"
#include "production/records.hpp"

namespace velno::test::reference {

using nlohmann::json;

// Runs a statement whose first column holds one JSON text per row. The texts are copied out before
// finalizing, because column text pointers do not outlive the next step or the finalize. They are
// then parsed in the statement's row order.
inline std::vector<json> read_rows(sqlite3* db, const char* sql) {
  std::vector<std::string> texts;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  std::vector<json> rows;
  for (const auto& text : texts) rows.push_back(json::parse(text));
  return rows;
}

inline std::string text_field(const json& object, const char* key) { return velno::json::json_str_field(object, key); }

// Completed, delivered and cancelled count as terminal here. The order filter below hides only
// delivered and cancelled orders, so completed orders stay visible without include_terminal.
inline bool is_terminal(const std::string& status) {
  return status == "completed" || status == "delivered" || status == "cancelled";
}

// Gives the first sort key, where a lower rank sorts earlier: urgent 0, high 1, normal 2, low 3. A
// missing, non-string or unknown priority ranks 4, so order cards whose priority stayed null sort
// after all ranked ones.
inline int rank(const json& card) {
  const auto priority = text_field(card, "priority");
  if (!card.contains("priority") || !card["priority"].is_string()) return 4;
  if (priority == "urgent") return 0;
  if (priority == "high") return 1;
  if (priority == "normal") return 2;
  if (priority == "low") return 3;
  return 4;
}

// An empty due date becomes "9999-99-99", which sorts after any "YYYY-MM-DD" date. For example,
// "2026-03-01" comes before an undated card.
inline std::string due_key(const json& card) {
  const auto due = text_field(card, "effective_due");
  return due.empty() ? "9999-99-99" : due;
}

inline long long number_of(const json& object) {
  if (object.contains("number") && object["number"].is_number_integer()) return object["number"].get<long long>();
  return 0;
}

// Task cards have no number of their own, since the task row selects none. They sort by their
// embedded order's number. Order cards use their own number.
inline long long card_number(const json& card) {
  if (card.contains("number") && card["number"].is_number_integer()) return card["number"].get<long long>();
  if (card.contains("order")) return number_of(card["order"]);
  return 0;
}

// An empty filter matches everything. "unassigned" matches a missing or null employee_id. Any
// other filter needs a string employee_id equal to it, so a non-string id never matches.
inline bool employee_matches(const std::string& filter, const json& object) {
  if (filter.empty()) return true;
  const bool none = !object.contains("employee_id") || object["employee_id"].is_null();
  if (filter == "unassigned") return none;
  return object.contains("employee_id") && object["employee_id"].is_string() && object["employee_id"] == filter;
}

// Dates are "YYYY-MM-DD" strings compared as text, so "2026-01-31" < "2026-02-01" makes that date
// overdue when today is the latter. "today" and "overdue" never match terminal cards. An unknown
// filter value matches nothing.
inline bool due_matches(const std::string& due, const std::string& date, const std::string& today, bool terminal) {
  if (due.empty()) return true;
  if (due == "none") return date.empty();
  if (due == "today") return !terminal && date == today;
  if (due == "overdue") return !terminal && !date.empty() && date < today;
  return false;
}

// Builds the whole board in memory. Task cards and order cards are filtered independently. Only
// the view's set is sorted, split into columns and paged, while "available" reports counts taken
// before any filter.
inline json load_board(sqlite3* db, const production::BoardInput& input) {
  const auto orders = read_rows(
      db,
      "SELECT json_object('id',o.id,'number',o.number,'status',o.status,'version',o.version,'employee_id',o.employee_id,"
      "'employee_name',o.employee_name,'due_date',o.due_date,'created_at',o.created_at,'customer',"
      "json_extract(o.identity,'$.customer.name'),'vehicle',json_extract(o.identity,'$.vehicle.model'),'plate',"
      "json_extract(o.identity,'$.vehicle.plate')) FROM service_orders o ORDER BY o.number DESC");
  const auto tasks = read_rows(
      db,
      "SELECT json_object('id',t.id,'order_id',t.order_id,'description',t.description,'specialty',t.specialty,"
      "'employee_id',t.employee_id,'employee_name',t.employee_name,'priority',t.priority,'status',t.status,'due_date',"
      "t.due_date,'notes',t.notes,'stage_code',p.stage_code,'block_reason',p.block_reason,'block_notes',p.block_notes,"
      "'blocked_material_id',p.blocked_material_id) FROM service_order_tasks t LEFT JOIN service_order_task_production p "
      "ON p.task_id=t.id ORDER BY t.id");

  // Join index for tasks. A task whose order_id is not among the orders is skipped entirely and
  // counts nowhere.
  std::map<std::string, json> orders_by_id;
  for (const auto& order : orders) orders_by_id[text_field(order, "id")] = order;
  // The needle is trimmed and normalized the same way as the haystack. An empty query matches
  // every card, because find("") returns 0.
  const std::string needle = db::normalize_search_text(std::string(trim_unicode_whitespace(input.query)));
  // The haystack starts with the order number zero-padded to six digits, so 42 reads "000042".
  // Plate, vehicle, customer and the given description follow, separated by spaces.
  const auto search = [&](const json& order, const std::string& description) {
    char number[32];
    std::snprintf(number, sizeof number, "%06lld", number_of(order));
    const std::string text = std::string(number) + " " + text_field(order, "plate") + " " + text_field(order, "vehicle") +
                             " " + text_field(order, "customer") + " " + description;
    return db::normalize_search_text(text).find(needle) != std::string::npos;
  };
  // The creation date is the first ten characters of created_at. A shorter value gives an empty
  // date, which is below any non-empty "from", so such orders drop out whenever "from" is set.
  const auto order_matches = [&](const json& order) {
    if (!employee_matches(input.order_employee, order)) return false;
    const auto status = text_field(order, "status");
    if (!input.include_terminal && (status == "delivered" || status == "cancelled")) return false;
    const auto created = text_field(order, "created_at");
    const std::string date = created.size() >= 10 ? created.substr(0, 10) : "";
    if (!input.from.empty() && date < input.from) return false;
    if (!input.until.empty() && date > input.until) return false;
    return true;
  };
  // For stage, "none" asks for a null stage; any other value needs an equal string. For blocked,
  // "any" asks for a non-null block_reason; any other value needs block_reason to equal it.
  const auto task_matches = [&](const json& task) {
    if (!employee_matches(input.task_employee, task)) return false;
    if (!input.specialty.empty() && text_field(task, "specialty") != input.specialty) return false;
    if (!input.stage.empty()) {
      const bool none = !task.contains("stage_code") || task["stage_code"].is_null();
      if (input.stage == "none" ? !none : !(task["stage_code"].is_string() && task["stage_code"] == input.stage)) return false;
    }
    if (!input.priority.empty() && text_field(task, "priority") != input.priority) return false;
    if (!input.blocked.empty()) {
      const bool blocked = task.contains("block_reason") && !task["block_reason"].is_null();
      if (input.blocked == "any" ? !blocked : text_field(task, "block_reason") != input.blocked) return false;
    }
    return true;
  };

  std::map<std::string, std::vector<json>> tasks_by_order;
  std::vector<json> task_cards;
  long long task_count = 0;
  std::set<std::string> specialties;
  // task_count and specialties gather every task that has an order, before filtering. They feed
  // "available", so filters never shrink them.
  for (const auto& task : tasks) {
    const auto found = orders_by_id.find(text_field(task, "order_id"));
    if (found == orders_by_id.end()) continue;
    const auto& order = found->second;
    ++task_count;
    specialties.insert(text_field(task, "specialty"));
    // The task card embeds its whole order. Its effective_due is the task's own due_date when
    // non-empty, otherwise the order's due_date.
    json card = task;
    card["order"] = order;
    card["effective_due"] = !text_field(task, "due_date").empty() ? task["due_date"] : order["due_date"];
    // Every task is grouped under its order before filtering, so order cards summarize and search
    // all their tasks, not only the matching ones.
    tasks_by_order[found->first].push_back(card);
    if (!order_matches(order) || !task_matches(card) || !search(order, text_field(task, "description"))) continue;
    const auto status = text_field(card, "status");
    // "active" matches any non-terminal status. Other status filters need exact equality.
    if (!input.status.empty() && !(status == input.status || (input.status == "active" && !is_terminal(status)))) continue;
    // Without include_terminal, cancelled tasks are dropped even when the status filter asks for
    // "cancelled".
    if (!input.include_terminal && status == "cancelled") continue;
    // For due filters, a task counts as terminal when either it or its order is terminal.
    if (!due_matches(input.due, text_field(card, "effective_due"), input.today,
                     is_terminal(status) || is_terminal(text_field(order, "status")))) {
      continue;
    }
    task_cards.push_back(card);
  }

  // With any task-level filter set, an order shows only if at least one of its tasks passes
  // task_matches. Without one, orders with no tasks still show.
  const bool task_filter = !input.task_employee.empty() || !input.specialty.empty() || !input.stage.empty() ||
                           !input.priority.empty() || !input.blocked.empty();
  std::vector<json> order_cards;
  for (const auto& order : orders) {
    if (!order_matches(order)) continue;
    const auto& its = tasks_by_order[text_field(order, "id")];
    std::string descriptions;
    // All task descriptions are joined with spaces, so a query can match an order through any one
    // task.
    for (std::size_t i = 0; i < its.size(); ++i) descriptions += (i ? " " : "") + text_field(its[i], "description");
    if (!search(order, descriptions)) continue;
    if (task_filter && std::none_of(its.begin(), its.end(), task_matches)) continue;
    if (!input.status.empty() && text_field(order, "status") != input.status) continue;
    if (!due_matches(input.due, text_field(order, "due_date"), input.today, is_terminal(text_field(order, "status")))) continue;
    json card = order;
    json priority = nullptr;
    // best starts at 5, above every rank, so the first non-terminal task sets it. The strict <
    // keeps the earliest task on ties. If every task is terminal, priority stays null.
    int best = 5;
    long long total = 0, completed = 0, blocked = 0;
    std::set<std::string> kinds;
    for (const auto& task : its) {
      const auto status = text_field(task, "status");
      if (!is_terminal(status) && rank(task) < best) {
        best = rank(task);
        priority = task["priority"];
      }
      // Cancelled tasks are left out of the total, so task_cancelled below is the task count minus
      // total. Blocked counts every task with a non-null block_reason, whatever its status.
      if (status != "cancelled") ++total;
      if (status == "completed") ++completed;
      if (task.contains("block_reason") && !task["block_reason"].is_null()) ++blocked;
      kinds.insert(text_field(task, "specialty"));
    }
    card["priority"] = priority;
    card["effective_due"] = order["due_date"];
    card["task_total"] = total;
    card["task_completed"] = completed;
    card["task_cancelled"] = static_cast<long long>(its.size()) - total;
    card["blocked_tasks"] = blocked;
    // A std::set serializes as a sorted JSON array without duplicates.
    card["specialties"] = kinds;
    order_cards.push_back(card);
  }

  // Any view other than "tasks" shows order cards.
  auto& cards = input.view == "tasks" ? task_cards : order_cards;
  // Sorts by rank, then due key, then number, then id. For example, an urgent card due
  // "2026-05-01" precedes a high card due "2026-01-01", because rank is compared first.
  std::stable_sort(cards.begin(), cards.end(), [](const json& a, const json& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (due_key(a) != due_key(b)) return due_key(a) < due_key(b);
    if (card_number(a) != card_number(b)) return card_number(a) < card_number(b);
    return text_field(a, "id") < text_field(b, "id");
  });
  // A limit of 0 means 50.
  const std::uint64_t limit = input.limit_per_column == 0 ? 50 : input.limit_per_column;
  json columns = json::object(), counts = json::object();
  // The column key is the stage, or "none" when the stage is null, only for the tasks view with
  // stage columns. Otherwise it is the status.
  for (const auto& card : cards) {
    std::string key;
    if (input.view == "tasks" && input.columns == "stage") {
      key = card["stage_code"].is_string() ? card["stage_code"].get<std::string>() : "none";
    } else {
      key = text_field(card, "status");
    }
    // counts tallies every card in the column, paged or not. With a skip of 2 and a limit of 50,
    // the 3rd to 52nd cards of that column are kept.
    const long long count = counts.value(key, 0LL) + 1;
    counts[key] = count;
    // The column's array is created on its first card, so the key exists even when the offset
    // skips every card.
    if (!columns.contains(key)) columns[key] = json::array();
    const auto offset = input.column_offsets.find(key);
    const std::uint64_t skip = offset == input.column_offsets.end() ? 0 : offset->second;
    if (static_cast<std::uint64_t>(count) > skip && columns[key].size() < limit) columns[key].push_back(card);
  }
  json offsets = json::object();
  for (const auto& [key, value] : input.column_offsets) offsets[key] = value;
  // The offsets are echoed back as given. total is the number of sorted cards across all columns,
  // taken before per-column paging.
  return {{"available", {{"orders", orders.size()}, {"tasks", task_count}, {"specialties", specialties}}},
          {"column_offsets", offsets},
          {"columns", columns},
          {"counts", counts},
          {"limit_per_column", limit},
          {"total", cards.size()}};
}

}  // namespace velno::test::reference
