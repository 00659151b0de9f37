// The inventory reads against their reference SQL on a generated inventory: the working set is
// read with the plain queries (balances summed per product through the views, every movement
// and reservation matched and counted, lines totalled per order), the history with its filter
// over every event; the shaped reads must give the same bytes.
#include <functional>
#include <random>

#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "inventory/inventory_fixture.hpp"
#include "inventory/reads.hpp"

namespace velno::test {
namespace {

// The FROM clause shared by the reference count and page of movements, so both see the same rows.
// The product and event are inner joins, so a movement counts only with both present. The order
// and purchase line are left joins, because a movement may belong to neither.
constexpr std::string_view kMovementSource =
    "inventory_movements m JOIN inventory_products p ON p.id=m.product_id JOIN inventory_events e ON "
    "e.id=m.event_id LEFT JOIN service_orders o ON o.id=m.order_id LEFT JOIN purchase_items pi ON "
    "pi.id=m.purchase_item_id";
// The movement search. The product's sku and name, the order number, the notes and the employee
// name are joined with spaces and passed through velno_search before the LIKE. ?1 is the pattern
// from db::like_pattern, and backslash is its escape character. COALESCE keeps a movement without
// an order searchable, since NULL||text is NULL and would fail the LIKE for every such row.
constexpr std::string_view kMovementCondition =
    "velno_search(p.sku||' '||p.name||' '||COALESCE(o.number,'')||' '||m.notes||' '||e.employee_name) LIKE ?1 "
    "ESCAPE '\\'";
// The FROM clause of reference reservations, one row per balance from the view. The actor is the
// employee on the event of the reservation's first entry, not of its latest. The order is an inner
// join, so o.number needs no COALESCE. The material is a left join, because a reservation may be
// made without one.
constexpr std::string_view kReservationSource =
    "inventory_reservation_balances b JOIN inventory_products p ON p.id=b.product_id JOIN service_orders o ON "
    "o.id=b.order_id JOIN inventory_reservation_entries first ON first.id=b.initial_entry_id JOIN inventory_events "
    "actor ON actor.id=first.event_id LEFT JOIN service_order_materials mat ON mat.id=b.material_id";
// ?2 narrows the list to one order, and a NULL ?2 keeps every order. ?1 is the same search pattern
// as for movements. It runs over the reservation's sku, name, order number, first notes, actor and
// material description, the last coalesced because it may be missing.
constexpr std::string_view kReservationCondition =
    "(?2 IS NULL OR b.order_id=?2) AND velno_search(p.sku||' '||p.name||' '||o.number||' '||first.notes||' '||"
    "actor.employee_name||' '||COALESCE(mat.description,'')) LIKE ?1 ESCAPE '\\'";
// The history filter. A NULL ?1 keeps every event. Otherwise an event is kept when any of these
// holds: its entity is ?1; one of its reservation entries belongs to a reservation of that
// product, order or id; one of its movements touches that product, order, purchase or the
// purchase's supplier; it is about a purchase of that supplier; or it is about a purchase with a
// line of that product.
constexpr std::string_view kHistoryFilter =
    "(?1 IS NULL OR e.entity_id=?1 OR EXISTS(SELECT 1 FROM inventory_reservation_entries re JOIN "
    "inventory_reservations rr ON rr.id=re.reservation_id WHERE re.event_id=e.id AND (rr.product_id=?1 OR "
    "rr.order_id=?1 OR rr.id=?1)) OR EXISTS(SELECT 1 FROM inventory_movements m LEFT JOIN purchase_items i ON "
    "i.id=m.purchase_item_id LEFT JOIN purchase_orders p ON p.id=i.purchase_id WHERE m.event_id=e.id AND("
    "m.product_id=?1 OR m.order_id=?1 OR i.purchase_id=?1 OR p.supplier_id=?1)) OR EXISTS(SELECT 1 FROM "
    "purchase_orders p WHERE p.id=e.entity_id AND p.supplier_id=?1) OR EXISTS(SELECT 1 FROM purchase_items i "
    "WHERE i.purchase_id=e.entity_id AND i.product_id=?1))";

// Joins the pieces into one SQL text, because the constexpr string_view fragments above cannot be
// joined with +.
std::string text(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const auto part : parts) joined += part;
  return joined;
}

// Adds plain reference queries for every shaped read, a seeded generator of a varied inventory,
// and writers that go around the dispatcher: another connection, a rolled-back transaction, and a
// rowid taken again.
class InventoryReadsReference : public InventoryFixture {
 protected:
  // Runs the SQL with bound values under the database lock through db::query_rows_json. A query
  // error is recorded as a failure and gives an empty array, so the test carries on and the
  // comparison shows the mismatch.
  json rows(const std::string& sql, std::initializer_list<db::SqlValue> values = {}) {
    auto guard = db::lock_database(*database_);
    auto result = db::query_rows_json(guard->connection(), sql, values);
    EXPECT_TRUE(result) << result.error() << " in " << sql;
    return result ? *result : json::array();
  }
  // Needs a query whose first row has a column named n, as every count(*) AS n below does.
  std::int64_t count(const std::string& sql, std::initializer_list<db::SqlValue> values) {
    return rows(sql, values)[0]["n"].get<std::int64_t>();
  }

