// `load_production_board` on a small workshop written as fixture rows: which cards each filter
// keeps, their order and their pages, and the shape of the cards.
#include "json/canonical_json.hpp"
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// Builds a fixed workshop of eight orders and twelve tasks in the constructor, then checks
// load_production_board against hand-written expectations. order and task insert rows whose ids
// come from an order number or a two-character name, and move walks order statuses through raw
// UPDATEs. board sends an input with today fixed at 2026-03-12, and cards flattens the answer's
// columns into "column:key" strings, in column order, so tests can compare plain lists. The tests
// cover the order view, due-date and search filters, and the task view's status and stage columns
// with paging.
class BoardQuery : public OrderCommands {
 protected:
  BoardQuery() {
    // number, status, due date, creation day
    order(42, "open", "2026-03-12", "2026-03-01");
    order(420, "in_progress", "", "2026-03-02");
    order(7, "completed", "2026-03-01", "2026-03-03");
    order(8, "delivered", "2026-03-01", "2026-03-03");
    order(9, "cancelled", "", "2026-03-04");
    order(10, "waiting_parts", "2026-03-20", "2026-03-05");
    order(11, "draft", "2026-03-11", "2026-03-12");
    order(12, "open", "", "2026-03-06");
    // order, task, status, priority, due date, specialty
    task(42, "a1", "pending", "urgent", "", "brakes");         // takes the order's due date, today
    task(42, "a2", "in_progress", "urgent", "2026-03-10", "paint");
    task(42, "a3", "cancelled", "low", "", "bodywork");
    task(420, "b1", "paused", "urgent", "2026-03-10", "brakes");
    task(420, "b2", "pending", "high", "", "paint");
    task(7, "c1", "completed", "urgent", "2026-03-01", "brakes");
    task(8, "d1", "completed", "normal", "", "paint");
    task(9, "e1", "pending", "urgent", "2026-03-01", "ac");
    task(10, "f1", "pending", "normal", "", "engine");
    task(11, "g1", "cancelled", "urgent", "", "tires");
    task(12, "h1", "pending", "urgent", "2026-03-10", "brakes");
    task(12, "h2", "paused", "low", "", "paint");
    // h2 is blocked for parts in the painting stage; a1 is in painting without a block.
    exec("INSERT INTO service_order_task_production(task_id,stage_code,block_reason,block_notes,blocked_at,blocked_by,"
         "blocked_name) VALUES('" + task_id("h2") + "','painting','parts','sem peça','2026-03-11T10:00:00.000Z','" +
         ids::kEmployee + "','Ana Souza'),('" + task_id("a1") + "','painting',NULL,NULL,NULL,NULL,NULL)");
    // Orders are inserted as open or draft and then moved; order 8 passes through completed before
    // the delivered update.
    move(7, {"in_progress", "completed"});
    move(8, {"in_progress", "completed"});
    exec("UPDATE service_orders SET status='delivered',delivered_at='2026-03-12T10:00:00.000Z',delivered_by='" +
         std::string(ids::kEmployee) + "',delivered_name='Ana Souza' WHERE number=8");
    move(9, {"cancelled"});
    move(10, {"waiting_parts"});
    move(420, {"in_progress"});
  }

  static std::string order_id(int number) { return numbered_id(300, number); }
  // The fixed prefix is 34 characters long, so substr(34) in cards recovers the two-character
  // name.
  static std::string task_id(const std::string& name) { return "abcdef00-0000-4000-8000-0000000000" + name; }
  // The identity JSON names the customer "Cliente" followed by the number, which the search tests
  // match.
  void order(int number, const char* final_status, const char* due, const char* day) {
    exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,identity,status,"
         "due_date,created_at) VALUES('" + order_id(number) + "'," + std::to_string(number) + ",'req-" +
         std::to_string(number) + "','{}','" + ids::kCustomer + "','" + ids::kVehicle +
         "','{\"customer\":{\"name\":\"Cliente " + std::to_string(number) +
         "\"},\"vehicle\":{\"model\":\"Uno\",\"plate\":\"ABC1D23\"}}','" +
         (std::string_view(final_status) == "draft" ? "draft" : "open") + "','" + due + "','" + day +
         "T12:00:00.000Z')");
  }
  void task(int number, const std::string& name, const char* status, const char* priority, const char* due,
            const char* specialty) {
    // completed_at is filled only for completed tasks, leaving NULL otherwise.
    exec("INSERT INTO service_order_tasks(id,order_id,description,specialty,priority,status,due_date,completed_at) "
         "VALUES('" + task_id(name) + "','" + order_id(number) + "','Tarefa " + name + "','" + specialty + "','" +
         priority + "','" + status + "','" + due + "'," +
         (std::string_view(status) == "completed" ? "'2026-03-11T10:00:00.000Z'" : "NULL") + ")");
  }
  void move(int number, std::initializer_list<const char*> statuses) {
    for (const char* status : statuses) {
      exec("UPDATE service_orders SET status='" + std::string(status) + "' WHERE number=" + std::to_string(number));
    }
  }

  // After recording a failure it returns null, so the test keeps running and reports the later
  // mismatches too.
  json board(json members) {
    json input = {{"today", "2026-03-12"}};
    input.update(members);
    const auto text = call_input("load_production_board", input);
    if (!text.starts_with("ok:")) {
      ADD_FAILURE() << text;
      return nullptr;
    }
    return json::parse(text.substr(3));
  }
  // The cards of every column as "column:number" (orders) or "column:task" in column order.
  static std::vector<std::string> cards(const json& answer) {
    std::vector<std::string> out;
    for (const auto& [column, list] : answer["columns"].items()) {
      for (const auto& card : list) {
        // Task cards carry an "order" object, so they are told apart by it and named by the last
        // two characters of their id; order cards are named by number.
        out.push_back(column + ":" + (card.contains("order") ? card["id"].get<std::string>().substr(34)
                                                              : std::to_string(card["number"].get<int>())));
      }
    }
    return out;
  }
  using List = std::vector<std::string>;
};

