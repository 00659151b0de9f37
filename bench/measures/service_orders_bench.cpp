// Service orders on the ten-year workshop: the whole order list, one large order's document,
// and a task edit through `change_service_order`.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "harness/harness.hpp"

namespace velno::bench {
namespace {

// The list's rows as the single statement of the order list writes them, made one array by
// SQLite alone: the identity and source snapshot parsed for every order.
constexpr auto kOrderListJson =
    "SELECT json_group_array(json(row)) FROM (SELECT json_object('id',id,'number',number,'customer_id',customer_id,"
    "'vehicle_id',vehicle_id,'status',status,'customer',json_extract(identity,'$.customer.name'),'vehicle',"
    "json_extract(identity,'$.vehicle.brand')||' '||json_extract(identity,'$.vehicle.model'),'plate',"
    "json_extract(identity,'$.vehicle.plate'),'employee_name',employee_name,'created_at',created_at,'due_date',"
    "due_date,'source_revision_id',source_revision_id,'estimate_number',json_extract(source_snapshot,'$.number'),"
    "'estimate_revision',json_extract(source_snapshot,'$.revision')) AS row FROM service_orders ORDER BY number DESC)";

// The approved estimate revisions an order can start from, made one array by SQLite alone: the
// revision snapshot parsed for every row.
constexpr auto kApprovedSourcesJson =
    "SELECT json_group_array(json(row)) FROM (SELECT json_object('customer',json_extract(r.snapshot,"
    "'$.identity.customer.name'),'estimate_id',r.estimate_id,'id',r.id,'issue_date',r.issue_date,'number',e.number,"
    "'plate',json_extract(r.snapshot,'$.identity.vehicle.plate'),'revision',r.revision,'status',r.status,'total',"
    "json_extract(r.snapshot,'$.totals.total'),'valid_until',r.valid_until,'vehicle',json_extract(r.snapshot,"
    "'$.identity.vehicle.model')) AS row FROM estimate_revisions r JOIN estimates e ON e.id=r.estimate_id "
    "WHERE r.status='approved' ORDER BY e.number DESC,r.revision DESC)";

// One order's document by SQLite alone: the order row and its task, material and event arrays.
constexpr auto kOrderDocumentJson =
    "SELECT json_object('order',(SELECT json_object('id',id,'number',number,'customer_id',customer_id,'vehicle_id',"
    "vehicle_id,'employee_id',employee_id,'employee_name',employee_name,'inspection_id',inspection_id,"
    "'source_revision_id',source_revision_id,'source_snapshot',json(source_snapshot),'identity',json(identity),"
    "'status',status,'due_date',due_date,'notes',notes,'version',version,'created_at',created_at,'updated_at',"
    "updated_at,'delivered_at',delivered_at,'delivered_by',delivered_by,'delivered_name',delivered_name) "
    "FROM service_orders WHERE id=?1),"
    "'tasks',(SELECT json_group_array(json(t)) FROM (SELECT json_object('id',id,'source_item_id',source_item_id,"
    "'description',description,'specialty',specialty,'employee_id',employee_id,'employee_name',employee_name,"
    "'priority',priority,'status',status,'due_date',due_date,'started_at',started_at,'completed_at',completed_at,"
    "'notes',notes) AS t FROM service_order_tasks WHERE order_id=?1 ORDER BY rowid)),"
    "'materials',(SELECT json_group_array(json(m)) FROM (SELECT json_object('id',id,'source_item_id',source_item_id,"
    "'description',description,'quantity_milli',quantity_milli,'unit',unit,'notes',notes,'status',status) AS m "
    "FROM service_order_materials WHERE order_id=?1 ORDER BY rowid)),"
    "'events',(SELECT json_group_array(json(e)) FROM (SELECT json_object('id',id,'action',action,'detail',json(detail),"
    "'employee_id',employee_id,'employee_name',employee_name,'created_at',created_at) AS e "
    "FROM service_order_events WHERE order_id=?1 ORDER BY sequence)))";

// A record id from a serial: the commands take any 32 hex digits in the hyphenated form.
std::string serial_id(int kind, std::int64_t serial) {
  // Forty bytes hold the 36 characters plus the terminator while kind fits six hex digits and
  // serial twelve. Example: serial_id(6, 3) gives "be000006-0000-4000-8000-000000000003". Each use
  // takes its own kind, so ids from different uses never meet.
  char text[40];
  std::snprintf(text, sizeof text, "be%06x-0000-4000-8000-%012llx", kind, static_cast<unsigned long long>(serial));
  return text;
}

// The large order of the document measure: made on first use (through `create_service_order`,
// then 50 tasks, 100 materials and 500 events written in one transaction), so that runs of
// other areas do not write it.
class LargeOrder {
 public:
  // Keeps a reference to the bench, so the bench must outlive every measure that holds this
  // object.
  explicit LargeOrder(Bench& bench) : bench_(bench) {}