  // The working set as the reference queries give it.
  json reference_workspace(const std::string& query, const std::optional<std::string>& order, std::int64_t offset,
                           std::int64_t limit) {
    // One pattern, built once, serves both the movement and the reservation searches.
    const auto pattern = db::like_pattern(query);
    // Purchases are listed newest number first. Their lines and totals are attached below in C++
    // instead of in SQL.
    json purchases = rows("SELECT * FROM purchase_orders ORDER BY number DESC");
    // received_milli sums the movements tied to each line, or 0 when there are none. total_cents
    // rounds thousandths times unit cost half up to cents. For example, 1500 milli at 333 cents
    // gives (499500+500)/1000 = 500 cents.
    const json lines =
        rows("SELECT i.*,COALESCE((SELECT sum(quantity_milli) FROM inventory_movements m WHERE "
             "m.purchase_item_id=i.id),0) AS received_milli,(i.quantity_milli*i.unit_cost_cents+500)/1000 AS "
             "total_cents FROM purchase_items i ORDER BY i.rowid");
    // Each purchase gets its own lines in rowid order, and the sum of their totals. A purchase
    // without lines gets an empty array and 0.
    for (auto& purchase : purchases) {
      purchase["items"] = json::array();
      // Summed as Int128 so that many large line totals cannot overflow before db::i128_to_json
      // converts the result.
      db::Int128 total = 0;
      for (const auto& line : lines) {
        // A linear scan over every line per purchase. This is fine for the few purchases the tests
        // generate.
        if (line["purchase_id"] != purchase["id"]) continue;
        purchase["items"].push_back(line);
        total += line["total_cents"].get<std::int64_t>();
      }
      purchase["total_cents"] = db::i128_to_json(total);
    }
    // nlohmann::json objects keep their keys sorted, so the dump comes out in key order whatever
    // the order written here. The byte comparison with the command's answer depends on this.
    return {
        {"products", rows("SELECT p.*,b.balance_milli,b.reserved_milli,b.balance_milli-b.reserved_milli AS "
                          "available_milli FROM inventory_products p JOIN inventory_product_balances b ON b.id=p.id "
                          "ORDER BY p.name COLLATE NOCASE")},
        {"suppliers", rows("SELECT * FROM suppliers ORDER BY name COLLATE NOCASE")},
        {"purchases", purchases},
        {"movements_total",
         count(text({"SELECT count(*) AS n FROM ", kMovementSource, " WHERE ", kMovementCondition}), {pattern})},
        {"movements",
         rows(text({"SELECT m.*,p.sku,p.name AS product_name,p.unit,o.number AS order_number,pi.purchase_id,"
                    "e.employee_name,EXISTS(SELECT 1 FROM inventory_movements rev WHERE rev.reverses_id=m.id) AS "
                    "reversed FROM ",
                    kMovementSource, " WHERE ", kMovementCondition, " ORDER BY m.rowid DESC LIMIT ?2 OFFSET ?3"}),
              {pattern, limit, offset})},
        {"events", rows("SELECT sequence,id,entity_id,action,detail,employee_name,created_at FROM inventory_events "
                        "ORDER BY sequence DESC LIMIT 10")},
        {"events_total", count("SELECT count(*) AS n FROM inventory_events", {})},
        {"events_recent_only", true},
        {"reservations_total",
         count(text({"SELECT count(*) AS n FROM ", kReservationSource, " WHERE ", kReservationCondition}),
               {pattern, order})},
        {"reservations",
         rows(text({"SELECT b.*,p.sku,p.name AS product_name,p.unit,p.version AS product_version,o.number AS "
                    "order_number,o.status AS order_status,mat.description AS material_description,first.notes,"
                    "actor.employee_name FROM ",
                    kReservationSource, " WHERE ", kReservationCondition,
                    " ORDER BY b.created_at DESC,b.id DESC LIMIT ?3 OFFSET ?4"}),
              {pattern, order, limit, offset})},
    };
  }

  // total counts every event the filter keeps. The page holds the newest by sequence, with ?2 as
  // the limit and ?3 as the offset. The same entity is bound as ?1 in both queries.
  json reference_history(const std::optional<std::string>& entity, std::int64_t offset, std::int64_t limit) {
    return {{"total", count(text({"SELECT count(*) AS n FROM inventory_events e WHERE ", kHistoryFilter}), {entity})},
            {"events", rows(text({"SELECT e.sequence,e.id,e.entity_id,e.action,e.detail,e.employee_name,e.created_at "
                                  "FROM inventory_events e WHERE ",
                                  kHistoryFilter, " ORDER BY e.sequence DESC LIMIT ?2 OFFSET ?3"}),
                            {entity, limit, offset})}};
  }

