// Reading the inspection input records: each row is one `input` value and what the reader makes
// of it, the record's fields or the reason, and the bridge's whole text for a few commands.
#include <gtest/gtest.h>

#include <string>

#include "bridge/record_id.hpp"
#include "inspection_fixture.hpp"
#include "inspections/records.hpp"
#include "json/json_document.hpp"

namespace velno::test {
namespace {

using inspections::InspectionInput;
using inspections::Transition;

// Parses the text, then reads the root with the record's own spec. A parse failure is prefixed
// with "parse: " so it cannot be mistaken for a field error.
template <class Record>
std::expected<Record, std::string> read(const std::string& text) {
  auto document = json::parse_json(text);
  if (!document) return std::unexpected("parse: " + document.error());
  return Record::spec().read(document->root());
}

// A compact description of what was read: the fields the rows below look at.
std::string describe(const InspectionInput& in) {
  // Absent optionals print as "-". A template prints as code/version, e.g. "general/1".
  std::string out = "template=" + (in.checklist_template ? in.checklist_template->code + "/" +
                                                               std::to_string(in.checklist_template->version)
                                                         : std::string("-"));
  out += " id=" + in.id.value_or("-");
  out += " version=" + (in.expected_version ? std::to_string(*in.expected_version) : std::string("-"));
  out += " employee=" + in.employee_id.value_or("-");
  out += " mileage=" + (in.mileage ? std::to_string(*in.mileage) : std::string("-"));
  // `fuel` and `responsible` are plain strings, so empty ones print nothing after "=", as in
  // "fuel= responsible=".
  out += " fuel=" + in.fuel + " responsible=" + in.responsible;
  // Damages, photos and checklist items are appended in list order. A row's expected text
  // therefore fixes both the order and the fields read.
  for (const auto& d : in.damages) {
    out += " damage(" + d.body_panel_code.value_or("-") + "," + d.severity.value_or("-") + "," + d.id + ")";
  }
  for (const auto& p : in.photos) out += " photo(" + p.id + "," + p.damage_id.value_or("-") + "," + std::to_string(p.position) + ")";
  for (const auto& c : in.checklist) out += " item(" + c.item_key + "," + c.state + "," + c.notes + ")";
  return out;
}

// Supplies the eight keys every record needs, with empty texts and lists. Rows put their own keys
// first and end with this, so the object closes with "}" after it.
const std::string kRequired =
    R"("vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"damages":[],"photos":[])";

// A record is read either from an object by key or from an array by position; the full positional
// form has 13 elements. Each row's expected text is either the `describe()` output or the reader's
// own error text.
TEST(InspectionDecoding, InspectionInputTable) {
  const struct {
    std::string input;
    std::string expected;  // describe() of the record, or "err:<reason>"
  } rows[] = {
      {"{}", "err:missing field `vehicle_id`"},
      {"null", "err:invalid type: null, expected struct InspectionInput"},
      {"[]", "err:invalid length 1, expected struct InspectionInput with 13 elements"},
      {"{" + kRequired + "}", "template=- id=- version=- employee=- mileage=- fuel= responsible="},
      // Undeclared keys are skipped whatever they hold, nested ones included.
      {R"({"zzz":{"a":[1,{"b":null}]},"Vehicle_id":5,"aaa":null,)" + kRequired + "}",
       "template=- id=- version=- employee=- mileage=- fuel= responsible="},
      {R"({"checklist_template":{"code":"general","version":1,"name":"x"},"id":"i","expected_version":3,)"
       R"("employee_id":"e","mileage":-5,)" + kRequired + "}",
       "template=general/1 id=i version=3 employee=e mileage=-5 fuel= responsible="},
      {R"({"checklist_template":null,"id":null,"expected_version":null,"employee_id":null,"mileage":null,)" + kRequired + "}",
       "template=- id=- version=- employee=- mileage=- fuel= responsible="},
      {R"({"checklist_template":{},)" + kRequired + "}", "err:missing field `code`"},
      {R"({"checklist_template":{"code":"general"},)" + kRequired + "}", "err:missing field `version`"},
      {R"({"checklist_template":{"code":"general","version":1.0},)" + kRequired + "}",
       "err:invalid type: floating point `1.0`, expected i64"},
      // Integers are 64-bit: the bounds read, beyond them a value or a floating point.
      {R"({"mileage":9223372036854775807,)" + kRequired + "}",
       "template=- id=- version=- employee=- mileage=9223372036854775807 fuel= responsible="},
      {R"({"mileage":-9223372036854775808,)" + kRequired + "}",
       "template=- id=- version=- employee=- mileage=-9223372036854775808 fuel= responsible="},
      {R"({"mileage":9223372036854775808,)" + kRequired + "}",
       "err:invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"mileage":-9223372036854775809,)" + kRequired + "}",
       "err:invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {R"({"mileage":-0,)" + kRequired + "}", "err:invalid type: floating point `-0.0`, expected i64"},
      {R"({"mileage":12000.0,)" + kRequired + "}", "err:invalid type: floating point `12000.0`, expected i64"},
      {R"({"mileage":1e3,)" + kRequired + "}", "err:invalid type: floating point `1000.0`, expected i64"},
      {R"({"mileage":"12000",)" + kRequired + "}", "err:invalid type: string \"12000\", expected i64"},
      {R"({"expected_version":true,)" + kRequired + "}", "err:invalid type: boolean `true`, expected i64"},
      // Texts are taken as sent; null refuses a required text.
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":" x ","fuel":null,"notes":"","checklist":[],"damages":[],"photos":[]})",
       "err:invalid type: null, expected a string"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","notes":"","checklist":[],"damages":[],"photos":[]})",
       "err:missing field `fuel`"},
      // Keys are read in ascending byte order: `fuel` fails before `mileage`, a checklist
      // element before the missing `vehicle_id`.
      {R"({"mileage":"x","fuel":1,"inspected_at":"t","responsible":"","notes":"","checklist":[],"damages":[],"photos":[]})",
       "err:invalid type: integer `1`, expected a string"},
      {R"({"checklist":[{"state":"regular","notes":""}],"inspected_at":"t","responsible":"","fuel":"","notes":"","damages":[],"photos":[]})",
       "err:missing field `item_key`"},
      // Lists.
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"damages":{},"photos":[]})",
       "err:invalid type: map, expected a sequence"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":null,"damages":[],"photos":[]})",
       "err:invalid type: null, expected a sequence"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[["keys","regular","ok"]],"damages":[],"photos":[]})",
       "template=- id=- version=- employee=- mileage=- fuel= responsible= item(keys,regular,ok)"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[["keys","regular"]],"damages":[],"photos":[]})",
       "err:invalid length 2, expected struct ChecklistItem with 3 elements"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[["a","b","c","d"]],"damages":[],"photos":[]})",
       "err:invalid length 4, expected fewer elements in array"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[7],"damages":[],"photos":[]})",
       "err:invalid type: integer `7`, expected struct ChecklistItem"},
      // Damages: panel and severity absent, null, or given; the array form's positional defaults.
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"photos":[],)"
       R"("damages":[{"id":"d1","region":"r","kind":"k","description":"x","notes":""},)"
       R"({"body_panel_code":null,"severity":null,"id":"d2","region":"r","kind":"k","description":"x","notes":""},)"
       R"({"body_panel_code":"Hood","severity":"light","id":"d3","region":"r","kind":"k","description":"x","notes":""}]})",
       "template=- id=- version=- employee=- mileage=- fuel= responsible= damage(-,-,d1) damage(-,-,d2) damage(Hood,light,d3)"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"photos":[],"damages":[[]]})",
       "err:invalid length 2, expected struct Damage with 7 elements"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"photos":[],"damages":[["p","s","i","r","k"]]})",
       "err:invalid length 5, expected struct Damage with 7 elements"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"photos":[],"damages":[["Roof",null,"d","r","k","x",""]]})",
       "template=- id=- version=- employee=- mileage=- fuel= responsible= damage(Roof,-,d)"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"photos":[],)"
       R"("damages":[{"id":"d","region":"r","description":"x","notes":""}]})",
       "err:missing field `kind`"},
      // Photos.
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"damages":[],)"
       R"("photos":[{"id":"p1","region":"r","damage_id":null,"caption":"","position":2},{"id":"p2","region":"r","caption":"","position":0,"x":1}]})",
       "template=- id=- version=- employee=- mileage=- fuel= responsible= photo(p1,-,2) photo(p2,-,0)"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"damages":[],)"
       R"("photos":[{"id":"p1","region":"r","caption":""}]})",
       "err:missing field `position`"},
      {R"({"vehicle_id":"v","inspected_at":"t","responsible":"","fuel":"","notes":"","checklist":[],"damages":[],)"
       R"("photos":[{"id":"p1","region":"r","caption":"","position":2.0}]})",
       "err:invalid type: floating point `2.0`, expected i64"},
      // The whole record positionally; a longer array is refused.
      {R"([{"code":"general","version":1},"i",4,"v","t","r","e",5,"f","n",[],[],[]])",
       "template=general/1 id=i version=4 employee=e mileage=5 fuel=f responsible=r"},
      {R"([null,null,null,"v","t","r",null,null,"f","n",[],[],[],1])",
       "err:invalid length 14, expected fewer elements in array"},
  };
  // Streaming the input after the assertion names the failing row in the report.
  for (const auto& row : rows) {
    const auto record = read<InspectionInput>(row.input);
    // A failed read is compared as "err:" plus the reader's message, exactly as the rows spell it.
    EXPECT_EQ(record ? describe(*record) : "err:" + record.error(), row.expected) << row.input;
  }
}

