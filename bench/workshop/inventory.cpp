// Inventory and purchasing: 20,000 products, 400 suppliers, purchases (draft, ordered, received
// in one or two receipts, a few cancelled or still awaited), reservations of open orders
// (reserved, then consumed or released) and about 1 M stock movements: opening stock, receipts,
// consumption by orders, counter sales, stock-count adjustments, loose entries and reversals.
// Each product's movements are written in the order of their dates, so its balance never goes
// below what is reserved, and every command's event row is written with it.
#include <algorithm>
#include <string>

#include "workshop/people.hpp"
#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace {

// A catalogue entry that products are drawn from; cost_cents is the base acquisition cost in
// cents, and each product adds its own random share to it.
struct ProductModel {
  const char* name;
  const char* unit;
  const char* category;
  const char* type;
  std::int64_t cost_cents;
};
const ProductModel kProducts[] = {
    {"Filtro de óleo", "unit", "Filtros", "part", 2200},
    {"Filtro de ar", "unit", "Filtros", "part", 3100},
    {"Filtro de combustível", "unit", "Filtros", "part", 2800},
    {"Pastilha de freio", "unit", "Freios", "part", 8900},
    {"Disco de freio", "unit", "Freios", "part", 15900},
    {"Amortecedor", "unit", "Suspensão", "part", 28900},
    {"Vela de ignição", "unit", "Ignição", "part", 1900},
    {"Lâmpada H4", "unit", "Elétrica", "part", 1500},
    {"Correia do alternador", "unit", "Motor", "part", 4500},
    {"Óleo de motor 5W30", "liter", "Lubrificantes", "material", 3200},
    {"Fluido de freio DOT 4", "liter", "Lubrificantes", "material", 2900},
    {"Aditivo de radiador", "liter", "Arrefecimento", "material", 1800},
    {"Massa plástica", "kg", "Funilaria", "material", 3900},
    {"Fita crepe automotiva", "meter", "Pintura", "material", 30},
    {"Verniz PU", "liter", "Pintura", "material", 9800}};
const char* const kLocations[] = {"Prateleira A1", "Prateleira A2", "Prateleira B1", "Armário de lubrificantes",
                                  "Depósito 2", "Balcão"};

// The kinds of planned command; each becomes rows in the switch over a product's sorted timeline,
// which decides there whether the stock allows it.
enum class Kind { opening, purchase, out, order_out, sale, in, adjustment, reversal, reservation };

// One command on one product's timeline.
struct Planned {
  // The time a command happens; the timeline is sorted on these two values alone, so entries with
  // the same day and minute keep the order they were planned in.
  std::int64_t day, minute;
  Kind kind;
  std::int64_t quantity;           // thousandths; for a reservation the reserved quantity
  std::size_t order = SIZE_MAX;    // index into world.orders
  std::string material_id{};       // of that order, unit "unit"
  std::string purchase_item_id{}, event_id{};  // a receipt: its item and the purchase's event
  bool release = false;            // a reservation released rather than consumed
};

// A product row and the commands planned against it; every generation step only fills the
// timeline, which is turned into rows at the end, once it can be sorted.
struct Product {
  std::string id;
  const ProductModel* model;
  std::vector<Planned> timeline;
};

}  // namespace

