// The service-order input records through the real dispatcher: the decoding texts of
// `CreateOrder` and `OrderChange`, and the payload decoding of the change actions.
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// Adds nothing to OrderCommands. The tests below rely on its helpers: call, call_input,
// create_order, put_order_in, material_payload and change_input.
class OrderRecords : public OrderCommands {};

// Each row's input is wrapped as the command's "input" argument. The whole refusal must then read
// as the dispatcher's invalid-args sentence, naming the command, followed by the decoder's own
// message. The rows cover an unknown field, a missing field, a null string, a wrong scalar type,
// array forms of the wrong length and inputs that are not records at all. 9223372036854775808 is
// 2^63, one past the largest i64, so it is refused as a value rather than as a type.
TEST_F(OrderRecords, DecodingTextsOfTheCommandRecords) {
  // The input is a raw text, not a json value, so arrays, bare strings, null and spellings such as
  // 3.0 reach the decoder exactly as written.
  struct Row {
    const char* command;
    const char* input;
    const char* message;
  } rows[] = {
      {"create_service_order", R"({"request_id":"r","customer_id":"c","vehicle_id":"v","due_date":"","notes":"","extra":1})",
       "unknown field `extra`, expected one of `request_id`, `source_revision_id`, `customer_id`, `vehicle_id`, "
       "`employee_id`, `inspection_id`, `due_date`, `notes`"},
      {"create_service_order", R"({"request_id":"r","customer_id":"c","vehicle_id":"v","due_date":""})",
       "missing field `notes`"},
      {"create_service_order", R"({"request_id":"r","customer_id":"c","vehicle_id":"v","due_date":"","notes":null})",
       "invalid type: null, expected a string"},
      {"create_service_order", R"({"customer_id":5,"zz":1})", "invalid type: integer `5`, expected a string"},
      {"create_service_order", R"({"zz":1})",
       "unknown field `zz`, expected one of `request_id`, `source_revision_id`, `customer_id`, `vehicle_id`, "
       "`employee_id`, `inspection_id`, `due_date`, `notes`"},
      {"create_service_order", "[]", "invalid length 0, expected struct CreateOrder with 8 elements"},
      {"create_service_order", R"(["r",null,"c","v",null,null,"","",1])", "invalid length 9, expected fewer elements in array"},
      {"create_service_order", R"("x")", "invalid type: string \"x\", expected struct CreateOrder"},
      {"create_service_order", "null", "invalid type: null, expected struct CreateOrder"},
      {"change_service_order", "[]", "invalid length 1, expected struct OrderChange with 7 elements"},
      {"change_service_order", R"([null,"id",1])", "invalid length 3, expected struct OrderChange with 7 elements"},
      {"change_service_order", R"({"id":"i","expected_version":3.0,"request_id":"r","employee_id":"e","action":"a","payload":1})",
       "invalid type: floating point `3.0`, expected i64"},
      {"change_service_order", R"({"id":"i","expected_version":"3","request_id":"r","employee_id":"e","action":"a","payload":1})",
       "invalid type: string \"3\", expected i64"},
      {"change_service_order",
       R"({"id":"i","expected_version":9223372036854775808,"request_id":"r","employee_id":"e","action":"a","payload":1})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"change_service_order", R"({"id":"i","expected_version":1,"request_id":"r","employee_id":"e","action":"a"})",
       "missing field `payload`"},
      {"change_service_order", R"({"Id":"i"})",
       "unknown field `Id`, expected one of `source`, `id`, `expected_version`, `request_id`, `employee_id`, "
       "`action`, `payload`"},
  };
  // The argument is built by string concatenation for the same reason. The failing row's input is
  // streamed so that a mismatch names its row.
  for (const auto& row : rows) {
    EXPECT_EQ(call(row.command, std::string(R"({"input":)") + row.input + "}"),
              std::string("err:invalid args `input` for command `") + row.command + "`: " + row.message)
        << row.input;
  }
}