// A `Transition` has five fields: `id`, `expected_version`, `status`, `actor` and `reason`, read
// by key or by position. Undeclared keys such as "extra" are skipped. Texts keep their spaces, as
// " motivo " shows.
TEST(InspectionDecoding, TransitionAndRecordIdTable) {
  const struct {
    std::string input;
    std::string expected;
  } rows[] = {
      {R"({"id":"i","expected_version":2,"status":"completed","actor":"","reason":"","extra":[1]})", "i/2/completed//"},
      {R"(["i",2,"cancelled","Ana"," motivo "])", "i/2/cancelled/Ana/ motivo "},
      {R"(["i",2,"cancelled","Ana"])", "err:invalid length 4, expected struct Transition with 5 elements"},
      {R"(["i",2,"cancelled","Ana","m",0])", "err:invalid length 6, expected fewer elements in array"},
      {R"({"id":"i","expected_version":2,"status":"completed","actor":""})", "err:missing field `reason`"},
      // The type fault of `status` is met before the missing `reason` is reported.
      {R"({"id":"i","expected_version":2,"status":1,"actor":""})", "err:invalid type: integer `1`, expected a string"},
      {R"({"id":"i","expected_version":1.0,"status":"completed","actor":"","reason":""})",
       "err:invalid type: floating point `1.0`, expected i64"},
      {R"({"id":"i","expected_version":18446744073709551615,"status":"completed","actor":"","reason":""})",
       "err:invalid value: integer `18446744073709551615`, expected i64"},
      {R"("i")", "err:invalid type: string \"i\", expected struct Transition"},
  };
  for (const auto& row : rows) {
    const auto record = read<Transition>(row.input);
    // Joins the five fields with "/". Empty `actor` and `reason` produce the trailing "//" in
    // "i/2/completed//".
    const std::string got = record ? record->id + "/" + std::to_string(record->expected_version) + "/" + record->status +
                                         "/" + record->actor + "/" + record->reason
                                   : "err:" + record.error();
    EXPECT_EQ(got, row.expected) << row.input;
  }
  // `RecordId` keeps the spaces in its id and skips the undeclared "other" key, even though it
  // holds an object.
  const auto id = read<bridge::RecordId>(R"({"id":" x ","other":{}})");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->id, " x ");
}