  // Makes the order on the first call. If making it fails, the error is set and the empty id is
  // returned. A later call then tries again from the start.
  const std::string& id(std::string& error) {
    if (id_.empty()) make(error);
    return id_;
  }

 private:
  void make(std::string& error) {
    // The lowest-id vehicle that is not archived, and its owner as the order's customer.
    const auto vehicle = bench_.scalar("SELECT id FROM vehicles WHERE archived_at IS NULL ORDER BY id LIMIT 1");
    const auto customer = bench_.scalar("SELECT customer_id FROM vehicles WHERE id=?1", {vehicle});
    // The order is created through the command itself, with the fixed request id serial_id(1, 1).
    const auto created = bench_.workshop().caller().call(
        "create_service_order", R"({"input":{"request_id":")" + serial_id(1, 1) + R"(","customer_id":")" + customer +
                                    R"(","vehicle_id":")" + vehicle + R"(","due_date":"","notes":"OS grande de medida"}})");
    if (!created.resolved) {
      error = created.text;
      return;
    }
    // The command's answer is parsed as JSON. nlohmann's at() throws if it has no "id" member.
    const auto id = nlohmann::json::parse(created.text).at("id").get<std::string>();
    // Ids and request ids from the serial n of a counting sequence, unique to this order.
    const auto rows = [](const char* count) {
      return std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<") + count + ") ";
    };
    // An SQL printf expression shaped like serial_id. Example: kind "000002" with i = 7 gives
    // be000002-0000-4000-8000-000000000007. Kinds 000002 to 000005 keep tasks, materials, events
    // and event request ids apart.
    const auto id_of = [](const char* kind) {
      return std::string("printf('be") + kind + "-0000-4000-8000-%012x', i)";
    };
    // All three bulk inserts run in one transaction bound to the new order's id. That gives 50
    // pending tasks, 100 planned materials with quantities 1000·i, and 499 note events, each with
    // its own request id.
    const bool written = bench_.bare_transaction({
        {rows("50") + "INSERT INTO service_order_tasks (id,order_id,description,specialty,priority,status,notes) "
                      "SELECT " + id_of("000002") + ",?1,'Tarefa de medida '||i,'mechanical','normal','pending','' FROM n",
         {id}},
        {rows("100") + "INSERT INTO service_order_materials (id,order_id,description,quantity_milli,unit,status) "
                       "SELECT " + id_of("000003") + ",?1,'Material de medida '||i,1000*i,'unit','planned' FROM n",
         {id}},
        {rows("499") + "INSERT INTO service_order_events (id,order_id,request_id,command,action,detail,employee_name) "
                       "SELECT " + id_of("000004") + ",?1," + id_of("000005") +
                           ",'{}','note',json_object('after',json_object('notes','Anotação '||i),'source','order_form'),"
                           "'Medida' FROM n",
         {id}},
    })(error);
    // The id is kept only once the rows are written. After a failed write id_ stays empty, so the
    // next call creates another order.
    if (written) id_ = id;
  }

  Bench& bench_;
  std::string id_;
};

