// `load_production_board`'s input: the decoding texts of `BoardInput` and the order in which the
// board refuses its filters.
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// Checks how load_production_board decodes its input and the messages it gives, all through the
// command interface. DecodingTexts sends malformed inputs and expects "invalid args" followed by
// the decoder's text. It also shows that an array input is read by position, in the field order of
// the unknown-field message, for up to 17 elements. FiltersAreRefusedInOrder adds members to an
// input that is valid apart from them and checks which sentence comes back, pairing two bad
// members where needed to show which check runs first.
class BoardInput : public OrderCommands {};

TEST_F(BoardInput, DecodingTexts) {
  // In array form, position 10 is column_offsets, 14 is today and 15 is include_terminal; 18
  // elements is one more than the 17 fields.
  struct Row {
    const char* input;
    const char* message;
  } rows[] = {
      {R"({"view":"orders","foo":1})",
       "unknown field `foo`, expected one of `view`, `columns`, `query`, `order_employee`, `task_employee`, `specialty`, "
       "`stage`, `priority`, `blocked`, `due`, `column_offsets`, `status`, `from`, `until`, `today`, `include_terminal`, "
       "`limit_per_column`"},
      {R"({"view":5,"zone":1})", "invalid type: integer `5`, expected a string"},
      {R"({"view":5,"foo":1})",
       "unknown field `foo`, expected one of `view`, `columns`, `query`, `order_employee`, `task_employee`, `specialty`, "
       "`stage`, `priority`, `blocked`, `due`, `column_offsets`, `status`, `from`, `until`, `today`, `include_terminal`, "
       "`limit_per_column`"},
      {R"({"view":null})", "invalid type: null, expected a string"},
      {R"({"include_terminal":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"limit_per_column":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"limit_per_column":50.0})", "invalid type: floating point `50.0`, expected usize"},
      {R"({"limit_per_column":"50"})", "invalid type: string \"50\", expected usize"},
      {R"({"column_offsets":[]})", "invalid type: sequence, expected a map"},
      {R"({"column_offsets":{"open":-5}})", "invalid value: integer `-5`, expected usize"},
      {R"(["","","","","","","","","","",{},"","","","",false,0,1])", "invalid length 18, expected fewer elements in array"},
      {R"(["","","","","","","","","","",{},"","","","",1])", "invalid type: integer `1`, expected a boolean"},
      {"5", "invalid type: integer `5`, expected struct BoardInput"},
      {"null", "invalid type: null, expected struct BoardInput"},
  };
  for (const auto& row : rows) {
    // The input is wrapped under "input", and every decoding message carries the fixed prefix
    // naming the argument and the command.
    EXPECT_EQ(call("load_production_board", std::string(R"({"input":)") + row.input + "}"),
              std::string("err:invalid args `input` for command `load_production_board`: ") + row.message)
        << row.input;
  }
  // Every field may be left out; a large limit decodes and is the board's to refuse.
  EXPECT_EQ(call("load_production_board", R"({"input":{}})"), "err:Informe a data local para os prazos.");
  // An empty array or a two-element array decodes like an object with only those fields, then
  // fails on the missing today like the empty object.
  EXPECT_EQ(call("load_production_board", R"({"input":[]})"), "err:Informe a data local para os prazos.");
  EXPECT_EQ(call("load_production_board", R"({"input":["tasks","stage"]})"), "err:Informe a data local para os prazos.");
  // A million decodes as usize; the refusal comes from the board's own limit, since the next test
  // shows limits above 1000 are refused.
  EXPECT_EQ(call("load_production_board", R"({"input":{"limit_per_column":1000000}})"),
            "err:Filtros de produção inválidos.");
  // With today at position 14 the input is accepted; on an empty workshop the stage view answers
  // with empty columns and counts, and the limit defaults to 50.
  const auto two = call("load_production_board", R"({"input":["tasks","stage","","","","","","","","",{},"","","","2026-03-12"]})");
  EXPECT_TRUE(two.starts_with(R"(ok:{"available":{"orders":0,"specialties":[],"tasks":0},"column_offsets":{},)"
                              R"("columns":{},"counts":{},"limit_per_column":50,"total":0})"))
      << two;
}

