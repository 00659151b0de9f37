// Service orders: 100,000 over the ten years, most from an approved estimate (with its items as
// tasks), the others opened directly; about ten tasks each (1 M), materials, production rows of
// the tasks that went through the board, and the order's events. Orders are written open with
// their tasks finished as the production board would leave them; close_service_orders later
// takes them through their transitions (most delivered, a few cancelled, a few hundred still
// open), after inventory and agenda have linked to them while they were open.
#include <algorithm>
#include <string>

#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace {

// "mechanical" appears twice, so 2 of 7 task specialty draws are mechanical.
const char* const kOrderSpecialties[] = {"mechanical", "mechanical", "brakes", "electrical", "bodywork", "paint", "ac"};
const char* const kTasks[] = {"Desmontagem e inspeção", "Troca de pastilhas e discos", "Troca de óleo e filtros",
                              "Regulagem do motor", "Reparo elétrico do chicote", "Funilaria da porta dianteira",
                              "Preparação e pintura", "Montagem e acabamento", "Teste de rodagem",
                              "Higienização do ar-condicionado", "Alinhamento e balanceamento",
                              "Lavagem e entrega técnica"};
// "normal" fills half the slots; "urgent" comes up one time in six.
const char* const kOrderPriorities[] = {"normal", "normal", "normal", "low", "high", "urgent"};
const char* const kStages[] = {"reception", "diagnosis", "disassembly", "execution", "preparation",
                               "painting", "drying", "assembly", "testing", "inspection"};
// The unit decides the quantity: "unit" items get 1000 to 4000 thousandths (1 to 4 pieces), the
// others 500 to 5000 (half a liter to five).
struct MaterialModel {
  const char* description;
  const char* unit;
};
const MaterialModel kMaterials[] = {{"Filtro de óleo", "unit"},       {"Pastilha de freio", "unit"},
                                    {"Óleo de motor 5W30", "liter"},  {"Lâmpada H4", "unit"},
                                    {"Fluido de arrefecimento", "liter"}, {"Palheta do limpador", "unit"},
                                    {"Vela de ignição", "unit"},      {"Lixa d'água 1200", "unit"}};

// The command text of an event: the change envelope as the page sends it, members in byte order.
std::string command_text(const std::string& action, const std::string& employee_id,
                         const std::string& order_id, std::int64_t version, const std::string& request_id) {
  // Values are pasted in without JSON escaping, so callers pass only identifiers and action words;
  // expected_version goes in as a bare number.
  return R"({"action":")" + action + R"(","employee_id":")" + employee_id + R"(","entity_id":")" + order_id +
         R"(","expected_version":)" + std::to_string(version) + R"(,"payload":{},"request_id":")" + request_id +
         R"("})";
}

// One order to create: its day and the approved revision it comes from; the pointer aims into
// world.approved, which must not grow while plans are in use.
struct Plan {
  std::int64_t day;
  const ApprovedRevision* approved;  // or none for a direct order
};

}  // namespace