// An order in production and one of its pending tasks, edited over and over through the task
// action (its notes changed each time), and the version the next edit expects.
struct TaskEdit {
  // The order, task and employee are chosen once at registration and reused by every run of both
  // sides.
  std::string order;
  std::string task;
  std::string employee;
  // Zero means not read yet: the first run of either side reads the stored version.
  std::int64_t version = 0;
  // Shared by both sides, so each run gets a new serial. Request and event ids therefore never
  // repeat, whichever side runs.
  std::int64_t serial = 0;
};

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_service_orders) {
  bench.read("service_orders/list_service_orders", Goal::ratio_at_most(2), "list_service_orders", "", kOrderListJson);
  bench.cold_read("service_orders/list_service_orders", Goal::ratio_at_most(2), "list_service_orders", "",
                  kOrderListJson);
  bench.cold_read("service_orders/list_approved_order_sources", Goal::ratio_at_most(2), "list_approved_order_sources",
                  "", kApprovedSourcesJson);

  // Shared by both lambdas, so whichever side runs first makes the order and the other reuses it.
  auto large = std::make_shared<LargeOrder>(bench);
  bench.add({.name = "service_orders/get_service_order_large",
             .goal = Goal::within_ms(10),
             .measured = timed([&bench, large](std::string& error) {
               // On a failed make, error already holds the command's text and the run fails.
               const auto& id = large->id(error);
               if (id.empty()) return false;
               const auto answer = bench.workshop().caller().call("get_service_order", R"({"input":{"id":")" + id + R"("}})");
               if (!answer.resolved) error = answer.text;
               return answer.resolved;
             }),
             .baseline = timed([&bench, large](std::string& error) {
               const auto& id = large->id(error);
               // The baseline builds the same document with one statement. Any non-empty text
               // counts as success.
               return !id.empty() && !bench.scalar(kOrderDocumentJson, {id}).empty();
             })});

  auto edit = std::make_shared<TaskEdit>();
  // The lowest-numbered open order that has a pending task, so the edit's status stays valid.
  edit->order = bench.scalar(
      "SELECT o.id FROM service_orders o WHERE o.status='open' AND EXISTS (SELECT 1 FROM service_order_tasks t "
      "WHERE t.order_id=o.id AND t.status='pending') ORDER BY o.number LIMIT 1");
  // Its pending task with the lowest id.
  edit->task = bench.scalar("SELECT id FROM service_order_tasks WHERE order_id=?1 AND status='pending' ORDER BY id LIMIT 1",
                            {edit->order});
  edit->employee = bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY id LIMIT 1");
  bench.add({.name = "service_orders/change_service_order_task",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&bench, edit](std::string& error) {
               // Read only once. After that the measured and baseline sides both keep this count
               // in step with their own writes.
               if (edit->version == 0) edit->version = std::stoll(bench.scalar("SELECT version FROM service_orders WHERE id=?1", {edit->order}));
               // The payload keeps the task pending and unassigned, so only the notes change, and
               // they carry the serial to differ each run.
               const nlohmann::json input = {
                   {"input",
                    {{"id", edit->order},
                     {"expected_version", edit->version},
                     {"request_id", serial_id(6, ++edit->serial)},
                     {"employee_id", edit->employee},
                     {"action", "task"},
                     {"payload",
                      {{"id", edit->task},
                       {"description", "Troca de pastilhas e discos"},
                       {"specialty", "brakes"},
                       {"employee_id", nullptr},
                       {"priority", "normal"},
                       {"status", "pending"},
                       {"due_date", ""},
                       {"notes", "Edição de medida " + std::to_string(edit->serial)}}}}}};
               const auto answer = bench.workshop().caller().call("change_service_order", input.dump());
               if (!answer.resolved) error = answer.text;
               // Counts one version for each resolved edit, so the next expected_version matches.
               // A rejected edit leaves the count unchanged.
               edit->version += answer.resolved ? 1 : 0;
               return answer.resolved;
             }),
             .baseline = timed([&bench, edit](std::string& error) {
               if (edit->version == 0) edit->version = std::stoll(bench.scalar("SELECT version FROM service_orders WHERE id=?1", {edit->order}));
               // The same counter as the measured side. Kinds 7 and 8 keep the baseline's event
               // and request ids apart from the command's kind 6.
               const auto serial = std::to_string(++edit->serial);
               // On the application's connection and in one transaction, it updates the task's
               // notes, adds one task event and bumps the order's version and updated_at.
               const bool written = bench.bare_transaction_on_application({
                   {"UPDATE service_order_tasks SET notes=?2 WHERE id=?1", {edit->task, "Edição de base " + serial}},
                   {"INSERT INTO service_order_events (id,order_id,request_id,command,action,detail,employee_id,"
                    "employee_name) VALUES (?1,?2,?3,'{}','task',json_object('after',json_object('notes',?4)),?5,'Medida')",
                    {serial_id(7, edit->serial), edit->order, serial_id(8, edit->serial), "Edição de base " + serial,
                     edit->employee}},
                   {"UPDATE service_orders SET version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
                    "WHERE id=?1",
                    {edit->order}},
               })(error);
               edit->version += written ? 1 : 0;  // the next edit expects it
               return written;
             })});
}

}  // namespace velno::bench
