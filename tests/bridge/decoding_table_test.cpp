// The reading rules of command inputs, case by case, through the real dispatcher and arms:
// each row is one call and the exact answer the page receives.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "bridge_test_support.hpp"
#include "test_records.hpp"

namespace velno::test {
namespace {

using bridge::CommandRegistry;
using db::DatabaseGuard;
using Result = std::expected<nlohmann::json, std::string>;

// Bodies that answer what they decoded, so a row shows the record as the body received it.
void echo_bodies(CommandRegistry& r) {
  // Each body just echoes its decoded input, so a row's answer shows exactly what the decoder
  // produced. This body returns a string result, which reaches the page as a JSON string.
  r.locked<CustomerInput>("save_customer", [](CustomerInput in, DatabaseGuard&) {
    return std::expected<std::string, std::string>(in.name);
  });
  r.locked<VehicleInput>("save_vehicle", [](VehicleInput in, DatabaseGuard&) -> Result {
    // An absent year and a null year both echo as null. The rows show year accepts only JSON
    // integers within i32: 2020.0, 2e3, -0 and 1e-400 are refused as floats, 3000000000 as out of
    // range, and 99999999999999999999 as the float 1e20. For 1e400, column 18 is where the number
    // starts after the 17 characters before it.
    return nlohmann::json{{"plate", in.plate}, {"year", in.year ? nlohmann::json(*in.year) : nlohmann::json()}};
  });
  // The rows show ArchiveInput also read positionally from a two-element array [id, archived]; one
  // or three elements are refused by length. The echoed keys come out sorted, archived before id.
  r.locked<ArchiveInput>("set_customer_archived", [](ArchiveInput in, DatabaseGuard&) -> Result {
    return nlohmann::json{{"id", in.id}, {"archived", in.archived}};
  });
  // Codes are echoed as received: duplicates are kept and an empty list passes, while null or a
  // single string is refused. The array form wraps the list, as in [["b"]].
  r.locked<SpecialtiesInput>("save_specialties",
                             [](SpecialtiesInput in, DatabaseGuard&) -> Result { return nlohmann::json(in.codes); });
  // One body serves three commands, so the RecordId rows can use any of them. Those rows show
  // extra keys ignored, the id kept untrimmed, and an array form that must hold exactly one
  // string.
  const auto echo_id = [](bridge::RecordId in, DatabaseGuard&) { return std::expected<std::string, std::string>(in.id); };
  r.locked<bridge::RecordId>("get_inspection", echo_id);
  r.locked<bridge::RecordId>("get_estimate", echo_id);
  r.locked<bridge::RecordId>("get_service_order", echo_id);
  // Echoes the template code, the mileage, and each damage as [body panel code or null, kind].
  // Mileage takes i64 integers from -9223372036854775808 to 9223372036854775807.
  // 9223372036854775808 is refused as too large, while -9223372036854775809, below the i64 range,
  // is read as a float and refused by type.
  r.locked<InspectionInput>("save_inspection", [](InspectionInput in, DatabaseGuard&) -> Result {
    nlohmann::json damages = nlohmann::json::array();
    for (const auto& d : in.damages) {
      damages.push_back({d.body_panel_code ? nlohmann::json(*d.body_panel_code) : nlohmann::json(), d.kind});
    }
    return nlohmann::json{{"template", in.checklist_template ? nlohmann::json(in.checklist_template->code) : nlohmann::json()},
                          {"mileage", in.mileage ? nlohmann::json(*in.mileage) : nlohmann::json()},
                          {"damages", damages}};
  });
  // The payload is returned whole. The rows show its object keys come back sorted:
  // {"b":…,"a":{"z":1,"y":null}} echoes a before b and y before z, while array order is kept.
  // Envelope field names are case-sensitive, so Action is an unknown field.
  r.locked<FinanceCommand>("change_finance",
                           [](FinanceCommand in, DatabaseGuard&) -> Result { return in.payload; });
  // An absent body, {}, a null input and an empty input all decode to the defaults, echoed as
  // ["",0,0]. A given field overrides only itself, so query x with limit 5 gives ["x",0,5].
  r.locked_optional_input<InventoryRead>("load_inventory", [](InventoryRead in, DatabaseGuard&) -> Result {
    return nlohmann::json{in.query, in.offset, in.limit};
  });
  // A command without input ignores its body entirely, even text that is not JSON.
  r.locked_without_input("list_employees", [](DatabaseGuard&) -> Result { return nlohmann::json::array(); });
  // Bytes are summed in 64 bits, so [0,255,7] echoes size 3 and sum 262. Each element must be an
  // integer from 0 to 255, and a string is refused in place of the list. Unknown keys such as
  // version are ignored for this record, unlike customer input.
  r.async<AddPhoto>("add_inspection_photo", [](AddPhoto in, const bridge::JobContext&) -> Result {
    return nlohmann::json{{"size", in.bytes.size()},
                          {"sum", std::accumulate(in.bytes.begin(), in.bytes.end(), std::uint64_t{0})}};
  });
}

// One call: the command, its raw argument text, and the exact answer the page must get.
struct Row {
  std::string command;
  std::string args;
  std::string answer;  // "ok:<json>" or "err:<text>"
};

// Every decoding refusal has this prefix, naming the command and the input key, followed by the
// decoder's reason.
std::string refused(const std::string& command, const std::string& reason) {
  return "err:invalid args `input` for command `" + command + "`: " + reason;
}

// The five customer fields other than name, so each row can place name, unknown keys and
// duplicates wherever it needs.
const std::string kCustomer = R"("document":"1","phone":"2","email":"3","address":"4","notes":"5")";
// The field list a refusing record quotes after an unknown key, in declaration order.
const std::string kCustomerNames = "one of `id`, `name`, `document`, `phone`, `email`, `address`, `notes`";
const std::string kVehicle = R"("customer_id":"c","plate":"ABC","brand":"b","model":"m","color":"c","notes":"")";
const std::string kVehicleNames = "one of `id`, `customer_id`, `plate`, `brand`, `model`, `year`, `color`, `notes`";

// When a record holds both an unknown key and a mistyped field, which one is reported depends on
// the key names, not their position. With zz the mistyped name is reported, with aa the unknown
// key, and zeta against alpha around brand behaves the same way, so keys are met in alphabetical
// order. A repeated key, input itself included, keeps its last value. An empty body, an array
// body, or the key Input all count as missing input.
std::vector<Row> rows() {
  return {
      // The argument itself
      {"get_inspection", "", refused("get_inspection", "command get_inspection missing required key input")},
      {"save_customer", "", refused("save_customer", "command save_customer missing required key input")},
      {"save_customer", "[1]", refused("save_customer", "command save_customer missing required key input")},
      {"save_customer", R"({"Input":{}})", refused("save_customer", "command save_customer missing required key input")},
      {"get_inspection", R"({"input":null})", refused("get_inspection", "invalid type: null, expected struct RecordId")},
      {"save_customer", R"({"input":null})", refused("save_customer", "invalid type: null, expected struct CustomerInput")},
      {"save_customer", R"({"input":"abc"})",
       refused("save_customer", "invalid type: string \"abc\", expected struct CustomerInput")},
      {"save_customer", R"({"input":7})", refused("save_customer", "invalid type: integer `7`, expected struct CustomerInput")},
      {"get_service_order", R"({"input":{"id":"o1"},"other":[1,2],"zz":null})", "ok:\"o1\""},
      {"get_service_order", R"({"input":{"id":"a"},"input":{"id":"b"}})", "ok:\"b\""},
      {"save_customer", R"({"input":)", refused("save_customer", "EOF while parsing a value at line 1 column 9")},
      {"save_customer", R"({"input":{}} x)", refused("save_customer", "trailing characters at line 1 column 14")},
      // RecordId: extra keys skipped, array form of exactly one text
      {"get_service_order", R"({"input":{"id":"x","foo":{"deep":[1]}}})", "ok:\"x\""},
      {"get_service_order", R"({"input":{"foo":1}})", refused("get_service_order", "missing field `id`")},
      {"get_service_order", R"({"input":{"id":7}})", refused("get_service_order", "invalid type: integer `7`, expected a string")},
      {"get_service_order", R"({"input":{"id":"  a "}})", "ok:\"  a \""},
      {"get_estimate", R"({"input":["r1"]})", "ok:\"r1\""},
      {"get_estimate", R"({"input":[]})", refused("get_estimate", "invalid length 0, expected struct RecordId with 1 element")},
      {"get_estimate", R"({"input":["a","b"]})", refused("get_estimate", "invalid length 2, expected fewer elements in array")},
      {"get_estimate", R"({"input":[1,"b"]})", refused("get_estimate", "invalid type: integer `1`, expected a string")},
      // Refusing records: undeclared keys, key order, missing fields
      {"save_customer", R"({"input":{"name":"n","foo":1,)" + kCustomer + "}}",
       refused("save_customer", "unknown field `foo`, expected " + kCustomerNames)},
      {"save_customer", R"({"input":{"zz":1,"name":5,)" + kCustomer + "}}",
       refused("save_customer", "invalid type: integer `5`, expected a string")},
      {"save_customer", R"({"input":{"aa":1,"name":5,)" + kCustomer + "}}",
       refused("save_customer", "unknown field `aa`, expected " + kCustomerNames)},
      {"save_customer", R"({"input":{}})", refused("save_customer", "missing field `name`")},
      {"save_customer", R"({"input":{"name":"A",)" + kCustomer + R"(,"name":"B"}})", "ok:\"B\""},
      {"save_customer", R"({"input":{"id":null,"name":"",)" + kCustomer + "}}", "ok:\"\""},
      {"save_vehicle", R"({"input":{}})", refused("save_vehicle", "missing field `customer_id`")},
      {"set_customer_archived", R"({"input":{}})", refused("set_customer_archived", "missing field `id`")},
      {"save_specialties", R"({"input":{}})", refused("save_specialties", "missing field `codes`")},
      {"save_vehicle", R"({"input":{"Plate":"x",)" + kVehicle + "}}",
       refused("save_vehicle", "unknown field `Plate`, expected " + kVehicleNames)},
      {"save_vehicle", R"({"input":{"zeta":1,"customer_id":"c","plate":"p","brand":7,"model":"m","color":"c","notes":""}})",
       refused("save_vehicle", "invalid type: integer `7`, expected a string")},
      {"save_vehicle", R"({"input":{"alpha":1,"customer_id":"c","plate":"p","brand":7,"model":"m","color":"c","notes":""}})",
       refused("save_vehicle", "unknown field `alpha`, expected " + kVehicleNames)},
      {"save_vehicle", R"({"input":{"customer_id":"c","brand":"b","model":"m","color":true,"notes":""}})",
       refused("save_vehicle", "invalid type: boolean `true`, expected a string")},
      {"save_vehicle", R"({"input":{"customer_id":"c","brand":"b","model":"m","color":"c","notes":""}})",
       refused("save_vehicle", "missing field `plate`")},
      // 32-bit integer field
      {"save_vehicle", R"({"input":{"year":2020.0,)" + kVehicle + "}}",
       refused("save_vehicle", "invalid type: floating point `2020.0`, expected i32")},
      {"save_vehicle", R"({"input":{"year":"2020",)" + kVehicle + "}}",
       refused("save_vehicle", "invalid type: string \"2020\", expected i32")},
      {"save_vehicle", R"({"input":{"year":3000000000,)" + kVehicle + "}}",
       refused("save_vehicle", "invalid value: integer `3000000000`, expected i32")},
      {"save_vehicle", R"({"input":{"year":-2147483649,)" + kVehicle + "}}",
       refused("save_vehicle", "invalid value: integer `-2147483649`, expected i32")},
      {"save_vehicle", R"({"input":{"year":-0,)" + kVehicle + "}}",
       refused("save_vehicle", "invalid type: floating point `-0.0`, expected i32")},
      {"save_vehicle", R"({"input":{"year":2e3,)" + kVehicle + "}}",
       refused("save_vehicle", "invalid type: floating point `2000.0`, expected i32")},
      {"save_vehicle", R"({"input":{"year":1e400,)" + kVehicle + "}}",
       refused("save_vehicle", "number out of range at line 1 column 18")},
      {"save_vehicle", R"({"input":{"year":1e-400,)" + kVehicle + "}}",
       refused("save_vehicle", "invalid type: floating point `0.0`, expected i32")},
      {"save_vehicle", R"({"input":{"year":99999999999999999999,)" + kVehicle + "}}",
       refused("save_vehicle", "invalid type: floating point `1e20`, expected i32")},
      {"save_vehicle", R"({"input":{"year":-5,)" + kVehicle + "}}", R"(ok:{"plate":"ABC","year":-5})"},
      {"save_vehicle", R"({"input":{"year":null,)" + kVehicle + "}}", R"(ok:{"plate":"ABC","year":null})"},
      {"save_vehicle", R"({"input":{)" + kVehicle + "}}", R"(ok:{"plate":"ABC","year":null})"},
      // Booleans and the array form
      {"set_customer_archived", R"({"input":{"id":"x","archived":"true"}})",
       refused("set_customer_archived", "invalid type: string \"true\", expected a boolean")},
      {"set_customer_archived", R"({"input":{"id":null,"archived":true}})",
       refused("set_customer_archived", "invalid type: null, expected a string")},
      {"set_customer_archived", R"({"input":{"id":"x","archived":true,"x":1}})",
       refused("set_customer_archived", "unknown field `x`, expected `id` or `archived`")},
      {"set_customer_archived", R"({"input":["x",true]})", R"(ok:{"archived":true,"id":"x"})"},
      {"set_customer_archived", R"({"input":["x"]})",
       refused("set_customer_archived", "invalid length 1, expected struct ArchiveInput with 2 elements")},
      {"set_customer_archived", R"({"input":["x",true,1]})",
       refused("set_customer_archived", "invalid length 3, expected fewer elements in array")},
      {"set_customer_archived", R"({"input":[]})",
       refused("set_customer_archived", "invalid length 0, expected struct ArchiveInput with 2 elements")},
      {"set_customer_archived", R"({"input":[1,true,1]})",
       refused("set_customer_archived", "invalid type: integer `1`, expected a string")},
      // Lists of texts
      {"save_specialties", R"({"input":{"codes":[]}})", "ok:[]"},
      {"save_specialties", R"({"input":{"codes":["ac","ac"]}})", R"(ok:["ac","ac"])"},
      {"save_specialties", R"({"input":{"codes":null}})", refused("save_specialties", "invalid type: null, expected a sequence")},
      {"save_specialties", R"({"input":{"codes":["ac",1]}})",
       refused("save_specialties", "invalid type: integer `1`, expected a string")},
      {"save_specialties", R"({"input":{"codes":"ac"}})",
       refused("save_specialties", "invalid type: string \"ac\", expected a sequence")},
      {"save_specialties", R"({"input":{"codes":[],"x":{}}})",
       refused("save_specialties", "unknown field `x`, expected `codes`")},
      {"save_specialties", R"({"input":[]})",
       refused("save_specialties", "invalid length 0, expected struct SpecialtiesInput with 1 element")},
      {"save_specialties", R"({"input":[["b"]]})", R"(ok:["b"])"},
      // Byte lists
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":[0,255,7]}})",
       R"(ok:{"size":3,"sum":262})"},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":[]}})", R"(ok:{"size":0,"sum":0})"},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":[1,256]}})",
       refused("add_inspection_photo", "invalid value: integer `256`, expected u8")},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":[1,-1]}})",
       refused("add_inspection_photo", "invalid value: integer `-1`, expected u8")},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":[1,1.5]}})",
       refused("add_inspection_photo", "invalid type: floating point `1.5`, expected u8")},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":[1.0]}})",
       refused("add_inspection_photo", "invalid type: floating point `1.0`, expected u8")},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":[1,"2"]}})",
       refused("add_inspection_photo", "invalid type: string \"2\", expected u8")},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1,"bytes":"AAEC"}})",
       refused("add_inspection_photo", "invalid type: string \"AAEC\", expected a sequence")},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1.0,"bytes":[]}})",
       refused("add_inspection_photo", "invalid type: floating point `1.0`, expected i64")},
      {"add_inspection_photo", R"({"input":{"inspection_id":"i","version":1,"expected_version":2,"bytes":[]}})",
       R"(ok:{"size":0,"sum":0})"},
      {"add_inspection_photo", R"({"input":["i",3,[9, 8 ,7]]})", R"(ok:{"size":3,"sum":24})"},
      // Nested records, positional defaults, 64-bit integers (ignoring records)
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[]}})", R"(ok:{"damages":[],"mileage":null,"template":null})"},
      {"save_inspection", R"({"input":{}})", refused("save_inspection", "missing field `vehicle_id`")},
      {"save_inspection", R"({"input":[]})",
       refused("save_inspection", "invalid length 1, expected struct InspectionInput with 5 elements")},
      {"save_inspection", R"({"input":{"checklist_template":{},"vehicle_id":"v","damages":[]}})",
       refused("save_inspection", "missing field `code`")},
      {"save_inspection", R"({"input":{"checklist_template":{"code":"c"},"damages":[]}})",
       refused("save_inspection", "missing field `version`")},
      {"save_inspection", R"({"input":{"checklist_template":["c",1],"vehicle_id":"v","damages":[],"x":{"y":null}}})",
       R"(ok:{"damages":[],"mileage":null,"template":"c"})"},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":{}}})",
       refused("save_inspection", "invalid type: map, expected a sequence")},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[[]]}})",
       refused("save_inspection", "invalid length 2, expected struct Damage with 7 elements")},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[["p","s","i","r","k"]]}})",
       refused("save_inspection", "invalid length 5, expected struct Damage with 7 elements")},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[{"id":"i","region":"r","description":"d","notes":""}]}})",
       refused("save_inspection", "missing field `kind`")},
      {"save_inspection", R"({"input":{"damages":[{"id":"i"}]}})", refused("save_inspection", "missing field `region`")},
      {"save_inspection",
       R"({"input":{"vehicle_id":"v","damages":[{"id":"i","region":"r","kind":"k","description":"d","notes":""}]}})",
       R"(ok:{"damages":[[null,"k"]],"mileage":null,"template":null})"},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[],"mileage":12000.0}})",
       refused("save_inspection", "invalid type: floating point `12000.0`, expected i64")},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[],"mileage":"12000"}})",
       refused("save_inspection", "invalid type: string \"12000\", expected i64")},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[],"mileage":9223372036854775807}})",
       R"(ok:{"damages":[],"mileage":9223372036854775807,"template":null})"},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[],"mileage":-9223372036854775808}})",
       R"(ok:{"damages":[],"mileage":-9223372036854775808,"template":null})"},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[],"mileage":9223372036854775808}})",
       refused("save_inspection", "invalid value: integer `9223372036854775808`, expected i64")},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[],"mileage":18446744073709551615}})",
       refused("save_inspection", "invalid value: integer `18446744073709551615`, expected i64")},
      {"save_inspection", R"({"input":{"vehicle_id":"v","damages":[],"mileage":-9223372036854775809}})",
       refused("save_inspection", "invalid type: floating point `-9.223372036854776e18`, expected i64")},
      // Change envelopes: exact, case-sensitive names; the payload kept whole, keys in order
      {"change_finance", R"({"input":{"request_id":"r","employee_id":"e","Action":"x","payload":{}}})",
       refused("change_finance",
               "unknown field `Action`, expected one of `request_id`, `employee_id`, `action`, `entity_id`, "
               "`expected_version`, `payload`")},
      {"change_finance", R"({"input":{"request_id":"r","employee_id":"e","action":"x","payload":{"b":[1,2.5],"a":{"z":1,"y":null}}}})",
       R"(ok:{"a":{"y":null,"z":1},"b":[1,2.5]})"},
      {"change_finance", R"({"input":{"request_id":"r","employee_id":"e","action":"x"}})",
       refused("change_finance", "missing field `payload`")},
      // Optional input and commands without input
      {"load_inventory", "", R"(ok:["",0,0])"},
      {"load_inventory", "{}", R"(ok:["",0,0])"},
      {"load_inventory", R"({"input":null})", R"(ok:["",0,0])"},
      {"load_inventory", R"({"input":{}})", R"(ok:["",0,0])"},
      {"load_inventory", R"({"input":{"query":"x","limit":5}})", R"(ok:["x",0,5])"},
      {"load_inventory", R"({"input":5})", refused("load_inventory", "invalid type: integer `5`, expected struct InventoryRead")},
      {"load_inventory", R"({"input":{"offset":-1.5}})",
       refused("load_inventory", "invalid type: floating point `-1.5`, expected i64")},
      {"list_employees", R"({"input":{"anything":[1,2]}})", "ok:[]"},
      {"list_employees", "not json at all", "ok:[]"},
      // The exit guard's own record
      {"set_edit_guard", R"({"input":{"dirty":true,"busy":false}})", "ok:null"},
      {"set_edit_guard", R"({"input":[true,false]})", "ok:null"},
      {"set_edit_guard", R"({"input":{"dirty":true}})", refused("set_edit_guard", "missing field `busy`")},
      {"set_edit_guard", R"({"input":{"dirty":true,"busy":false,"extra":1}})",
       refused("set_edit_guard", "unknown field `extra`, expected `dirty` or `busy`")},
      {"set_edit_guard", R"({"input":{"dirty":1,"busy":false}})",
       refused("set_edit_guard", "invalid type: integer `1`, expected a boolean")},
  };
}