// Seed 606; each plan becomes one order numbered n + 1 in day order, with its creation event,
// materials, tasks and production rows, and is appended to world.orders for close_service_orders.
void generate_service_orders(World& world) {
  Random random(606);
  Statement order(world.db,
                  "INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, vehicle_id, "
                  "employee_id, employee_name, inspection_id, source_revision_id, source_snapshot, identity, status, "
                  "due_date, notes, created_at, updated_at) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 'open', ?13, ?14, ?15, ?15)");
  Statement task(world.db,
                 "INSERT INTO service_order_tasks (id, order_id, source_item_id, description, specialty, employee_id, "
                 "employee_name, priority, status, due_date, started_at, completed_at, notes) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, '')");
  Statement finish_task(world.db, "UPDATE service_order_tasks SET status='completed', completed_at=?2 WHERE id=?1");
  Statement material(world.db,
                     "INSERT INTO service_order_materials (id, order_id, description, quantity_milli, unit, notes, "
                     "status) VALUES (?1, ?2, ?3, ?4, ?5, '', ?6)");
  Statement production(world.db,
                       "INSERT INTO service_order_task_production (task_id, stage_code, block_reason, block_notes, "
                       "blocked_at, blocked_by, blocked_name, blocked_material_id, updated_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  Statement event(world.db,
                  "INSERT INTO service_order_events (id, order_id, request_id, command, action, detail, employee_id, "
                  "employee_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");

  // The total is at least the number of approved revisions, so each one gets an order; direct
  // orders fill the rest, and there may be none.
  const auto total = std::max(world.count(100'000, 40), static_cast<std::int64_t>(world.approved.size()));
  std::vector<Plan> plans;
  // An order from an approval opens 0 to 2 days after it, never later than kToday − 1.
  for (const auto& approved : world.approved) plans.push_back({std::min(approved.day + random.below(3), kToday - 1), &approved});
  const auto direct = total - static_cast<std::int64_t>(plans.size());
  for (std::int64_t n = 0; n < direct; ++n) plans.push_back({World::spread_day(n, direct), nullptr});
  // Stable sort by day: numbers rise with dates, and on a shared day approved orders stay ahead of
  // direct ones because they were pushed first.
  std::ranges::stable_sort(plans, {}, &Plan::day);

  for (std::size_t n = 0; n < plans.size(); ++n) {
    const auto& plan = plans[n];
    Order o;
    o.id = random.uuid();
    o.day = plan.day;
    // A direct order picks a vehicle through world.vehicle_on, which relies on world.vehicles
    // being sorted by created_day.
    o.vehicle = plan.approved ? plan.approved->vehicle : world.vehicle_on(plan.day, random);
    const auto& vehicle = world.vehicles[o.vehicle];
    const auto& customer = world.customers[vehicle.customer];
    const auto& employee = world.employee_on(plan.day, random);
    o.employee_id = employee.id;
    o.employee_name = employee.name;
    // Only orders from the last 25 days can end unfinished. Recent rolls: 0–24 open, 25–44
    // in_progress, 45–54 waiting_parts, 55–64 completed, 65–99 delivered. Older: 4% cancelled, 96%
    // delivered.
    const bool recent = plan.day >= kToday - 25;
    const auto roll = random.below(100);
    o.final_status = recent ? (roll < 25 ? "open" : roll < 45 ? "in_progress" : roll < 55 ? "waiting_parts"
                                : roll < 65 ? "completed" : "delivered")
                            : (roll < 4 ? "cancelled" : "delivered");
    std::optional<std::string> source_snapshot;
    std::int64_t subtotal = 0;
    // From an approval: the total and ids are copied, and the snapshot wraps its ids and text. A
    // direct order binds NULL there and gets its total at the end of the loop.
    if (plan.approved) {
      o.revision_id = plan.approved->revision_id;
      o.estimate_id = plan.approved->estimate_id;
      o.total_cents = plan.approved->total_cents;
      source_snapshot = R"({"estimate_id":")" + plan.approved->estimate_id + R"(","revision_id":")" +
                        plan.approved->revision_id + R"(","snapshot":)" + plan.approved->snapshot_text + "}";
    }
    const auto moment = World::working_moment(plan.day, random);
    const auto created = stored_instant(moment);
    const auto request_id = random.uuid();
    // Names, phone and label are free text and go through json_string; ids and the plate are
    // pasted in as they are.
    const std::string identity = R"({"customer":{"id":")" + customer.id + R"(","name":)" + json_string(customer.name) +
                                 R"(,"phone":)" + json_string(customer.phone) + R"(},"vehicle":{"id":")" + vehicle.id +
                                 R"(","plate":")" + vehicle.plate + R"(","label":)" + json_string(vehicle.label) +
                                 R"(},"workshop":{"name":"Auto Center São Jorge"}})";
    // Every order is inserted as 'open' whatever its final_status; due 2 to 10 days after its day;
    // ?15 sets created_at and updated_at alike.
    order.run(o.id, static_cast<std::int64_t>(n + 1), request_id,
              R"({"customer_id":")" + customer.id + R"(","vehicle_id":")" + vehicle.id + R"("})", customer.id,
              vehicle.id, employee.id, employee.name,
              plan.approved ? plan.approved->inspection_id : std::nullopt, o.revision_id, source_snapshot, identity,
              civil_date(plan.day + random.between(2, 10)),
              random.chance(100) ? "Cliente aguarda na recepção." : "", created);
    // The create event carries expected_version 0; close_service_orders continues at 1.
    event.run(random.uuid(), o.id, request_id, command_text("create", employee.id, o.id, 0, request_id),
              "created", "{}", employee.id, employee.name, created);

    // Materials first: a blocked task may name one.
    const auto materials = random.below(7);
    // 0 to 6 materials; order_materials keeps every id for blocked tasks, o.material_ids only
    // those counted in units.
    std::vector<std::string> order_materials;
    for (std::int64_t m = 0; m < materials; ++m) {
      const auto& model = random.pick(kMaterials);
      const auto id = random.uuid();
      const bool unit = std::string_view(model.unit) == "unit";
      // Completed or delivered orders used their materials, cancelled ones only planned them, and
      // open ones have each material half the time requested, else received.
      const char* status = o.final_status == "delivered" || o.final_status == "completed" ? "used"
                           : o.final_status == "cancelled"                              ? "planned"
                                                                                        : (random.chance(500) ? "requested" : "received");
      material.run(id, o.id, model.description, unit ? 1000 * random.between(1, 4) : 500 * random.between(1, 10),
                   model.unit, status);
      order_materials.push_back(id);
      if (unit) o.material_ids.push_back(id);
    }

    // "Closed" covers both completed and delivered orders.
    const bool closed = o.final_status == "delivered" || o.final_status == "completed";
    // 5 to 15 tasks per order.
    const auto tasks = random.between(5, 15);
    for (std::int64_t t = 0; t < tasks; ++t) {
      const auto id = random.uuid();
      std::optional<std::string> source_item;
      // Task t copies approved item t when one exists, with chance 600 in 1000; tasks past the
      // item list never have a source.
      if (plan.approved && static_cast<std::size_t>(t) < plan.approved->item_ids.size() && random.chance(600))
        source_item = plan.approved->item_ids[static_cast<std::size_t>(t)];
      const auto& worker = world.employee_on(plan.day, random);
      // Task t starts 60 + 30t minutes after the order (t = 2 gives 120) and ends 20 to 240
      // minutes after its start.
      const auto started = later(moment, 60 + t * 30);
      const auto done = later(started, random.between(20, 240));
      const bool on_board = random.chance(300);
      std::string status;
      // Closed: task 0 is never cancelled, others 4% cancelled, then board tasks (30%)
      // in_progress, else completed. Cancelled order: half pending, half cancelled. Open: 30%
      // pending, then in_progress and paused 35% each.
      if (closed) status = t > 0 && random.chance(40) ? "cancelled" : on_board ? "in_progress" : "completed";
      else if (o.final_status == "cancelled") status = random.chance(500) ? "pending" : "cancelled";
      else status = random.chance(300) ? "pending" : random.chance(500) ? "in_progress" : "paused";
      // started_at is only set on tasks that actually began; completed_at only on completed ones.
      const bool has_started = status != "pending" && status != "cancelled";
      task.run(id, o.id, source_item, random.pick(kTasks), random.pick(kOrderSpecialties), worker.id, worker.name,
               random.pick(kOrderPriorities), status, civil_date(plan.day + 3),
               has_started ? std::optional<std::string>(stored_instant(started)) : std::nullopt,
               status == "completed" ? std::optional<std::string>(stored_instant(done)) : std::nullopt);
      // A closed order's board task is inserted in_progress, given its production row, then marked
      // completed, so the row looks finished by the board.
      if (closed && on_board && status == "in_progress") {
        production.run(id, random.pick(kStages), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, stored_instant(started));
        finish_task.run(id, stored_instant(done));
      } else if (!closed && o.final_status != "cancelled" && (status == "paused" || on_board)) {
        // The open orders on the board; a paused task is often blocked waiting for a part.
        const bool blocked = status == "paused" && random.chance(500);
        const auto at = stored_instant(started);
        production.run(id, random.pick(kStages), blocked ? std::optional<std::string>("parts") : std::nullopt,
                       blocked ? std::optional<std::string>("Aguardando peça do fornecedor") : std::nullopt,
                       blocked ? std::optional<std::string>(at) : std::nullopt,
                       blocked ? std::optional<std::string>(worker.id) : std::nullopt,
                       blocked ? std::optional<std::string>(worker.name) : std::nullopt,
                       blocked && !order_materials.empty() ? std::optional<std::string>(order_materials.front())
                                                           : std::nullopt,
                       at);
      }
      // Each finished task adds 15000 cents; closed in_progress tasks count too, since finish_task
      // has just completed them.
      if (status == "completed" || (closed && status == "in_progress")) subtotal += 15000;
    }
    // A direct order costs at least 9000 cents plus 0 to 499,900 in steps of 100; six finished
    // tasks start from 90,000.
    if (!plan.approved) o.total_cents = std::max<std::int64_t>(subtotal, 9000) + 100 * random.below(5000);
    world.orders.push_back(std::move(o));
  }
}

