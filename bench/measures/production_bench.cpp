// The production board on the ten-year workshop, measured with the service orders: the default
// board, the task board by stage, and the board with terminal cards at the largest page. Each
// beside the same columns read by one SQL statement and made JSON by SQLite alone.
#include <string>

#include "harness/harness.hpp"
#include "workshop/calendar.hpp"

namespace velno::bench {
namespace {

#define VELNO_BOARD_ORDER_COLUMNS                                                                         \
  "json_object('id',o.id,'number',o.number,'status',o.status,'version',o.version,'employee_id',"           \
  "o.employee_id,'employee_name',o.employee_name,'due_date',o.due_date,'created_at',o.created_at,"         \
  "'customer',json_extract(o.identity,'$.customer.name'),'vehicle',json_extract(o.identity,'$.vehicle.model'),"  \
  "'plate',json_extract(o.identity,'$.vehicle.plate'))"
#define VELNO_BOARD_TASK_COLUMNS                                                                          \
  "json_object('id',t.id,'order_id',t.order_id,'description',t.description,'specialty',t.specialty,"       \
  "'employee_id',t.employee_id,'employee_name',t.employee_name,'priority',t.priority,'status',t.status,"   \
  "'due_date',t.due_date,'notes',t.notes,'stage_code',p.stage_code,'block_reason',p.block_reason,"          \
  "'block_notes',p.block_notes,'blocked_material_id',p.blocked_material_id)"

// The orders a board without terminal cards can show and their tasks that are not cancelled.
constexpr auto kOpenBoardRows =
    "SELECT json_object('orders',(SELECT json_group_array(" VELNO_BOARD_ORDER_COLUMNS ") FROM service_orders o "
    "WHERE o.status NOT IN ('delivered','cancelled')),'tasks',(SELECT json_group_array(" VELNO_BOARD_TASK_COLUMNS ") "
    "FROM service_orders o JOIN service_order_tasks t ON t.order_id=o.id "
    "LEFT JOIN service_order_task_production p ON p.task_id=t.id "
    "WHERE o.status NOT IN ('delivered','cancelled') AND t.status<>'cancelled'))";

// Every order and every task.
constexpr auto kWholeBoardRows =
    "SELECT json_object('orders',(SELECT json_group_array(" VELNO_BOARD_ORDER_COLUMNS ") FROM service_orders o),"
    "'tasks',(SELECT json_group_array(" VELNO_BOARD_TASK_COLUMNS ") FROM service_order_tasks t "
    "LEFT JOIN service_order_task_production p ON p.task_id=t.id))";

#undef VELNO_BOARD_ORDER_COLUMNS
#undef VELNO_BOARD_TASK_COLUMNS

std::string board(const std::string& members) {
  return R"({"input":{"today":")" + workshop::civil_date(workshop::kToday) + "\"" + members + "}}";
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_production) {
  bench.read("service_orders/board_orders_default", Goal::within_ms(50), "load_production_board",
             board(R"(,"view":"orders")"), kOpenBoardRows);
  bench.read("service_orders/board_tasks_by_stage", Goal::within_ms(50), "load_production_board",
             board(R"(,"view":"tasks","columns":"stage")"), kOpenBoardRows);
  bench.read("service_orders/board_terminal_1000", Goal::within_ms(300), "load_production_board",
             board(R"(,"include_terminal":true,"limit_per_column":1000)"), kWholeBoardRows);
}

}  // namespace velno::bench
