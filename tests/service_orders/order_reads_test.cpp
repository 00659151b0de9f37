// The service-order reads through the real dispatcher: the order document, the order list and
// the approved sources, each compared byte for byte with what the plain statements give once
// parsed and written back with their keys in order.
#include "service_orders/order_fixture.hpp"

#include "json/canonical_json.hpp"
#include "service_orders/json_writer.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

class OrderReads : public OrderCommands {
 protected:
  // Rows of a single-column JSON statement, each parsed and written back canonically.
  std::string canonical_rows(const std::string& sql) {
    auto guard = db::lock_database(*database_);
    sqlite3_stmt* statement = nullptr;
    std::string out = "[";
    EXPECT_EQ(sqlite3_prepare_v2(guard->connection(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      if (out.size() > 1) out += ',';
      const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      EXPECT_TRUE(service_orders::append_stored_json(out, text)) << text;
    }
    sqlite3_finalize(statement);
    return out + "]";
  }
};

// The list statements as first written: keys in any order, parsed by the reader.
constexpr auto kPlainOrderList =
    "SELECT json_object('id',id,'number',number,'customer_id',customer_id,'vehicle_id',vehicle_id,'status',status,"
    "'customer',json_extract(identity,'$.customer.name'),'vehicle',json_extract(identity,'$.vehicle.brand')||' '||"
    "json_extract(identity,'$.vehicle.model'),'plate',json_extract(identity,'$.vehicle.plate'),'employee_name',"
    "employee_name,'created_at',created_at,'due_date',due_date,'source_revision_id',source_revision_id,"
    "'estimate_number',json_extract(source_snapshot,'$.number'),'estimate_revision',json_extract(source_snapshot,"
    "'$.revision')) FROM service_orders ORDER BY number DESC";
constexpr auto kPlainSources =
    "SELECT json_object('id',r.id,'estimate_id',r.estimate_id,'number',e.number,'revision',r.revision,'status',"
    "r.status,'customer',json_extract(r.snapshot,'$.identity.customer.name'),'vehicle',json_extract(r.snapshot,"
    "'$.identity.vehicle.model'),'plate',json_extract(r.snapshot,'$.identity.vehicle.plate'),'issue_date',r.issue_date,"
    "'valid_until',r.valid_until,'total',json_extract(r.snapshot,'$.totals.total')) FROM estimate_revisions r "
    "JOIN estimates e ON e.id=r.estimate_id WHERE r.status='approved' ORDER BY e.number DESC,r.revision DESC";

TEST_F(OrderReads, ListsAreTheStatementsRowsWithTheirKeysInOrder) {
  EXPECT_EQ(call("list_service_orders"), "ok:[]");
  create_order(1);
  EXPECT_EQ(call("list_service_orders"), "ok:" + canonical_rows(kPlainOrderList));
  auto from_revision = create_input(2);
  from_revision["source_revision_id"] = ids::kRevision;
  from_revision["inspection_id"] = ids::kInspection;
  answer("create_service_order", from_revision);
  // Fixture orders whose identities are not written as this system writes them: every escape a
  // text can need, keys out of order, a vehicle without its brand, and no identity members.
  const std::string tricky = R"({"vehicle":{"plate":"Q\u2028\"/\\","model":"M\u0001\t"},"customer":{"name":"é \"x\" \n\u007f"}})";
  exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,identity) VALUES('" +
       numbered_id(90, 1) + "',7,'" + numbered_id(90, 2) + "','{}','" + ids::kCustomer + "','" + ids::kVehicle + "','" +
       tricky + "'),('" + numbered_id(90, 3) + "',8,'" + numbered_id(90, 4) + "','{}','" + ids::kCustomer + "','" +
       ids::kVehicle + "','{}')");

  // Orders met after the first list (their frozen members read one by one) and changes of the
  // plain columns show as the statement shows them.
  change(json::parse(call("list_service_orders").substr(3)).back()["id"], "header",
         {{"employee_id", ids::kOtherEmployee}, {"due_date", "2026-05-01"}, {"notes", ""}});
  const auto list = call("list_service_orders");
  EXPECT_EQ(list, "ok:" + canonical_rows(kPlainOrderList));
  const auto rows = json::parse(list.substr(3));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["number"], 8);
  EXPECT_EQ(rows[0]["customer"], nullptr);
  EXPECT_EQ(rows[1]["vehicle"], nullptr);  // no brand
  EXPECT_EQ(rows[2]["estimate_number"], 42);
  EXPECT_EQ(rows[2]["estimate_revision"], 1);
  EXPECT_EQ(rows[2]["vehicle"], "Fiat Uno");
  EXPECT_EQ(rows[3]["estimate_number"], nullptr);
  EXPECT_EQ(rows[3]["source_revision_id"], nullptr);

  // Both approved revisions of estimate 42, the higher first; the one with an order stays.
  const auto sources = call("list_approved_order_sources");
  EXPECT_EQ(sources, "ok:" + canonical_rows(kPlainSources));
  const auto source_rows = json::parse(sources.substr(3));
  ASSERT_EQ(source_rows.size(), 2u);
  EXPECT_EQ(source_rows[0]["revision"], 3);
  EXPECT_EQ(source_rows[1]["id"], ids::kRevision);
  EXPECT_EQ(source_rows[1]["vehicle"], "Uno");
  EXPECT_EQ(source_rows[1]["total"], 45000);
}