// Seed 707; runs after generate_service_orders and after inventory and agenda have linked to the
// orders while still open.
void close_service_orders(World& world) {
  Random random(707);
  Statement move(world.db,
                 "UPDATE service_orders SET status=?2, version=version+1, updated_at=?3 WHERE id=?1");
  Statement deliver(world.db,
                    "UPDATE service_orders SET status='delivered', delivered_at=?2, delivered_by=?3, delivered_name=?4, "
                    "version=version+1, updated_at=?2 WHERE id=?1");
  Statement event(world.db,
                  "INSERT INTO service_order_events (id, order_id, request_id, command, action, detail, employee_id, "
                  "employee_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  for (const auto& o : world.orders) {
    // Open orders get no steps and keep the 'open' status they were inserted with.
    std::vector<std::string> steps;
    if (o.final_status == "cancelled") steps = {"cancelled"};
    else if (o.final_status == "in_progress") steps = {"in_progress"};
    else if (o.final_status == "waiting_parts") steps = {"in_progress", "waiting_parts"};
    else if (o.final_status == "completed") steps = {"in_progress", "completed"};
    else if (o.final_status == "delivered") steps = {"in_progress", "completed", "delivered"};
    auto moment = World::working_moment(o.day, random);
    // Starts at 1 after the create event's 0; each step raises the row's version and this counter
    // together.
    std::int64_t version = 1;
    for (const auto& step : steps) {
      // Delivery comes 0 to 3 days plus 10 to 90 minutes after the previous step; other steps 30
      // to 300 minutes.
      moment = later(moment, step == "delivered" ? 60 * 24 * random.between(0, 3) + random.between(10, 90)
                                                 : random.between(30, 300));
      // A step pushed onto today or later is pinned to 17:00 the day before, so an order from
      // kToday − 1 can have several steps at the same instant.
      if (moment.day >= kToday) moment = {kToday - 1, 17 * 60, 0};
      const auto at = stored_instant(moment);
      const auto& employee = world.employee_on(o.day, random);
      // Delivery uses its own statement to fill delivered_at, delivered_by and delivered_name
      // besides the status.
      if (step == "delivered") deliver.run(o.id, at, employee.id, employee.name);
      else move.run(o.id, step, at);
      const auto request_id = random.uuid();
      // One event per step: "deliver"/"delivered" for delivery, "status"/"status_changed"
      // otherwise, with the new status in the detail.
      event.run(random.uuid(), o.id, request_id,
                command_text(step == "delivered" ? "deliver" : "status", employee.id, o.id, version, request_id),
                step == "delivered" ? "delivered" : "status_changed", R"({"status":")" + step + R"("})", employee.id,
                employee.name, at);
      ++version;
    }
  }
}

}  // namespace velno::workshop