TEST_F(BoardQuery, OrderBoardWithoutAndWithTerminalCards) {
  const auto plain = board(json::object());
  // Urgency first (urgent, high, …), then the due date (none last), the number, the id.
  EXPECT_EQ(cards(plain), (List{"completed:7", "draft:11", "in_progress:420", "open:42", "open:12", "waiting_parts:10"}));
  // Without terminal cards, cancelled order 9 and delivered order 8 are left out, giving six.
  EXPECT_EQ(plain["total"], 6);
  // The available block counts all eight orders and twelve tasks, terminal ones included, and
  // lists the specialties sorted.
  EXPECT_EQ(plain["available"].dump(),
            R"({"orders":8,"specialties":["ac","bodywork","brakes","engine","paint","tires"],"tasks":12})");
  const auto& open42 = plain["columns"]["open"][0];
  EXPECT_EQ(open42["priority"], "urgent");
  // Order 42 has three tasks; the cancelled a3 is left out of task_total and counted in
  // task_cancelled, yet its specialty is still listed.
  EXPECT_EQ(open42["task_total"], 2);
  EXPECT_EQ(open42["task_completed"], 0);
  EXPECT_EQ(open42["task_cancelled"], 1);
  EXPECT_EQ(open42["specialties"], (json{"bodywork", "brakes", "paint"}));
  EXPECT_EQ(open42["customer"], "Cliente 42");
  // The second open card is order 12, whose task h2 is blocked.
  EXPECT_EQ(plain["columns"]["open"][1]["blocked_tasks"], 1);
  // An order whose only task is cancelled has no urgency.
  const auto& draft = plain["columns"]["draft"][0];
  EXPECT_EQ(draft["priority"], nullptr);
  EXPECT_EQ(draft["task_total"], 0);
  EXPECT_EQ(draft["task_cancelled"], 1);
  EXPECT_EQ(draft["specialties"], (json{"tires"}));
  std::string canonical;
  ASSERT_TRUE(velno::json::append_canonical_json(canonical, plain));
  // Encoding the parsed answer canonically reproduces the command's text exactly, so the command
  // already answers in canonical form.
  EXPECT_EQ(canonical, call_input("load_production_board", {{"today", "2026-03-12"}}).substr(3));

  EXPECT_EQ(cards(board({{"include_terminal", true}})),
            (List{"cancelled:9", "completed:7", "delivered:8", "draft:11", "in_progress:420", "open:42", "open:12",
                  "waiting_parts:10"}));
  EXPECT_EQ(board({{"status", "active"}})["total"], 0);
  // A status filter of "open" in the order view keeps only the two open orders, 42 before 12.
  EXPECT_EQ(cards(board({{"status", "open"}})), (List{"open:42", "open:12"}));
  // A task filter keeps the orders with a matching task; their cards still count every task.
  const auto paint = board({{"specialty", "paint"}, {"include_terminal", true}});
  EXPECT_EQ(cards(paint), (List{"delivered:8", "in_progress:420", "open:42", "open:12"}));
  // Order 42 matches through a2, but its card still reports the cancelled a3.
  EXPECT_EQ(paint["columns"]["open"][0]["task_cancelled"], 1);
  // Only h2 is blocked, and its order 12 is open.
  EXPECT_EQ(cards(board({{"blocked", "any"}})), (List{"open:12"}));
  // Only b2 is high priority with no production row, so only its order 420 remains.
  EXPECT_EQ(cards(board({{"stage", "none"}, {"priority", "high"}})), (List{"in_progress:420"}));
}