// The first list reads every order's stored texts at once: whatever their shape, each row is
// the statement's.
TEST_F(OrderReads, TheFirstListReadsEveryStoredShapeAsTheStatementDoes) {
  const std::string identities[] = {
      R"({"vehicle":{"plate":"Q\u2028\"/\\","model":"M\u0001\t"},"customer":{"name":"é \"x\" \n\u007f"}})",
      "{}",
      R"({"customer":{"name":"Zé d''Ávila"},"vehicle":{"model":"Strada","plate":"AAA0000","brand":"Fiat"}})",
      R"({"vehicle":null,"customer":"Ana"})",
      R"({"vehicle":{"brand":"VW","model":7,"plate":12}})",
      R"({"customer":{"name":"A","name":"B"},"vehicle":{"brand":"Fiat","model":"Uno","plate":"P","plate":"Q"}})",
      R"( { "customer" : { "name" : "Spaced" } , "vehicle" : { "brand" : "Ford" , "model" : "Ka" } } )",
  };
  std::string values;
  for (int n = 1; n <= static_cast<int>(std::size(identities)); ++n) {
    if (!values.empty()) values += ',';
    // Two snapshots: the members asked for after a nested object holding the same keys, and
    // members the scan leaves to SQLite.
    const std::string source =
        n == 2 ? "'" + std::string(ids::kInspection) + "','" + ids::kRevision +
                     R"(','{"estimate_id":"e","snapshot":{"number":1,"revision":9},"revision":2,"number":42}')"
        : n == 3 ? "NULL,'" + std::string(ids::kBareRevision) + R"(','{"number":1.5,"revision":"3"}')"
                 : "NULL,NULL,NULL";
    values += "('" + numbered_id(91, n) + "'," + std::to_string(n) + ",'" + numbered_id(92, n) + "','{}','" +
              ids::kCustomer + "','" + ids::kVehicle + "','" + identities[n - 1] + "'," + source + ")";
  }
  exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,identity,"
       "inspection_id,source_revision_id,source_snapshot) VALUES" + values);
  const auto list = call("list_service_orders");
  EXPECT_EQ(list, "ok:" + canonical_rows(kPlainOrderList));
  const auto rows = json::parse(list.substr(3));
  ASSERT_EQ(rows.size(), std::size(identities));
  EXPECT_EQ(rows[4]["vehicle"], "Fiat Strada");
  EXPECT_EQ(rows[4]["estimate_revision"], "3");
  EXPECT_EQ(rows[5]["estimate_number"], 42);
}