// One harness serves every row in turn. At the end, each call must have had exactly one answer.
TEST(DecodingTable, EveryRowAnswersExactly) {
  BridgeHarness bridge(echo_bodies);
  for (const auto& row : rows()) {
    EXPECT_EQ(bridge.call(row.command, row.args), row.answer) << row.command << " " << row.args;
  }
  bridge.expect_each_call_answered_once();
}

TEST(DecodingTable, NestingBeyondTheBoundIsRefusedNotFollowed) {
  BridgeHarness bridge(echo_bodies);
  // The refusal's column 137 falls on the 128th opening bracket, after the 9 characters of
  // {"input":.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(bridge.call("get_inspection", R"({"input":)" + deep + "}"),
            refused("get_inspection", "recursion limit exceeded at line 1 column 137"));
  // One hundred levels of nesting inside a skipped key stay within the bound and are walked over,
  // so the record still decodes.
  const std::string within = std::string(100, '[') + std::string(100, ']');
  EXPECT_EQ(bridge.call("get_inspection", R"({"input":{"id":"x","skip":)" + within + "}}"), "ok:\"x\"");
}

TEST(DecodingTable, RawBytesBodyIsRefusedByEveryReadingArm) {
  BridgeHarness bridge(echo_bodies);
  for (const std::string command : {"save_customer", "load_inventory"}) {
    auto box = std::make_shared<AnswerBox>();
    // The second CallArguments member marks a bytes payload with no JSON. Both a required-input
    // arm and an optional-input arm refuse it.
    bridge.dispatcher().dispatch({}, command, bridge::CallArguments{"", true},
                                 [box](bridge::Answer a) { box->put(std::move(a)); });
    EXPECT_EQ(box->wait(), refused(command, "command " + command +
                                                " expected a value for key input but the IPC call used a bytes payload"));
  }
}

}  // namespace
}  // namespace velno::test