// Unlike the record-level refusals above, every refused payload gets the same translated sentence.
// A row whose sentence is null must be applied and answered with "ok:". All rows act on one order,
// in the order listed.
TEST_F(OrderRecords, PayloadsDecodeStrictlyIntoTheirRecords) {
  const auto order = create_order()["id"].get<std::string>();
  // Moves the order into the open status before the task, material and status actions below are
  // tried on it.
  put_order_in(order, "open");
  constexpr auto kInvalid = "Campos inválidos para esta operação.";
  // Built once and used unchanged as the last material row, which must be applied.
  const auto material = material_payload(numbered_id(3, 1));
  // `payload` is a json value, so object, array, null and string forms can all be listed side by
  // side.
  struct Row {
    const char* action;
    json payload;
    const char* sentence;  // none: applied
  } rows[] = {
      {"note", json::object(), kInvalid},
      {"note", {{"notes", nullptr}}, kInvalid},
      {"note", {{"notes", "texto"}, {"x", 1}}, kInvalid},
      {"note", nullptr, kInvalid},
      {"note", "texto", kInvalid},
      {"note", json::array({"texto de nota"}), nullptr},  // the array form of Note
      {"correction", {{"notes", "correção"}}, nullptr},
      {"status", {{"status", "in_progress"}, {"notes", ""}, {"delivered_at", ""}}, kInvalid},  // no `confirmed`
      {"status", {{"status", "in_progress"}, {"confirmed", "true"}, {"notes", ""}, {"delivered_at", ""}}, kInvalid},
      {"status", {{"status", "in_progress"}, {"confirmed", 1}, {"notes", ""}, {"delivered_at", ""}}, kInvalid},
      {"status", {{"status", "in_progress"}, {"confirmed", true}, {"notes", ""}}, kInvalid},  // no `delivered_at`
      // An array where the action writes into the detail's "after" object: refused, not thrown.
      {"status", json::array({"in_progress", true, "", ""}), kInvalid},
      {"header", json::array({nullptr, "", ""}), kInvalid},
      {"task", json::array({numbered_id(4, 1), "d", "brakes", nullptr, "normal", "pending", "", ""}), kInvalid},
      {"material", {{"id", numbered_id(3, 2)}, {"description", "x"}, {"quantity_milli", 250.0}, {"unit", "unit"},
                    {"notes", ""}, {"status", "planned"}}, kInvalid},
      {"material", json::array({numbered_id(3, 3), "Pastilha", 250, "unit", "", "planned"}), nullptr},
      {"material", material, nullptr},
      {"header", {{"Employee_id", nullptr}, {"due_date", ""}, {"notes", ""}}, kInvalid},
      {"header", {{"due_date", ""}, {"notes", ""}}, nullptr},  // a missing employee_id is none
  };
  for (const auto& row : rows) {
    // call_input takes the json input, so these rows exercise decoding of well-formed values only.
    // The float spelling is tested separately below.
    const auto text = call_input("change_service_order", change_input(order, row.action, row.payload));
    if (row.sentence) {
      EXPECT_EQ(text, std::string("err:") + row.sentence) << row.action << " " << row.payload.dump();
    } else {
      EXPECT_TRUE(text.starts_with("ok:")) << row.action << " " << row.payload.dump() << " -> " << text;
    }
  }
  // The payload's float spellings reach the decoder as floats: 2.5e2 is no integer.
  auto quantity = material_payload(numbered_id(3, 4));
  quantity["quantity_milli"] = 250;
  std::string text = change_input(order, "material", quantity).dump();
  text.replace(text.find("250"), 3, "2.5e2");
  // Sent through call with the edited text, so the exponent form arrives untouched. It must get
  // the same refusal as the 250.0 row above.
  EXPECT_EQ(call("change_service_order", R"({"input":)" + text + "}"), std::string("err:") + kInvalid);
}

}  // namespace
}  // namespace velno::test