// Approved revisions of any stored shape are listed as the statement lists them: first where
// every row is plain, then with rows whose texts need escapes or whose total is a fraction.
TEST_F(OrderReads, ApprovedSourcesOfEveryStoredShapeAreTheStatementsRows) {
  int serial = 0;
  const auto approve = [&](const std::string& snapshot, const std::string& issue_date = "2026-04-01") {
    ++serial;  // numbers out of the order written: 107, 104, 101, 108, 105
    const auto estimate = numbered_id(93, serial);
    const auto revision = numbered_id(94, serial);
    exec("INSERT INTO estimates(id,number) VALUES('" + estimate + "'," + std::to_string(100 + serial * 7 % 10) + ")");
    exec("INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,issue_date,valid_until,"
         "discount_kind,discount_value) VALUES('" + revision + "','" + estimate + "',1,'" + ids::kCustomer + "','" +
         ids::kVehicle + "','" + issue_date + "','2026-05-01','fixed',0)");
    exec("UPDATE estimate_revisions SET status='issued',snapshot='" + snapshot + "' WHERE id='" + revision + "'");
    exec("UPDATE estimate_revisions SET status='approved' WHERE id='" + revision + "'");
  };
  approve(R"({"items":[{"identity":{"customer":{"name":"inner"}}}],"totals":{"total":900,"total":1},)"
          R"("identity":{"vehicle":{"model":"Ka","plate":"P"},"customer":{"name":"Zé d''Ávila"}}})");
  approve(R"({"identity":{},"totals":{}})");
  approve(R"( { "totals" : { "total" : -5 } , "identity" : { "vehicle" : { "plate" : "X" } } } )");
  EXPECT_EQ(call("list_approved_order_sources"), "ok:" + canonical_rows(kPlainSources));

  approve(R"({"identity":{"customer":{"name":"A \"B\""}},"totals":{"total":1.5}})", "2026-04-\"02");
  approve(R"({"identity":{"customer":null,"vehicle":7},"totals":{"total":1.5}})");
  const auto sources = call("list_approved_order_sources");
  EXPECT_EQ(sources, "ok:" + canonical_rows(kPlainSources));
  EXPECT_EQ(json::parse(sources.substr(3)).size(), 7u);
}

TEST_F(OrderReads, TheDocumentIsTheOrderAsItStands) {
  const auto created = create_order(1);
  const std::string id = created["id"];
  EXPECT_EQ(call("get_service_order", R"({"input":{"id":"pedido"}})"), "err:Identificador inválido.");
  EXPECT_EQ(call("get_service_order", R"({"input":{"id":")" + numbered_id(9, 1) + R"("}})"), "err:OS não encontrada.");
  std::string upper = id;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(call("get_service_order", R"({"input":{"id":")" + upper + R"("}})"), "err:OS não encontrada.");
  // RecordId skips keys it does not declare; reading changes nothing.
  const auto text = call("get_service_order", R"({"input":{"id":")" + id + R"(","x":1}})");
  ASSERT_TRUE(text.starts_with("ok:"));
  std::string canonical;
  ASSERT_TRUE(velno::json::append_canonical_json(canonical, json::parse(text.substr(3))));
  EXPECT_EQ(text.substr(3), canonical);  // every object's keys in byte order
  const auto document = json::parse(text.substr(3));
  for (const char* array : {"tasks", "materials", "stock_movements", "stock_reservations"}) {
    EXPECT_EQ(document[array], json::array()) << array;
  }
  EXPECT_EQ(document["events"].size(), 1u);
  EXPECT_EQ(document["finance"]["status"], "unbilled");
  EXPECT_EQ(document["delivered_at"], nullptr);
  EXPECT_EQ(document["employee_id"], nullptr);
  EXPECT_EQ(document["employee_name"], "");
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(scalar("SELECT updated_at FROM service_orders"), document["updated_at"]);

  // A task added on the order has no source item; an event detail stored with its keys out of
  // order comes back in order.
  put_order_in(id, "open");
  const auto changed = change(id, "task", task_payload(numbered_id(5, 1), "pending"));
  EXPECT_EQ(changed["tasks"][0]["source_item_id"], nullptr);
  EXPECT_EQ(changed["tasks"][0]["started_at"], nullptr);
  exec("INSERT INTO service_order_events(id,order_id,request_id,command,action,detail) VALUES('" + numbered_id(91, 1) +
       "','" + id + "','" + numbered_id(91, 2) + "','{}','note','{\"z\":1,\"a\":[1.5e3,{\"y\":2,\"b\":3}]}')");
  const auto events = answer("get_service_order", {{"id", id}})["events"];
  EXPECT_EQ(events.back()["detail"].dump(), R"({"a":[1500.0,{"b":3,"y":2}],"z":1})");
  EXPECT_EQ(events.back()["employee_id"], nullptr);
}

}  // namespace
}  // namespace velno::test