  // A varied inventory written through change_inventory by two employees.
  void generate() {
    // A third employee, so the movements are written by two people. The accented name gives the
    // "érica" search something to find.
    exec("INSERT INTO employees(id,name) VALUES('0a000000-0000-4000-8000-000000000009','Érica Gonçalves')");
    // A fixed seed, and mt19937's output is set by the standard. The generated inventory is
    // therefore the same on every run, and a mismatch can be reproduced. pick gives 0 to n-1 by
    // modulo.
    std::mt19937 random(20260310);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Names mixing case, accents, an underscore and a percent sign, so the searches exercise case
    // folding and literal LIKE wildcards.
    const char* names[] = {"Pastilha de freio", "pastilha traseira", "Óleo 5W30", "Filtro_ar", "Fita 100%",
                           "Vela de ignição", "Correia", "Aditivo radiador", "Lâmpada H4", "Parafuso M8"};
    // The unit of each name, at the same index.
    const char* units[] = {"unit", "unit", "liter", "unit", "meter", "unit", "unit", "liter", "unit", "unit"};
    std::vector<std::string> products;
    // Ten products with skus SKU-0 to SKU-9.
    for (std::size_t i = 0; i < std::size(names); ++i) {
      const auto answer = change("product_save", std::nullopt, std::nullopt,
                                 {{"sku", "SKU-" + std::to_string(i)}, {"name", names[i]}, {"unit", units[i]},
                                  {"minimum_milli", 0}});
      products.push_back(answer["changed_id"]);
    }
    // Three suppliers. Purchase n goes to suppliers[n % 3].
    std::vector<std::string> suppliers = {add_supplier("Zeta Peças"), add_supplier("alfa distribuidora"),
                                          add_supplier("Ômega")};
    // Eight purchases with 1 to 3 lines each (n % 3 + 1). For example, n=0 gets one line, n=1 two
    // and n=2 three. Each line has 1000 to 5000 milli at 1 to 100000 cents.
    for (int n = 0; n < 8; ++n) {
      json items = json::array();
      for (int l = 0; l <= n % 3; ++l) {
        items.push_back({{"product_id", products[pick(products.size())]},
                         {"quantity_milli", 1000 * (1 + pick(5))},
                         {"unit_cost_cents", 1 + pick(100000)}});
      }
      // A new purchase is saved as a draft. The steps below pass expected version 1 to confirm it
      // and 2 to receive it.
      const auto id = change("purchase_save", std::nullopt, std::nullopt,
                             {{"supplier_id", suppliers[n % 3]}, {"due_date", ""}, {"notes", "Compra " + std::to_string(n)},
                              {"items", items}})["changed_id"].get<std::string>();
      // Purchases 0 and 4 are left as drafts.
      if (n % 4 == 0) continue;
      change("purchase_status", id, 1, {{"status", "ordered"}, {"notes", "Confirmada"}});
      json received = json::array();
      for (const auto& line : rows("SELECT id,quantity_milli FROM purchase_items WHERE purchase_id=?1", {id})) {
        // Odd n receives half of every line and even n receives it all. Quantities are whole
        // thousands, so the halves are exact. The odd purchases end partly received, which a later
        // test looks for.
        received.push_back({{"item_id", line["id"]}, {"quantity_milli", line["quantity_milli"].get<std::int64_t>() / (1 + n % 2)}});
      }
      change("purchase_receive", id, 2, {{"notes", "Chegou"}, {"items", received}});
    }
    // "in" is listed twice, so entries outweigh outs and later outs are more likely to find a
    // balance.
    const char* kinds[] = {"in", "in", "out", "adjustment", "out", "return"};
    const char* notes[] = {"Entrada avulsa", "Saída balcão", "Ajuste de contagem", "lote 100% ok", "caixa_7",
                           "Devolução da OS"};
    // 120 movements of 500 to 3000 milli on random products. Refused ones, such as an out above
    // the balance, are left unchecked on purpose.
    for (int n = 0; n < 120; ++n) {
      const auto& product = products[pick(products.size())];
      const std::string kind = kinds[pick(std::size(kinds))];
      json payload = {{"kind", kind}, {"quantity_milli", 500 * (1 + pick(6))}, {"notes", notes[pick(std::size(notes))]}};
      // Each return, and each out at a multiple of 3, is tied to an order. Odd n goes to
      // kOpenOrder and even n to kOtherOrder.
      if ((kind == "out" && n % 3 == 0) || kind == "return") payload["order_id"] = n % 2 ? kOpenOrder : kOtherOrder;
      auto command = envelope("movement_create", product, version_of("inventory_products", product), payload);
      // Every fifth movement is sent in the name of the third employee instead of the fixture's
      // clerk.
      if (n % 5 == 0) command["employee_id"] = "0a000000-0000-4000-8000-000000000009";
      call("change_inventory", json{{"input", command}}.dump());  // refusals are part of the mix
      // At each multiple of 9 the latest movement is reversed. If this iteration was refused, that
      // is an earlier one. The expected version is read from that movement's own product.
      if (n % 9 == 0) {
        const auto last = scalar("SELECT id FROM inventory_movements ORDER BY rowid DESC LIMIT 1");
        const auto owner = scalar("SELECT product_id FROM inventory_movements WHERE id='" + last + "'");
        change("movement_reverse", last, version_of("inventory_products", owner), {{"notes", "Estorno"}});
      }
    }
    // Twelve reservations of 500 milli on the first three products. Orders alternate as n % 3
    // decides, and the notes alternate with parity.
    for (int n = 0; n < 12; ++n) {
      const auto& product = products[pick(3)];
      const auto answer = change("reservation_create", product, version_of("inventory_products", product),
                                 {{"order_id", n % 3 ? kOpenOrder : kOtherOrder}, {"quantity_milli", 500},
                                  {"notes", n % 2 ? "Reserva pastilha" : "Reserva Ágil"}});
      // Refused reservations and odd ones are skipped. Each even one that was made has 200 of it
      // consumed at its first version.
      if (!answer.is_object() || n % 2) continue;
      const auto id = answer["changed_id"].get<std::string>();
      change("reservation_consume", id, 1,
             {{"quantity_milli", 200}, {"notes", "Aplicada"},
              {"product_expected_version", version_of("inventory_products", product)}});
    }
    // Guards that the mix really produced many movements and some reservations, so the comparisons
    // are not over near-empty tables.
    ASSERT_GT(number("SELECT count(*) FROM inventory_movements"), 60);
    ASSERT_GT(number("SELECT count(*) FROM inventory_reservations"), 4);
  }

  // The default working set equals the reference, read by load_inventory and by a change's answer.
  void expect_default_workspace(const std::string& when) {
    // A bare call carries no input. The reference takes the first 50 rows with an empty query and
    // no order filter.
    const auto expected = reference_workspace("", std::nullopt, 0, 50).dump();
    EXPECT_EQ(call("load_inventory", "{}"), "ok:" + expected) << when;
  }