// Writes the inventory tables in one pass: products and suppliers, then purchases, then each
// product's movements, and last the purchase statuses and archived products. Purchases and orders
// only plan movements, so all stock rows are written per product in date order.
void generate_inventory(World& world) {
  Random random(808);
  Statement product(world.db,
                    "INSERT INTO inventory_products (id, sku, name, unit, minimum_milli, product_type, category, "
                    "manufacturer_reference, location, acquisition_cost_cents, suggested_price_cents, created_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  Statement supplier(world.db,
                     "INSERT INTO suppliers (id, name, document, phone, email, address, notes, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', ?7)");
  Statement purchase(world.db,
                     "INSERT INTO purchase_orders (id, number, supplier_id, supplier_name, due_date, notes, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, '', ?6)");
  Statement purchase_item(world.db,
                          "INSERT INTO purchase_items (id, purchase_id, product_id, description, unit, quantity_milli, "
                          "unit_cost_cents) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  Statement purchase_status(world.db, "UPDATE purchase_orders SET status=?2, version=version+1 WHERE id=?1");
  Statement event(world.db,
                  "INSERT INTO inventory_events (id, request_id, command, entity_id, action, detail, employee_id, "
                  "employee_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  Statement movement(world.db,
                     "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, order_id, material_id, "
                     "purchase_item_id, reverses_id, event_id, notes, created_at, reservation_entry_id) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  Statement reservation(world.db,
                        "INSERT INTO inventory_reservations (id, product_id, order_id, material_id, initial_entry_id, "
                        "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  Statement entry(world.db,
                  "INSERT INTO inventory_reservation_entries (id, reservation_id, kind, quantity_milli, movement_id, "
                  "event_id, notes, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  Statement archive(world.db, "UPDATE inventory_products SET archived_at=?2, version=version+1 WHERE id=?1");

  const auto employee_for = [&](std::int64_t day) -> const Employee& { return world.employee_on(day, random); };
  // Writes one event row and answers its id.
  const auto write_event = [&](const std::string& entity, const char* action, std::int64_t day, std::int64_t minute,
                               const std::string& detail, std::optional<std::string> id = std::nullopt) {
    const auto& employee = employee_for(day);
    // A caller that has already named the event, such as a purchase receipt whose movements carry
    // its id, passes that id; otherwise a new one is made.
    const auto event_id = id ? *id : random.uuid();
    const auto request_id = random.uuid();
    // The command column holds JSON text built by concatenation: the action, employee and entity,
    // an empty payload and the same request id as the row.
    event.run(event_id, request_id,
              R"({"action":")" + std::string(action) + R"(","employee_id":")" + employee.id + R"(","entity_id":")" +
                  entity + R"(","payload":{},"request_id":")" + request_id + R"("})",
              entity, action, detail, employee.id, employee.name, stored_instant({day, minute, 0}));
    return event_id;
  };

  // Products and suppliers.
  std::vector<Product> products;
  // Indices into products of the products whose model unit is "unit"; order materials are planned
  // only on these.
  std::vector<std::size_t> unit_products;
  const auto product_count = world.count(20'000, 30);
  for (std::int64_t n = 0; n < product_count; ++n) {
    const auto& model = random.pick(kProducts);
    Product p{random.uuid(), &model, {}};
    // Cost is the model cost plus a random.below draw bounded by half of it; the suggested price
    // is 1.8 times that, so 2200 with a zero draw gives 3960 cents.
    const auto cost = model.cost_cents + random.below(model.cost_cents / 2 + 1);
    char sku[24];
    // SKUs are numbered from one with six zero-padded digits, so n = 0 gives PRD-000001; the name
    // adds n % 97 + 1, so product 100 ends in 4.
    std::snprintf(sku, sizeof sku, "PRD-%06lld", static_cast<long long>(n + 1));
    // The minimum stock is a whole number of units in thousandths; creation days are spread evenly
    // over the first half of the history in step with n / product_count.
    product.run(p.id, sku, std::string(model.name) + " " + std::to_string(n % 97 + 1), model.unit,
                1000 * random.between(0, 10), model.type, model.category,
                "REF-" + std::to_string(100000 + random.below(900000)), random.pick(kLocations),
                random.chance(50) ? std::nullopt : std::optional<std::int64_t>(cost),
                random.chance(100) ? std::nullopt : std::optional<std::int64_t>(cost * 18 / 10),
                stored_instant({kFirstDay + n * (kHistoryDays / 2) / product_count, 9 * 60, 0}));
    if (std::string_view(model.unit) == "unit") unit_products.push_back(products.size());
    products.push_back(std::move(p));
  }
  const auto supplier_count = world.count(400, 5);
  for (std::int64_t n = 0; n < supplier_count; ++n) {
    const auto id = random.uuid();
    const auto name = "Autopeças " + company_name(random);
    // Each supplier has its own serial for the CNPJ and the e-mail; ids and names go into parallel
    // world vectors that share one index.
    supplier.run(id, name, cnpj(5'000'000 + n), landline_phone(random), email_for(name, n), street_address(random),
                 stored_instant({kFirstDay + n, 10 * 60, 0}));
    world.supplier_ids.push_back(id);
    world.supplier_names.push_back(name);
  }
  // Popular products (the first tenth) get a quarter of the movements.
  const auto pick_product = [&](bool unit_only) -> std::size_t {
    // Material draws come only from unit products, uniformly; other draws sometimes narrow to the
    // first tenth of all products, with at least one, and so those products collect more
    // movements.
    if (unit_only) return unit_products[static_cast<std::size_t>(random.below(static_cast<std::int64_t>(unit_products.size())))];
    const auto n = static_cast<std::int64_t>(products.size());
    return static_cast<std::size_t>(random.chance(150) ? random.below(std::max<std::int64_t>(1, n / 10)) : random.below(n));
  };
  const auto plan = [&](std::size_t p, Planned planned) { products[p].timeline.push_back(std::move(planned)); };

  // Opening stock on the first day.
  for (std::size_t p = 0; p < products.size(); ++p) plan(p, {kFirstDay, 8 * 60, Kind::opening, 1000 * random.between(5, 40)});

  // Purchases: ordered now, received through their product timelines, settled at the end.
  struct Purchase {
    std::string id;
    std::vector<std::pair<std::string, std::int64_t>> items;  // id, ordered quantity
    std::int64_t received_kind;  // 0 awaited, 1 partly, 2 fully, 3 cancelled
  };
  std::vector<Purchase> purchases;
  const auto purchase_count = world.count(15'000, 10);
  for (std::int64_t n = 0; n < purchase_count; ++n) {
    const auto day = World::spread_day(n, purchase_count);
    const auto s = static_cast<std::size_t>(random.below(supplier_count));
    // Purchases within 15 days before kToday draw their kind from random.below(2); older ones are
    // cancelled, partly received or fully received by chance.
    Purchase po{random.uuid(), {}, day >= kToday - 15 ? random.below(2) : random.chance(30) ? 3 : random.chance(100) ? 1 : 2};
    purchase.run(po.id, n + 1, world.supplier_ids[s], world.supplier_names[s], civil_date(day + 7),
                 stored_instant({day, 9 * 60, 0}));
    // Only partly or fully received purchases plan receipts; awaited and cancelled ones get items
    // but no stock.
    const bool receiving = po.received_kind == 1 || po.received_kind == 2;
    const auto receive_event = random.uuid();  // the receipt command's event, named by its movements
    std::int64_t total = 0;
    const auto items = random.between(1, 8);
    for (std::int64_t i = 0; i < items; ++i) {
      const auto p = pick_product(false);
      const auto id = random.uuid();
      const auto quantity = 1000 * random.between(2, 30);
      const auto cost = products[p].model->cost_cents;
      purchase_item.run(id, po.id, products[p].id, products[p].model->name, products[p].model->unit, quantity, cost);
      // The total is in cents from thousandths: 5000 (five units) at 2200 cents adds 11000. It
      // counts the ordered quantity, also for a partial receipt.
      total += quantity * cost / 1000;
      po.items.emplace_back(id, quantity);
      if (receiving) {
        // A partial receipt brings half of the first item, so 7000 ordered gives 3500, and every
        // other item in full; every receipt lands three days after ordering at 10:00 under one
        // shared event.
        const auto received = po.received_kind == 1 && i == 0 ? quantity / 2 : quantity;
        plan(p, {day + 3, 10 * 60, Kind::purchase, received, SIZE_MAX, {}, id, receive_event});
      }
    }
    // The status is set now and settled after the movements are written; each update also bumps
    // the row's version.
    purchase_status.run(po.id, po.received_kind == 3 ? "cancelled" : "ordered");
    if (receiving) {
      // The receipt event is written under the id its planned movements already carry.
      write_event(po.id, "purchase_receive", day + 3, 10 * 60, R"({"total_cents":)" + std::to_string(total) + "}",
                  receive_event);
      world.purchase_receive_events.push_back(receive_event);
      world.purchase_suppliers.push_back(world.supplier_ids[s]);
      world.purchase_totals.push_back(std::max<std::int64_t>(total, 1));
      world.purchase_days.push_back(day + 3);
    }
    purchases.push_back(std::move(po));
  }

  // Consumption by the orders, some through a reservation; counter sales and the rest.
  for (std::size_t o = 0; o < world.orders.size(); ++o) {
    const auto& order = world.orders[o];
    for (const auto& material : order.material_ids) {
      const bool open = order.final_status != "delivered" && order.final_status != "completed" &&
                        order.final_status != "cancelled";
      // A cancelled order's material goes on only when the chance draw holds; open orders always
      // reserve, and closed ones reserve only by another draw and otherwise plan a direct
      // consumption.
      if (order.final_status == "cancelled" && !random.chance(200)) continue;
      const bool reserve = open || random.chance(120);
      // The planned quantity is one to three whole units in thousandths; the stock actually taken
      // is decided later against the balance.
      Planned planned{order.day, 11 * 60, reserve ? Kind::reservation : Kind::order_out, 1000 * random.between(1, 3), o,
                      material};
      // Cancelled orders release what they reserved; open ones keep some reserved.
      planned.release = order.final_status == "cancelled" || (open && random.chance(500));
      plan(pick_product(true), std::move(planned));
    }
  }
  // The loose movements fill the gap between the target count and an estimate of the rest (one
  // opening per product, two per order, five per purchase), never below zero.
  const auto remaining = std::max<std::int64_t>(0, world.count(1'000'000, 500) - static_cast<std::int64_t>(
                                                        products.size() + world.orders.size() * 2 + purchases.size() * 5));
  for (std::int64_t n = 0; n < remaining; ++n) {
    const auto day = World::spread_day(n, remaining);
    const auto roll = random.below(100);
    // The roll splits the loose commands: under 70 a sale, under 85 a loose entry, under 97 an
    // adjustment, and the rest a reversal.
    const Kind kind = roll < 70 ? Kind::sale : roll < 85 ? Kind::in : roll < 97 ? Kind::adjustment : Kind::reversal;
    plan(pick_product(false), {day, 8 * 60 + random.below(600), kind, 1000 * random.between(1, 4)});
  }

  // Each product's timeline in date order: stock is taken only when there is stock left.
  for (auto& p : products) {
    // stable_sort keeps the planning order among equal times, so the opening at 8:00 on kFirstDay
    // stays ahead of anything else planned for that minute.
    std::ranges::stable_sort(p.timeline, [](const Planned& a, const Planned& b) {
      return a.day != b.day ? a.day < b.day : a.minute < b.minute;
    });
    // balance is the stock written so far and reserved is what open orders still hold; every
    // outgoing quantity is clamped to balance - reserved.
    std::int64_t balance = 0, reserved = 0;
    // Entries read "<movement id>:<quantity>", and reversals take the newest first.
    std::vector<std::string> reversible;  // plain outs not yet reversed
    for (auto& planned : p.timeline) {
      const auto at = stored_instant({planned.day, planned.minute, 0});
      switch (planned.kind) {
        case Kind::opening:
        case Kind::in: {
          const auto event_id = write_event(p.id, "stock_in", planned.day, planned.minute, "{}");
          movement.run(random.uuid(), p.id, planned.quantity, "in", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       event_id, planned.kind == Kind::opening ? "Estoque inicial" : "Entrada avulsa", at, std::nullopt);
          balance += planned.quantity;
          break;
        }
        case Kind::purchase:
          // A receipt writes no event of its own; it names the purchase's receive event.
          movement.run(random.uuid(), p.id, planned.quantity, "purchase", std::nullopt, std::nullopt,
                       planned.purchase_item_id, std::nullopt, planned.event_id, "Recebimento de compra", at,
                       std::nullopt);
          balance += planned.quantity;
          break;
        case Kind::adjustment: {
          // Some adjustments add the planned quantity; the others remove it, capped at the free
          // stock, so planned 3000 with balance 5000 and reserved 4000 gives -1000.
          const auto change = random.chance(500) ? planned.quantity : -std::min(planned.quantity, balance - reserved);
          // With no free stock the change is zero, and nothing is written, not even the event.
          if (change == 0) break;
          const auto event_id = write_event(p.id, "adjust_stock", planned.day, planned.minute, "{}");
          movement.run(random.uuid(), p.id, change, "adjustment", std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, event_id, "Ajuste de inventário", at, std::nullopt);
          balance += change;
          break;
        }
        case Kind::reversal: {
          if (reversible.empty()) break;
          const auto reversed = reversible.back();
          reversible.pop_back();
          const auto event_id = write_event(p.id, "reverse_movement", planned.day, planned.minute, "{}");
          // The reversal gives back exactly what the reversed sale took.
          movement.run(random.uuid(), p.id, std::stoll(reversed.substr(37)), "reversal", std::nullopt, std::nullopt,
                       std::nullopt, reversed.substr(0, 36), event_id, "Estorno de saída lançada em duplicidade", at,
                       std::nullopt);
          // Offset 37 skips a 36-character id and the colon, so "<id>:3000" gives back 3000; this
          // relies on random.uuid() answering 36 characters.
          balance += std::stoll(reversed.substr(37));
          break;
        }
        case Kind::sale:
        case Kind::order_out:
        case Kind::out: {
          // A sale or consumption takes at most the free stock; one that would take nothing is
          // dropped without an event.
          const auto quantity = std::min(planned.quantity, balance - reserved);
          if (quantity <= 0) break;
          const bool for_order = planned.kind == Kind::order_out;
          const auto& order_id = for_order ? world.orders[planned.order].id : std::string();
          const auto event_id =
              write_event(for_order ? order_id : p.id, for_order ? "consume_material" : "stock_out", planned.day,
                          planned.minute, "{}");
          const auto id = random.uuid();
          movement.run(id, p.id, -quantity, "out", for_order ? std::optional<std::string>(order_id) : std::nullopt,
                       for_order ? std::optional<std::string>(planned.material_id) : std::nullopt, std::nullopt,
                       std::nullopt, event_id, for_order ? "Consumo na OS" : "Venda no balcão", at, std::nullopt);
          balance -= quantity;
          // Only counter sales picked by the draw can be reversed; the string joins the id and
          // quantity for the reversal case.
          if (!for_order && random.chance(60)) reversible.push_back(id + ":" + std::to_string(quantity));
          break;
        }
        case Kind::reservation: {
          // A reservation is clamped to the free stock like an out, so it never holds stock that
          // is not there.
          const auto quantity = std::min(planned.quantity, balance - reserved);
          if (quantity <= 0) break;
          const auto& order = world.orders[planned.order];
          const auto reservation_id = random.uuid(), reserve_entry = random.uuid();
          const auto reserve_event = write_event(order.id, "reserve_stock", planned.day, planned.minute, "{}");
          reservation.run(reservation_id, p.id, order.id, planned.material_id, reserve_entry, at);
          entry.run(reserve_entry, reservation_id, "reserve", quantity, std::nullopt, reserve_event, "Reserva para a OS",
                    at);
          const bool open = order.final_status != "delivered" && order.final_status != "completed" &&
                            order.final_status != "cancelled";
          // Release and consumption happen 90 minutes after the reservation; these rows are
          // written in timeline order, not re-sorted by this later time.
          const auto settled_at = stored_instant({planned.day, planned.minute + 90, 0});
          if (planned.release) {
            // An open order's released reservation gets no release entry; its quantity stays in
            // reserved for every later command on this product.
            if (open) {
              reserved += quantity;  // still held for the open order
              break;
            }
            // A closed order's release writes a release entry and event and leaves balance and
            // reserved unchanged.
            const auto release_event = write_event(order.id, "release_reservation", planned.day, planned.minute + 90, "{}");
            entry.run(random.uuid(), reservation_id, "release", quantity, std::nullopt, release_event,
                      "Reserva liberada", settled_at);
            break;
          }
          // Consumption links both ways: the entry names the movement, and the movement names the
          // entry through reservation_entry_id.
          const auto consume_entry = random.uuid(), movement_id = random.uuid();
          const auto consume_event = write_event(order.id, "consume_reservation", planned.day, planned.minute + 90, "{}");
          entry.run(consume_entry, reservation_id, "consume", quantity, movement_id, consume_event,
                    "Consumo da reserva", settled_at);
          movement.run(movement_id, p.id, -quantity, "out", order.id, planned.material_id, std::nullopt, std::nullopt,
                       consume_event, "Consumo da reserva na OS", settled_at, consume_entry);
          balance -= quantity;
          break;
        }
      }
    }
  }

  // Purchases received in full, or in part, now that their receipts are in.
  for (const auto& po : purchases) {
    // Statuses are settled once all receipts are written; awaited and cancelled purchases keep the
    // status set when they were ordered.
    if (po.received_kind == 1) purchase_status.run(po.id, "partial");
    if (po.received_kind == 2) purchase_status.run(po.id, "received");
  }
  // Products no longer sold; their stock stays as it is.
  for (std::size_t p = 0; p < products.size(); ++p) {
    // Archive days fall before kToday within a below(300) draw; archiving leaves the movements
    // untouched.
    if (random.chance(40)) archive.run(products[p].id, stored_instant({kToday - 1 - random.below(300), 17 * 60, 0}));
  }
}

}  // namespace velno::workshop