// The texts the page receives: the bridge names the command, and the body does not run.
class InspectionDecodingTexts : public InspectionCommands {};

// The bridge wraps each reader message with the argument name `input` and the command, so the page
// can tell which call failed. The first row has no args at all and gets the bridge's own
// missing-key reason.
TEST_F(InspectionDecodingTexts, BridgeTextsNameTheCommand) {
  const struct {
    const char* command;
    const char* args;
    const char* reason;
  } rows[] = {
      {"save_inspection", "", "command save_inspection missing required key input"},
      {"save_inspection", R"({"input":null})", "invalid type: null, expected struct InspectionInput"},
      {"save_inspection", R"({"input":{}})", "missing field `vehicle_id`"},
      {"transition_inspection", R"({"input":{"id":"x"}})", "missing field `expected_version`"},
      // RemovePhoto declares inspection_id, expected_version, photo_id, in that order.
      {"remove_inspection_photo", R"({"input":{"inspection_id":"i"}})", "missing field `expected_version`"},
      {"remove_inspection_photo", R"({"input":{"inspection_id":"i","expected_version":1}})", "missing field `photo_id`"},
      {"remove_inspection_photo", R"({"input":["i",1]})", "invalid length 2, expected struct RemovePhoto with 3 elements"},
      {"remove_inspection_photo", R"({"input":["i","p",1]})", "invalid type: string \"p\", expected i64"},
      {"get_inspection", R"({"input":{}})", "missing field `id`"},
      {"get_inspection", R"({"input":5})", "invalid type: integer `5`, expected struct RecordId"},
      {"list_employee_inspections", R"({"input":{"id":null}})", "invalid type: null, expected a string"},
  };
  // Captured so that the comparison after the loop shows that no refused call reached a command
  // body that writes.
  const std::string before = inspection_tables();
  for (const auto& row : rows) {
    EXPECT_EQ(call_text(row.command, row.args),
              std::string("err:invalid args `input` for command `") + row.command + "`: " + row.reason)
        << row.command << " " << row.args;
  }
  EXPECT_EQ(inspection_tables(), before);
  // Undeclared keys reach the body, which answers with its own sentences.
  EXPECT_EQ(call_text("get_inspection", R"({"input":{"id":"nope","version":1}})"), "err:Identificador inválido.");
  EXPECT_EQ(call_text("list_employee_inspections", R"({"input":{"id":"nope"}})"), "err:Identificador inválido.");
  // A bare string as `input` does not stop `list_inspections`, which answers with an empty list.
  EXPECT_EQ(call_text("list_inspections", R"({"input":"ignored"})"), "ok:[]");
}

}  // namespace
}  // namespace velno::test