TEST_F(BoardInput, FiltersAreRefusedInOrder) {
  const json valid = {{"today", "2026-03-12"}};
  json offsets30 = json::object(), offsets31 = json::object();
  // offsets30 gets keys c0 … c29 and offsets31 gets c30; the update then copies the other thirty
  // into offsets31, giving 31 keys.
  for (int i = 0; i < 31; ++i) (i < 30 ? offsets30 : offsets31)["c" + std::to_string(i)] = 0;
  offsets31.update(offsets30);
  constexpr auto kBoard = "Filtros de produção inválidos.";
  constexpr auto kOption = "Opção de filtro inválida.";
  // Each limit is tried at its edge, e.g. a query of 200 characters passes and one of 201 does
  // not, counted in characters since é takes two bytes. Paired bad members fix the order of
  // checks: board limits, view and columns first, then option values, then today, then filter-date
  // format, then employee ids, then from after until, and last the lengths of specialty and
  // status.
  struct Row {
    json members;
    const char* sentence;  // none: accepted
  } rows[] = {
      {{{"query", std::string(200, 'q')}}, nullptr},
      {{{"query", std::string(200, 'q') + "é"}}, kBoard},  // 201 characters (202 bytes)
      {{{"query", std::string(100, 'q') + std::string(50, ' ')}}, nullptr},
      {{{"column_offsets", offsets30}}, nullptr},
      {{{"column_offsets", offsets31}}, kBoard},
      {{{"column_offsets", {{std::string(80, 'k'), 1000000}}}}, nullptr},
      {{{"column_offsets", {{std::string(81, 'k'), 0}}}}, kBoard},
      {{{"column_offsets", {{"open", 1000001}}}}, kBoard},
      {{{"limit_per_column", 1000}}, nullptr},
      {{{"limit_per_column", 1001}}, kBoard},
      {{{"view", "Tasks"}, {"today", "x"}}, kBoard},
      {{{"columns", "stages"}}, kBoard},
      {{{"stage", "Painting"}, {"today", ""}}, kOption},
      {{{"due", "late"}, {"blocked", "x"}}, kOption},
      {{{"priority", "URGENT"}}, kOption},
      {{{"blocked", "none"}}, kOption},
      {{{"today", ""}}, "Informe a data local para os prazos."},
      {{{"today", "2026-02-30"}, {"from", "x"}}, "Informe a data local para os prazos."},
      {{{"from", "2026-3-01"}, {"order_employee", "x"}}, "Data de filtro inválida."},
      {{{"until", "01/03/2026"}}, "Data de filtro inválida."},
      {{{"order_employee", "ana"}, {"from", "2026-03-02"}, {"until", "2026-03-01"}}, "Identificador inválido."},
      {{{"task_employee", "ana"}}, "Identificador inválido."},
      {{{"order_employee", "unassigned"}, {"task_employee", "unassigned"}}, nullptr},
      {{{"from", "2026-03-02"}, {"until", "2026-03-01"}}, "Filtros inválidos."},
      {{{"from", "2026-03-02"}, {"until", "2026-03-02"}}, nullptr},
      {{{"specialty", std::string(81, 's')}}, "Filtros inválidos."},
      {{{"status", std::string(81, 's')}}, "Filtros inválidos."},
      {{{"specialty", std::string(80, 's')}, {"status", "anything"}}, nullptr},
  };
  for (const auto& row : rows) {
    // Each row's members override or add to the valid input, so only the row's members can cause a
    // refusal.
    json input = valid;
    input.update(row.members);
    const auto text = call_input("load_production_board", input);
    if (row.sentence) {
      EXPECT_EQ(text, std::string("err:") + row.sentence) << row.members.dump();
    } else {
      // Accepted rows only need the "ok:" prefix; the board's contents are not checked here.
      EXPECT_TRUE(text.starts_with("ok:")) << row.members.dump() << " -> " << text;
    }
  }
}

}  // namespace
}  // namespace velno::test