  // A movement and its event written on a connection of its own, as another writer would.
  void append_elsewhere(const std::string& product, std::int64_t quantity, int n) {
    // A second connection on the same file. Its writes bypass both the dispatcher and the
    // fixture's lock.
    RawDb other(folder_.path() / "vezivud.sqlite3");
    // 900000 + n keeps these ids apart from the ones envelope numbers upward from 1.
    const auto event = request_id(900000 + n);
    // The event and its movement commit together, so a reader never sees a movement without its
    // event.
    other.exec("BEGIN IMMEDIATE;"
               "INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name)"
               " VALUES('" + event + "','" + event + "','{}','" + product + "','movement_create','{}','" + kStockClerk +
               "','Outra conexão');"
               "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) VALUES('m-" + event +
               "','" + product + "'," + std::to_string(quantity) + ",'in','" + event + "','Entrada externa');"
               "COMMIT;");
  }
  // A movement of the product written and read (`read`) inside a transaction that then rolls
  // back: the working set read inside it.
  std::string read_inside_rolled_back_movement(const std::string& product, const inventory::InventoryRead& read) {
    // The fixture's own connection is used, so the read below runs inside the open transaction.
    auto guard = db::lock_database(*database_);
    EXPECT_TRUE(guard);
    sqlite3* db = guard->connection();
    EXPECT_EQ(sqlite3_exec(db,
                           ("BEGIN IMMEDIATE;INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,"
                            "employee_id,employee_name) VALUES('ev-rolled','ev-rolled','{}','" + product +
                            "','movement_create','{}','" + kStockClerk + "','Ana Souza');"
                            "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) VALUES("
                            "'m-rolled','" + product + "',123000,'in','ev-rolled','Desfeita')")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string inside;
    // The shaped read is called directly, not through the dispatcher, so it sees the uncommitted
    // movement.
    EXPECT_TRUE(inventory::read_inventory_workspace(inside, db, read));
    // After the rollback the movement is gone. Later reads must not carry it over from this read.
    EXPECT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    return inside;
  }

  // The rolled-back movement's rowid taken by another movement of the same id.
  void take_rolled_back_rowid(const std::string& product) {
    // The same movement id again, with another event, quantity and note. Reads must now show
    // "Refeita" at 1000, not the rolled-back 123000 "Desfeita".
    exec("BEGIN IMMEDIATE;INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,"
         "employee_name) VALUES('ev-again','ev-again','{}','" + product + "','movement_create','{}','" + kStockClerk +
         "','Ana Souza');INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) VALUES("
         "'m-rolled','" + product + "',1000,'in','ev-again','Refeita');COMMIT");
  }
};

// Sweeps queries, order filters and pages across the whole working set after generate.
TEST_F(InventoryReadsReference, TheWorkingSetEqualsTheReferenceQueries) {
  generate();
  // Blanks, case and accents, the LIKE wildcards % and _, a lone backslash, an employee name, a
  // number, two words and a query that matches nothing.
  const std::vector<std::string> queries = {"", "  ", "pastilha", "ÓLEO", "100%", "_", "a_r", "\\", "ana souza",
                                            "érica", "1", "sku-1 pastilha", "reserva", "chegou", "zzz"};
  const std::vector<std::optional<std::string>> orders = {std::nullopt, std::string(kOpenOrder), std::string(kOtherOrder)};
  // (0,0) asks for the default page. (1000,10) starts past every row. (0,200) is larger than the
  // lists.
  const std::vector<std::pair<std::int64_t, std::int64_t>> pages = {{0, 0}, {3, 7}, {0, 200}, {40, 5}, {1000, 10}};
  for (const auto& query : queries) {
    for (const auto& order : orders) {
      for (const auto& [offset, limit] : pages) {
        const auto input = json{{"query", query}, {"offset", offset}, {"limit", limit},
                                {"reservation_order_id", order ? json(*order) : json(nullptr)}};
        const auto answer = call("load_inventory", json{{"input", input}}.dump());
        // A limit of 0 is compared against a page of 50.
        const auto expected = reference_workspace(query, order, offset, limit == 0 ? 50 : limit).dump();
        // ASSERT stops at the first mismatch, instead of repeating it over the whole sweep.
        ASSERT_EQ(answer, "ok:" + expected) << input;
      }
    }
  }
  // The generated inventory gives the searches something to find.
  EXPECT_GT(ok("load_inventory", {{"query", "100%"}})["movements_total"], 0);
  // Matched through the third employee, who wrote every fifth movement.
  EXPECT_GT(ok("load_inventory", {{"query", "érica"}})["movements_total"], 0);
  // Both reservation notes start with "Reserva", so more than one reservation must match.
  EXPECT_GT(ok("load_inventory", {{"query", "reserva"}})["reservations_total"], 1);
  EXPECT_GT(ok("load_inventory", {{"query", "pastilha"}})["reservations_total"], 0);
  // The answer of a change carries the same working set.
  const auto product = scalar("SELECT id FROM inventory_products LIMIT 1");
  // A 1-milli entry, so the answer of a change is checked right after the sweep of reads.
  const auto answer = change("movement_create", product, version_of("inventory_products", product),
                             {{"kind", "in"}, {"quantity_milli", 1}, {"notes", "Última entrada"}});
  // The workspace inside a change's answer must match the same default reference as
  // load_inventory.
  EXPECT_EQ(answer["workspace"].dump(), reference_workspace("", std::nullopt, 0, 50).dump());
}

// Checks the history page and total for many entities against kHistoryFilter.
TEST_F(InventoryReadsReference, TheHistoryEqualsTheFilterOverEveryEvent) {
  generate();
  // No entity, both fixture orders, and the clerk's id.
  std::vector<std::optional<std::string>> entities = {std::nullopt, std::string(kOpenOrder), std::string(kOtherOrder),
                                                      std::string(kStockClerk)};
  // Every product, supplier, purchase and reservation id, plus five movement ids, so each branch
  // of the filter is reached.
  for (const char* sql : {"SELECT id FROM inventory_products", "SELECT id FROM suppliers", "SELECT id FROM purchase_orders",
                          "SELECT id FROM inventory_reservations", "SELECT id FROM inventory_movements LIMIT 5"}) {
    for (const auto& row : rows(sql)) entities.push_back(row["id"].get<std::string>());
  }
  for (const auto& entity : entities) {
    // Limit 0 is again compared against 50.
    for (const auto& [offset, limit] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {2, 3}, {0, 200}}) {
      const auto input = json{{"entity_id", entity ? json(*entity) : json(nullptr)}, {"offset", offset}, {"limit", limit}};
      EXPECT_EQ(call("load_inventory_history", json{{"input", input}}.dump()),
                "ok:" + reference_history(entity, offset, limit == 0 ? 50 : limit).dump())
          << input;
    }
  }
}

// The balances are kept with the connection between reads; whatever happens to the tables in
// between, every read must still equal the reference queries.
TEST_F(InventoryReadsReference, KeptBalancesFollowEveryChange) {
  generate();
  // The first read, then the same read with nothing between, which must give the same bytes.
  expect_default_workspace("first read");
  expect_default_workspace("second read, nothing changed");
  // The first two products by rowid: one takes changes through the command, the other takes
  // outside writes.
  const auto product = scalar("SELECT id FROM inventory_products ORDER BY rowid LIMIT 1");
  const auto other = scalar("SELECT id FROM inventory_products ORDER BY rowid LIMIT 1 OFFSET 1");

  // Changes through the command: the answer's working set and the next read.
  const auto answer = change("movement_create", product, version_of("inventory_products", product),
                             {{"kind", "in"}, {"quantity_milli", 7000}, {"notes", "Entrada nova"}});
  ASSERT_TRUE(answer.is_object()) << answer;
  EXPECT_EQ(answer["workspace"].dump(), reference_workspace("", std::nullopt, 0, 50).dump());
  // With no material, the reservation's material_id is null.
  const auto reservation = reserve(product, 1500, std::nullopt);
  expect_default_workspace("after a movement and a reservation");
  // The reservation is still at version 1. The product's version is passed separately, because
  // consuming also moves its stock.
  const auto consumed = change("reservation_consume", reservation, 1,
                               {{"quantity_milli", 500}, {"notes", "Aplicada"},
                                {"product_expected_version", version_of("inventory_products", product)}});
  ASSERT_TRUE(consumed.is_object()) << consumed;
  EXPECT_EQ(consumed["workspace"].dump(), reference_workspace("", std::nullopt, 0, 50).dump());
  // An out far above any balance must be refused. The read after it must show nothing of it.
  EXPECT_FALSE(refused("movement_create", other, version_of("inventory_products", other),
                       {{"kind", "out"}, {"quantity_milli", 999999999}, {"notes", "Saída grande"}})
                   .empty());
  expect_default_workspace("after a refused change");

  // Rows written by another connection.
  append_elsewhere(other, 2500, 1);
  // The movement committed by the other connection must appear in the next read.
  expect_default_workspace("after another connection's movement");

  // Rows written inside a transaction that rolls back are counted in its own reads only; their
  // rowid is then taken by another row, even one of the same id.
  EXPECT_NE(read_inside_rolled_back_movement(product, {}).find("\"Desfeita\""), std::string::npos);
  // Reuses the id of the rolled-back movement for a committed one.
  take_rolled_back_rowid(product);
  expect_default_workspace("after a rolled-back movement");

  // Tables that did not only grow (possible only around the schema's guards) are summed again:
  // the last row seen removed, then a row before it.
  exec("DROP TRIGGER inventory_movement_delete");
  // Dropping the trigger above is what makes this delete possible. It removes the row with the
  // highest rowid.
  exec("DELETE FROM inventory_movements WHERE rowid=(SELECT max(rowid) FROM inventory_movements)");
  expect_default_workspace("after the last movement was removed");
  // Adds a new last movement, so the next delete hits a row before it.
  stock(other, 1000);
  expect_default_workspace("before a middle movement is removed");
  // Deletes the earliest entry that no reversal points at, so no reversal is left without its
  // target.
  exec("DELETE FROM inventory_movements WHERE id=(SELECT id FROM inventory_movements m WHERE kind='in' AND NOT EXISTS"
       "(SELECT 1 FROM inventory_movements r WHERE r.reverses_id=m.id) ORDER BY rowid LIMIT 1)");
  expect_default_workspace("after a middle movement was removed");
}

// The search texts of movements and reservations are kept with the connection between reads;
// whatever is written in between, here or on another connection, searches must still equal the
// reference queries.
TEST_F(InventoryReadsReference, KeptSearchTextsFollowEveryChange) {
  generate();
  // "dianteira" and "óleo do" match material descriptions, and "renomeado" matches after the
  // rename. "externa", "desfeita" and "refeita" match notes written below. "teste ana" spans a
  // note and the employee name after it.
  const std::vector<std::string> queries = {"pastilha", "ana souza", "1", "dianteira", "óleo do", "renomeado", "externa",
                                            "desfeita", "refeita", "teste ana", "zzz"};
  // Each query is run without an order filter and with kOpenOrder, against the reference first
  // page of 50.
  const auto expect_searches = [&](const std::string& when) {
    for (const auto& query : queries) {
      for (const auto& order : {std::optional<std::string>(), std::optional<std::string>(kOpenOrder)}) {
        const auto input = json{{"query", query}, {"reservation_order_id", order ? json(*order) : json(nullptr)}};
        ASSERT_EQ(call("load_inventory", json{{"input", input}}.dump()),
                  "ok:" + reference_workspace(query, order, 0, 50).dump())
            << when << ": " << input;
      }
    }
  };
  expect_searches("first searches");
  const auto product = scalar("SELECT id FROM inventory_products ORDER BY rowid LIMIT 1");
  const auto other = scalar("SELECT id FROM inventory_products ORDER BY rowid LIMIT 1 OFFSET 1");

  // Through the command: a movement, a reservation of a material, a product renamed; a
  // material described anew by its own area.
  stock(product, 4000);
  // Reserves with the default material kUnitMaterial, so the material description joins this
  // reservation's search text.
  reserve(product, 500);
  expect_searches("after a movement and a reservation");
  // Renames the product and its sku, reading its unit from the table so that only the searchable
  // text changes.
  const auto renamed =
      change("product_save", product, version_of("inventory_products", product),
             {{"sku", "SKU-R"}, {"name", "Produto renomeado"},
              {"unit", scalar("SELECT unit FROM inventory_products WHERE id='" + product + "'")}, {"minimum_milli", 0}});
  ASSERT_TRUE(renamed.is_object()) << renamed;
  // Plain SQL outside the inventory commands. "dianteira" must stop matching and "óleo do" must
  // match this reservation too.
  exec(std::string("UPDATE service_order_materials SET description='Óleo do câmbio' WHERE id='") + kUnitMaterial + "'");
  expect_searches("after a product was renamed and a material described anew");

  // Another connection's movement.
  append_elsewhere(other, 2500, 1);
  expect_searches("after another connection's movement");

  // A movement searched inside the transaction that writes it and rolls back; its rowid then
  // taken by another movement of the same id.
  inventory::InventoryRead read;
  // Searches inside the transaction for the rolled-back note.
  read.query = "desfeita";
  // The trailing comma pins the total at exactly 1, not 10 or more.
  EXPECT_NE(read_inside_rolled_back_movement(product, read).find("\"movements_total\":1,"), std::string::npos);
  expect_searches("after a rolled-back movement");
  take_rolled_back_rowid(product);
  expect_searches("after the rolled-back movement's rowid was taken again");

  // A table that did not only grow (possible only around the schema's guards) is read again.
  exec("DROP TRIGGER inventory_movement_delete");
  // With the trigger dropped, the last movement is deleted. It must also leave the searches.
  exec("DELETE FROM inventory_movements WHERE rowid=(SELECT max(rowid) FROM inventory_movements)");
  expect_searches("after the last movement was removed");
}

// The lines of orders past draft are kept with the connection as text; receipts, reversals,
// drafts edited and confirmed, here or on another connection, and a confirmation rolled back
// after a read inside it must all still read as the reference queries.
TEST_F(InventoryReadsReference, KeptPurchaseLinesFollowEveryChange) {
  generate();
  expect_default_workspace("first read");
  const auto product = scalar("SELECT id FROM inventory_products ORDER BY rowid LIMIT 1");
  const auto supplier = scalar("SELECT id FROM suppliers ORDER BY rowid LIMIT 1");
  // A one-line draft of the first product at 333 cents. Only the quantity varies.
  const auto lines = [&](std::int64_t quantity) {
    return json{{"supplier_id", supplier}, {"due_date", ""}, {"notes", "Rascunho"},
                {"items", json::array({{{"product_id", product}, {"quantity_milli", quantity},
                                        {"unit_cost_cents", 333}}})}};
  };

  // Receiving the rest of a partly received order, then reversing that receipt.
  const auto partial = scalar("SELECT id FROM purchase_orders WHERE status='partial' ORDER BY number LIMIT 1");
  json rest = json::array();
  // left is ordered minus received. The odd generated purchases received half of each line, so
  // every line of a partial one has some movements.
  for (const auto& line : rows("SELECT i.id,i.quantity_milli-(SELECT sum(quantity_milli) FROM inventory_movements m "
                               "WHERE m.purchase_item_id=i.id) AS left FROM purchase_items i WHERE purchase_id=?1",
                               {partial})) {
    // Only lines with something still due are received.
    if (line["left"].get<std::int64_t>() > 0) rest.push_back({{"item_id", line["id"]}, {"quantity_milli", line["left"]}});
  }
  ASSERT_FALSE(rest.empty());
  // Receiving the rest, at the purchase's current version.
  const auto received = change("purchase_receive", partial, version_of("purchase_orders", partial),
                               {{"notes", "Resto"}, {"items", rest}});
  ASSERT_TRUE(received.is_object()) << received;
  EXPECT_EQ(received["workspace"].dump(), reference_workspace("", std::nullopt, 0, 50).dump());
  expect_default_workspace("after the rest was received");
  // The newest purchase movement, which is one of the receipts just made.
  const auto receipt = scalar("SELECT id FROM inventory_movements WHERE kind='purchase' ORDER BY rowid DESC LIMIT 1");
  const auto owner = scalar("SELECT product_id FROM inventory_movements WHERE id='" + receipt + "'");
  // Reversing a receipt also changes the purchase, so its version is passed too.
  const auto reversed = change("movement_reverse", receipt, version_of("inventory_products", owner),
                               {{"notes", "Estorno"}, {"purchase_expected_version", version_of("purchase_orders", partial)}});
  ASSERT_TRUE(reversed.is_object()) << reversed;
  expect_default_workspace("after a receipt was reversed");

  // A draft read, edited, read, confirmed and read again.
  const auto draft = change("purchase_save", std::nullopt, std::nullopt, lines(1000))["changed_id"].get<std::string>();
  // A draft read, then edited at version 1 and confirmed at version 2, with a read after each.
  expect_default_workspace("after a draft was saved");
  ASSERT_TRUE(change("purchase_save", draft, 1, lines(2000)).is_object());
  expect_default_workspace("after the draft was edited");
  ASSERT_TRUE(change("purchase_status", draft, 2, {{"status", "ordered"}, {"notes", "Confirmada"}}).is_object());
  expect_default_workspace("after the draft was confirmed");

  // A draft confirmed inside a transaction that reads and rolls back, then edited elsewhere.
  const auto second = change("purchase_save", std::nullopt, std::nullopt, lines(3000))["changed_id"].get<std::string>();
  {
    // The fixture's connection is used, so the read sees the confirmation before the rollback
    // undoes it.
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    sqlite3* db = guard->connection();
    ASSERT_EQ(sqlite3_exec(db, ("BEGIN IMMEDIATE;UPDATE purchase_orders SET status='ordered' WHERE id='" + second + "'")
                                   .c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string inside;
    // A read inside the transaction that sees the order as confirmed, before the rollback undoes
    // it.
    ASSERT_TRUE(inventory::read_inventory_workspace(inside, db, {}));
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  {
    // After the rollback the order is a draft again. Its line changes elsewhere:
    // (4000*777+500)/1000 = 3108 cents.
    RawDb other(folder_.path() / "vezivud.sqlite3");
    other.exec("UPDATE purchase_items SET quantity_milli=4000,unit_cost_cents=777 WHERE purchase_id='" + second + "'");
  }
  expect_default_workspace("after a rolled-back confirmation and an edit elsewhere");

  // Another connection confirms an order and receives part of it.
  {
    // Another writer confirms the order, records a 1500 milli receipt with its event and marks the
    // order partial. Each status change bumps the version.
    RawDb other(folder_.path() / "vezivud.sqlite3");
    // The line id is read on the fixture's connection, which the other connection's open
    // statements do not touch.
    const auto line = scalar("SELECT id FROM purchase_items WHERE purchase_id='" + second + "'");
    const auto event = request_id(990001);
    other.exec("BEGIN IMMEDIATE;UPDATE purchase_orders SET status='ordered',version=version+1 WHERE id='" + second +
               "';INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name)"
               " VALUES('" + event + "','" + event + "','{}','" + second + "','purchase_receive','{}','" + kStockClerk +
               "','Outra conexão');INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,purchase_item_id,"
               "event_id,notes) VALUES('m-" + event + "','" + product + "',1500,'purchase','" + line + "','" + event +
               "','Recebida fora');UPDATE purchase_orders SET status='partial',version=version+1 WHERE id='" + second +
               "';COMMIT;");
  }
  // The read must pick up the other connection's confirmation and partial receipt.
  expect_default_workspace("after another connection received");
}

// A change answers the working set patched from the kept one where it wrote; whatever it
// wrote, and whether or not a read came between two changes, the answer must equal the
// reference queries.
TEST_F(InventoryReadsReference, EveryKindOfChangeAnswersTheWorkingSetAsTheReference) {
  generate();
  expect_default_workspace("first read");
  const auto product = scalar("SELECT id FROM inventory_products ORDER BY rowid LIMIT 1");
  const auto supplier = scalar("SELECT id FROM suppliers ORDER BY rowid LIMIT 1");
  std::string made_product, made_supplier, draft, reservation;
  const auto draft_lines = [&](std::int64_t quantity) {
    return json{{"supplier_id", supplier}, {"due_date", ""}, {"notes", "Rascunho"},
                {"items", json::array({{{"product_id", product}, {"quantity_milli", quantity},
                                        {"unit_cost_cents", 250}}})}};
  };
  const auto supplier_fields = [](std::string_view name) {
    return json{{"name", name}, {"document", ""}, {"phone", ""}, {"email", ""}, {"address", ""}, {"notes", ""}};
  };
  // read_after adds a read between this change and the next. This checks both a change that
  // follows a read and a change that follows another change.
  struct Step {
    const char* name;
    std::function<json()> change;
    bool read_after = false;
  };
  // Steps run in order and share the ids captured by earlier ones (made_product, made_supplier,
  // draft and reservation).
  const Step steps[] = {
      {"a product made, first by name",
       [&] {
         // "Aaa" sorts the new product first by name.
         auto answer = change("product_save", std::nullopt, std::nullopt,
                              {{"sku", "NOVO-1"}, {"name", "Aaa produto novo"}, {"unit", "unit"}, {"minimum_milli", 0}});
         made_product = answer["changed_id"];
         return answer;
       }},
      {"a product renamed to another place",
       [&] {
         // "Zzz" moves the product to the end of the name order, and the minimum changes to 100.
         return change("product_save", product, version_of("inventory_products", product),
                       {{"sku", "SKU-R"}, {"name", "Zzz renomeado"},
                        {"unit", scalar("SELECT unit FROM inventory_products WHERE id='" + product + "'")},
                        {"minimum_milli", 100}});
       }},
      {"a product archived",
       [&] {
         return change("product_archive", made_product, version_of("inventory_products", made_product),
                       {{"archived", true}});
       },
       true},
      {"a supplier made",
       [&] {
         // "Aaa" sorts the new supplier first.
         auto answer = change("supplier_save", std::nullopt, std::nullopt, supplier_fields("Aaa fornecedor"));
         made_supplier = answer["changed_id"];
         return answer;
       }},
      {"a supplier renamed",
       [&] { return change("supplier_save", supplier, version_of("suppliers", supplier), supplier_fields("Zeta Nova")); }},
      {"a supplier archived",
       [&] { return change("supplier_archive", made_supplier, version_of("suppliers", made_supplier), {{"archived", true}}); }},
      {"a draft saved",
       [&] {
         // The draft's id is kept for the edit, the confirmation and the receipt that follow.
         auto answer = change("purchase_save", std::nullopt, std::nullopt, draft_lines(1000));
         draft = answer["changed_id"];
         return answer;
       }},
      {"the draft edited", [&] { return change("purchase_save", draft, 1, draft_lines(3000)); }},
      {"the draft confirmed", [&] { return change("purchase_status", draft, 2, {{"status", "ordered"}, {"notes", "Confirmada"}}); }},
      {"part of it received",
       [&] {
         // The draft has a single line, so scalar gives its id.
         const auto line = scalar("SELECT id FROM purchase_items WHERE purchase_id='" + draft + "'");
         // Receives 1000 of the 3000 ordered.
         return change("purchase_receive", draft, version_of("purchase_orders", draft),
                       {{"notes", "Parte"}, {"items", json::array({{{"item_id", line}, {"quantity_milli", 1000}}})}});
       },
       true},
      {"a movement",
       [&] {
         return change("movement_create", product, version_of("inventory_products", product),
                       {{"kind", "in"}, {"quantity_milli", 9000}, {"notes", "Entrada"}});
       }},
      {"the movement reversed",
       [&] {
         // The newest movement is the 9000 entry just made.
         const auto last = scalar("SELECT id FROM inventory_movements ORDER BY rowid DESC LIMIT 1");
         return change("movement_reverse", last, version_of("inventory_products", product), {{"notes", "Estorno"}});
       }},
      {"a reservation",
       [&] {
         // An entry of 5000 first, so the 3000 reservation has stock to take.
         stock(product, 5000);
         auto answer = change("reservation_create", product, version_of("inventory_products", product),
                              {{"order_id", kOpenOrder}, {"quantity_milli", 3000}, {"notes", "Reserva"}});
         reservation = answer["changed_id"];
         return answer;
       }},
      {"part of it released",
       [&] {
         // The reservation's version is read from the balances view.
         return change("reservation_release", reservation, version_of("inventory_reservation_balances", reservation),
                       {{"quantity_milli", 1000}, {"notes", "Liberada"},
                        {"product_expected_version", version_of("inventory_products", product)}});
       }},
      {"part of it consumed",
       [&] {
         return change("reservation_consume", reservation, version_of("inventory_reservation_balances", reservation),
                       {{"quantity_milli", 1000}, {"notes", "Aplicada"},
                        {"product_expected_version", version_of("inventory_products", product)}});
       }},
      {"a movement after a rename in plain SQL and a write rolled back",
       [&] {
         // A rename by plain SQL, not through the command. The rolled-back writes after it must
         // leave no trace.
         exec("UPDATE inventory_products SET name='Aab por SQL' WHERE id='" + product + "'");
         exec("BEGIN; UPDATE suppliers SET name='Desfeito' WHERE id='" + supplier +
              "'; UPDATE inventory_products SET name='Desfeito' WHERE id='" + product + "'; ROLLBACK");
         return change("movement_create", product, version_of("inventory_products", product),
                       {{"kind", "in"}, {"quantity_milli", 2000}, {"notes", "Depois do SQL"}});
       }},
      {"a movement after reservations written in plain SQL, more than a page, the last newer than every other",
       [&] {
         // A recursive CTE that gives i from 1 to 60. Each insert below repeats it.
         const std::string many = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<60) ";
         // Sixty reservations dated in 2998, after every generated one, so they fill more than the
         // 50-row default page.
         exec("BEGIN;" + many + "INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,"
              "employee_id,employee_name) SELECT 'ev-many-'||i,'ev-many-'||i,'{}','" + product +
              "','reservation_create','{}','" + kStockClerk + "','Ana Souza' FROM n;" + many +
              "INSERT INTO inventory_reservations(id,product_id,order_id,initial_entry_id,created_at) SELECT "
              "'r-many-'||i,'" + product + "','" + kOpenOrder + "','r-many-e-'||i,printf('2998-01-01T00:00:%02d.000Z',i) "
              "FROM n;" + many + "INSERT INTO inventory_reservation_entries(id,reservation_id,kind,quantity_milli,"
              "event_id,notes) SELECT 'r-many-e-'||i,'r-many-'||i,'reserve',1,'ev-many-'||i,'Por SQL' FROM n;COMMIT;");
         // A read after the bulk insert, before one more reservation is added.
         expect_default_workspace("after many reservations in plain SQL");
         // One more reservation, dated 2999 and newer than every other, so it heads the list
         // ordered by created_at descending.
         exec("BEGIN;INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,"
              "employee_name) VALUES('ev-sql-r','ev-sql-r','{}','" + product + "','reservation_create','{}','" +
              kStockClerk + "','Ana Souza');INSERT INTO inventory_reservations(id,product_id,order_id,"
              "initial_entry_id,created_at) VALUES('r-sql','" + product + "','" + kOpenOrder +
              "','r-sql-e','2999-01-01T00:00:00.000Z');INSERT INTO inventory_reservation_entries(id,reservation_id,"
              "kind,quantity_milli,event_id,notes) VALUES('r-sql-e','r-sql','reserve',1000,'ev-sql-r','Por SQL');"
              "COMMIT;");
         // A change right after, whose answer must include the plain-SQL reservations.
         return change("movement_create", product, version_of("inventory_products", product),
                       {{"kind", "in"}, {"quantity_milli", 1000}, {"notes", "Depois da reserva"}});
       }},
      {"a movement after a refused one",
       [&] {
         // The refused change must not disturb the working set returned by the next one.
         EXPECT_FALSE(refused("movement_create", product, version_of("inventory_products", product),
                              {{"kind", "out"}, {"quantity_milli", 999999999}, {"notes", "Saída grande"}})
                          .empty());
         return change("movement_create", product, version_of("inventory_products", product),
                       {{"kind", "in"}, {"quantity_milli", 1000}, {"notes", "Depois da recusa"}});
       }},
      {"a movement after one whose COMMIT failed once its answer was read",
       [&] {
         // The hook is set and cleared under the database lock, on the connection the dispatcher
         // writes through.
         const auto set_commit_hook = [&](int (*hook)(void*)) {
           auto guard = db::lock_database(*database_);
           ASSERT_TRUE(guard);
           sqlite3_commit_hook(guard->connection(), hook, nullptr);
         };
         set_commit_hook([](void*) { return 1; });  // the COMMIT turns into a rollback
         // The COMMIT fails once the change has been carried out, so the command answers with a
         // refusal.
         EXPECT_FALSE(refused("movement_create", product, version_of("inventory_products", product),
                              {{"kind", "in"}, {"quantity_milli", 7000}, {"notes", "Desfeita no COMMIT"}})
                          .empty());
         // Clearing the hook lets the next change commit.
         set_commit_hook(nullptr);
         expect_default_workspace("after the failed COMMIT");
         return change("movement_create", product, version_of("inventory_products", product),
                       {{"kind", "in"}, {"quantity_milli", 1000}, {"notes", "Depois do COMMIT falho"}});
       }},
  };
  // Each answer is checked against a fresh reference, and a read follows where read_after asks for
  // one.
  for (const auto& step : steps) {
    const auto answer = step.change();
    // A refused step stops the test, because later steps depend on what it made.
    ASSERT_TRUE(answer.is_object()) << step.name << ": " << answer;
    EXPECT_EQ(answer["workspace"].dump(), reference_workspace("", std::nullopt, 0, 50).dump()) << step.name;
    if (step.read_after) expect_default_workspace(std::string("after ") + step.name);
  }
  expect_default_workspace("at the end");
}

// Lists long enough to be kept in several pieces: changes that rewrite rows anywhere in them
// (several at once, at either end, longer or shorter than before) answer as the reference.
TEST_F(InventoryReadsReference, ChangesAnywhereInLongListsAnswerAsTheReference) {
  generate();
  // 600 more products made by SQL, named "Peça 0001" to "Peça 0600". Each location is
  // hex(zeroblob(50)), 100 zero characters that make every row long.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<600) "
       "INSERT INTO inventory_products(id,sku,name,unit,location) SELECT printf('0d000000-0000-4000-8000-%012d',i),"
       "'MUITOS-'||i,printf('Peça %04d',i),'unit',hex(zeroblob(50)) FROM n");
  expect_default_workspace("first read");
  const auto supplier = scalar("SELECT id FROM suppliers ORDER BY rowid LIMIT 1");
  // The first or last product by name without case, with id breaking ties in the same direction.
  const auto by_name = [&](std::string_view direction) {
    return scalar("SELECT id FROM inventory_products ORDER BY name COLLATE NOCASE " + std::string(direction) +
                  ",id " + std::string(direction) + " LIMIT 1");
  };
  const auto entry = [&](const std::string& product, std::int64_t quantity) {
    return change("movement_create", product, version_of("inventory_products", product),
                  {{"kind", "in"}, {"quantity_milli", quantity}, {"notes", "Entrada"}});
  };
  std::string purchase;
  struct Step {
    const char* name;
    std::function<json()> change;
  };
  const Step steps[] = {
      {"an order of every 20th product saved",
       [&] {
         json items = json::array();
         // Every 20th product from 1 to 581 makes 30 lines, with 1000 to 7000 milli and costs
         // rising with i.
         for (int i = 1; i <= 600; i += 20) {
           // The id is formatted in SQL with the same printf as the bulk insert.
           items.push_back({{"product_id", scalar("SELECT printf('0d000000-0000-4000-8000-%012d'," +
                                                  std::to_string(i) + ")")},
                            {"quantity_milli", 1000 * (1 + i % 7)},
                            {"unit_cost_cents", 100 + i}});
         }
         auto answer = change("purchase_save", std::nullopt, std::nullopt,
                              {{"supplier_id", supplier}, {"due_date", ""}, {"notes", "Muitas"}, {"items", items}});
         purchase = answer["changed_id"];
         return answer;
       }},
      {"the order confirmed",
       [&] { return change("purchase_status", purchase, 1, {{"status", "ordered"}, {"notes", "Confirmada"}}); }},
      {"the order received whole",
       [&] {
         json items = json::array();
         // Each line is received in full, so the order is complete in one step.
         for (const auto& line : rows("SELECT id,quantity_milli FROM purchase_items WHERE purchase_id=?1", {purchase})) {
           items.push_back({{"item_id", line["id"]}, {"quantity_milli", line["quantity_milli"]}});
         }
         return change("purchase_receive", purchase, version_of("purchase_orders", purchase),
                       {{"notes", "Tudo"}, {"items", items}});
       }},
      {"the first product by name", [&] { return entry(by_name("ASC"), 123456789); }},
      {"the last product by name", [&] { return entry(by_name("DESC"), 1000); }},
      {"a shorter row in the middle",
       [&] {
         // Product 300 keeps its name, but its sku goes from "MUITOS-300" to "M3", so its row gets
         // shorter in place.
         const std::string product = "0d000000-0000-4000-8000-000000000300";
         return change("product_save", product, version_of("inventory_products", product),
                       {{"sku", "M3"}, {"name", "Peça 0300"}, {"unit", "unit"}, {"minimum_milli", 0}});
       }},
  };
  // Each step's answer must match the reference first page of 50.
  for (const auto& step : steps) {
    const auto answer = step.change();
    ASSERT_TRUE(answer.is_object()) << step.name << ": " << answer;
    EXPECT_EQ(answer["workspace"].dump(), reference_workspace("", std::nullopt, 0, 50).dump()) << step.name;
  }
  // A last plain read after every step.
  expect_default_workspace("at the end");
}

}  // namespace
}  // namespace velno::test