TEST_F(BoardQuery, DueDatesAndSearch) {
  // Only order 42 has today's date as its own due date.
  EXPECT_EQ(cards(board({{"due", "today"}})), (List{"open:42"}));
  EXPECT_EQ(cards(board({{"due", "overdue"}, {"include_terminal", true}})), (List{"draft:11"}));  // 7 is completed
  // These are the orders with an empty due date; terminal cards are included, so cancelled 9
  // appears.
  EXPECT_EQ(cards(board({{"due", "none"}, {"include_terminal", true}})), (List{"cancelled:9", "in_progress:420", "open:12"}));
  // A task without a due date takes its order's, and is judged and sorted by it.
  EXPECT_EQ(cards(board({{"view", "tasks"}, {"due", "today"}})), (List{"pending:a1"}));
  // Overdue never shows a finished task nor a task of a closed order.
  EXPECT_EQ(cards(board({{"view", "tasks"}, {"due", "overdue"}, {"include_terminal", true}})),
            (List{"in_progress:a2", "paused:b1", "pending:h1"}));
  // A number search matches part of a number, so 42 also finds 420; columns come in alphabetical
  // order, putting in_progress first.
  EXPECT_EQ(cards(board({{"query", "42"}})), (List{"in_progress:420", "open:42"}));
  // A zero-padded six-digit number matches only that exact number.
  EXPECT_EQ(cards(board({{"query", "000042"}})), (List{"open:42"}));
  // Surrounding blanks and letter case do not stop the match.
  EXPECT_EQ(cards(board({{"query", " cliente 12 "}})), (List{"open:12"}));
  // Task searches are case-insensitive over descriptions, which here are "Tarefa" followed by the
  // task's name.
  EXPECT_EQ(cards(board({{"view", "tasks"}, {"query", "TAREFA B"}})), (List{"paused:b1", "pending:b2"}));
}

TEST_F(BoardQuery, TaskBoardColumnsAndPages) {
  // Without terminal cards: no cancelled task and nothing of delivered or cancelled orders.
  EXPECT_EQ(cards(board({{"view", "tasks"}})),
            (List{"completed:c1", "in_progress:a2", "paused:b1", "paused:h2", "pending:h1", "pending:a1", "pending:b2",
                  "pending:f1"}));
  // Active leaves out the completed c1, so a2 comes first and seven cards remain.
  EXPECT_EQ(cards(board({{"view", "tasks"}, {"status", "active"}}))[0], "in_progress:a2");
  EXPECT_EQ(board({{"view", "tasks"}, {"status", "active"}})["total"], 7);
  const auto stages = board({{"view", "tasks"}, {"columns", "stage"}});
  // a1 and h2 have the painting stage; the six other visible tasks have no stage.
  EXPECT_EQ(stages["counts"].dump(), R"({"none":6,"painting":2})");
  const auto task = stages["columns"]["painting"][0];
  EXPECT_EQ(task["id"], task_id("a1"));
  // a1 has no due date of its own, so its effective due date is its order's, while due_date stays
  // empty.
  EXPECT_EQ(task["effective_due"], "2026-03-12");
  EXPECT_EQ(task["due_date"], "");
  EXPECT_EQ(task["order"]["number"], 42);
  EXPECT_EQ(task["order"]["customer"], "Cliente 42");
  // The task card's order summary has exactly eleven members.
  EXPECT_EQ(task["order"].size(), 11u);
  // Pages per column: an offset past the end leaves the column empty with its count; a key
  // that names no column is echoed.
  const auto paged = board({{"view", "tasks"}, {"limit_per_column", 1},
                            {"column_offsets", {{"pending", 2}, {"paused", 5}, {"nowhere", 1}}}});
  // With one card per column, pending skips h1 and a1 and shows b2, and paused's offset of 5 lies
  // past its two cards.
  EXPECT_EQ(cards(paged), (List{"completed:c1", "in_progress:a2", "pending:b2"}));
  EXPECT_EQ(paged["columns"]["paused"], json::array());
  EXPECT_EQ(paged["counts"]["paused"], 2);
  // Every offset sent is echoed with keys sorted, including the key that names no column.
  EXPECT_EQ(paged["column_offsets"].dump(), R"({"nowhere":1,"paused":5,"pending":2})");
  EXPECT_EQ(paged["limit_per_column"], 1);
  // total counts every matching card, not just the ones on the page.
  EXPECT_EQ(paged["total"], 8);
  // The cancelled tasks come urgent g1 before low a3, urgency being sorted before anything else.
  EXPECT_EQ(cards(board({{"view", "tasks"}, {"include_terminal", true}, {"status", "cancelled"}})),
            (List{"cancelled:g1", "cancelled:a3"}));
}

}  // namespace
}  // namespace velno::test
