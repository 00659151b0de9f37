// validate_estimate_input: the order in which its sentences win, text lengths in characters,
// civil dates and the trimming of descriptions.
#include "estimates/validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velno::estimates {
namespace {

// A well-formed id that every id field accepts; rows break ids by setting "x", "1", "123" or an
// empty string.
constexpr auto kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// A second id, so that customer and vehicle differ in the starting input.
constexpr auto kOtherId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
// Shared expected sentences: the first for any text over its limit or holding a NUL, the second
// for any date fault, including bad shape, impossible day, year out of range or validity before
// issue.
constexpr auto kTextInvalid = "Texto excede o limite ou contém caracteres inválidos.";
constexpr auto kDates = "Informe emissão e validade válidas; validade não pode anteceder a emissão.";

// An item that passes on its own; rows that touch items change one or two of its fields and expect
// the sentence that this change alone causes.
EstimateItem valid_item() {
  EstimateItem item;
  item.category = "parts";
  item.description = "Filtro";
  item.unit = "unit";
  item.quantity_milli = 1000;
  item.price_cents = 100;
  return item;
}

// The starting input passes as it is: validity falls fifteen days after issue, there is one valid
// item, and the optional ids and item ids keep their defaults.
EstimateInput valid_input() {
  EstimateInput input;
  input.customer_id = kId;
  input.vehicle_id = kOtherId;
  input.issue_date = "2026-03-02";
  input.valid_until = "2026-03-17";
  input.discount_kind = "fixed";
  input.items = {valid_item()};
  return input;
}

// Builds multibyte text whose byte length is far over a limit while its character count sits on
// it. For example, 4000 copies of "ç" take 8000 bytes and 6000 of "€" take 18000 bytes, and both
// still pass.
std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Folds the result into one string, "ok" or the error sentence, so each row compares a single
// value.
std::string outcome(EstimateInput input) {
  const auto result = validate_estimate_input(input);
  return result ? "ok" : result.error();
}

// Each row starts from a fresh valid input, so only its own change is tested. Rows that break two
// things at once fix which check reports first. For example, an invalid vehicle id wins over an
// empty issue date, and a bad date wins over a NUL in the notes.
TEST(EstimateValidation, SentencesInTheirOrder) {
  using Change = std::function<void(EstimateInput&)>;
  // The name is printed when the row fails; the sentence is either "ok" or the exact error text.
  struct Row {
    const char* name;
    Change change;
    const char* sentence;
  } rows[] = {
      {"valid", [](EstimateInput&) {}, "ok"},
      {"id before customer", [](EstimateInput& in) { in.id = "x"; in.customer_id = ""; }, "Identificador inválido."},
      {"empty customer", [](EstimateInput& in) { in.customer_id = ""; }, "Identificador inválido."},
      {"braced upper-case ids pass", [](EstimateInput& in) { in.employee_id = "{0F8FAD5B-D9CB-469F-A165-70867728950E}"; }, "ok"},
      {"inspection id", [](EstimateInput& in) { in.inspection_id = "123"; }, "Identificador inválido."},
      {"ids before dates", [](EstimateInput& in) { in.vehicle_id = "x"; in.issue_date = ""; }, "Identificador inválido."},
      {"equal dates", [](EstimateInput& in) { in.valid_until = in.issue_date; }, "ok"},
      {"validity before issue", [](EstimateInput& in) { in.valid_until = "2026-03-01"; }, kDates},
      {"leap day", [](EstimateInput& in) { in.issue_date = in.valid_until = "2024-02-29"; }, "ok"},
      {"2000 is leap", [](EstimateInput& in) { in.issue_date = in.valid_until = "2000-02-29"; }, "ok"},
      {"2023 is not leap", [](EstimateInput& in) { in.issue_date = "2023-02-29"; }, kDates},
      {"1900 is not leap", [](EstimateInput& in) { in.issue_date = "1900-02-29"; }, kDates},
      {"year 1899", [](EstimateInput& in) { in.issue_date = "1899-12-31"; }, kDates},
      {"year 2101", [](EstimateInput& in) { in.valid_until = "2101-01-01"; }, kDates},
      {"nine characters", [](EstimateInput& in) { in.issue_date = "2024-1-05"; }, kDates},
      {"slashes", [](EstimateInput& in) { in.issue_date = "2024/01/05"; }, kDates},
      {"sign", [](EstimateInput& in) { in.issue_date = "+024-01-05"; }, kDates},
      {"trailing blank", [](EstimateInput& in) { in.valid_until = "2026-03-17 "; }, kDates},
      {"dates before texts", [](EstimateInput& in) { in.issue_date = ""; in.notes = std::string(1, '\0'); }, kDates},
      {"4000 notes", [](EstimateInput& in) { in.notes = std::string(4000, 'a'); }, "ok"},
      {"4001 notes", [](EstimateInput& in) { in.notes = std::string(4001, 'a'); }, kTextInvalid},
      {"4000 two-byte characters", [](EstimateInput& in) { in.notes = repeat("ç", 4000); }, "ok"},
      {"4001 two-byte characters", [](EstimateInput& in) { in.notes = repeat("ç", 4001); }, kTextInvalid},
      {"NUL in notes", [](EstimateInput& in) { in.notes = std::string("a\0b", 3); }, kTextInvalid},
      {"6000 conditions", [](EstimateInput& in) { in.conditions = repeat("€", 6000); }, "ok"},
      {"6001 conditions", [](EstimateInput& in) { in.conditions = std::string(6001, 'a'); }, kTextInvalid},
      {"item id", [](EstimateInput& in) { in.items[0].id = "1"; }, "Identificador inválido."},
      {"damage id", [](EstimateInput& in) { in.items[0].source_damage_id = ""; }, "Identificador inválido."},
      {"repeated item id",
       [](EstimateInput& in) {
         // Two items sharing one set id are refused. The next row's two items with unset ids pass,
         // so only ids that are set are compared.
         in.items[0].id = kId;
         in.items.push_back(in.items[0]);
       },
       "Identificador de item repetido."},
      {"two items without id", [](EstimateInput& in) { in.items.push_back(in.items[0]); }, "ok"},
      {"blank description", [](EstimateInput& in) { in.items[0].description = " \t\u00a0 "; }, "Descreva todos os itens."},
      {"500 description after trimming",
       [](EstimateInput& in) { in.items[0].description = "  " + repeat("ã", 500) + "\n"; }, "ok"},
      {"501 description", [](EstimateInput& in) { in.items[0].description = std::string(501, 'a'); }, kTextInvalid},
      {"81 label", [](EstimateInput& in) { in.items[0].category_label = std::string(81, 'a'); }, kTextInvalid},
      {"custom without label", [](EstimateInput& in) { in.items[0].category = "custom"; in.items[0].category_label = "  "; },
       "Informe a categoria personalizada."},
      {"label for another category may be empty", [](EstimateInput& in) { in.items[0].category_label = ""; }, "ok"},
      {"1001 item notes", [](EstimateInput& in) { in.items[0].notes = std::string(1001, 'a'); }, kTextInvalid},
      {"unit other without note", [](EstimateInput& in) { in.items[0].unit = "other"; in.items[0].notes = " "; },
       "Justifique a unidade na observação do item."},
      {"unit other with note", [](EstimateInput& in) { in.items[0].unit = "other"; in.items[0].notes = "caixa"; }, "ok"},
      {"unit in capitals", [](EstimateInput& in) { in.items[0].unit = "Unit"; }, "Unidade inválida."},
      {"unit before category", [](EstimateInput& in) { in.items[0].unit = "box"; in.items[0].category = "x"; },
       "Unidade inválida."},
      {"category with a valid unit", [](EstimateInput& in) { in.items[0].category = "x"; }, "Categoria inválida."},
      {"a later item's rule before an earlier item's totals", [](EstimateInput& in) {
         // The first item's zero quantity would be refused on its own, but the second item's unit
         // sentence wins: every item's field rules are checked before any quantity or price.
         in.items[0].quantity_milli = 0;
         in.items.push_back(valid_item());
         in.items[1].unit = "box";
       }, "Unidade inválida."},
      {"201 items, the last with a bad unit",
       [](EstimateInput& in) {
         // The bad unit on item 201 wins over the 200-item limit. Likewise, a negative discount
         // wins over a negative price, so the limit and discount check sits between the item rules
         // and the amounts.
         in.items.assign(201, valid_item());
         in.items[200].unit = "box";
       },
       "Unidade inválida."},
      {"201 items", [](EstimateInput& in) { in.items.assign(201, valid_item()); },
       "Limite de 200 itens ou desconto inválido."},
      {"200 items", [](EstimateInput& in) { in.items.assign(200, valid_item()); }, "ok"},
      {"negative discount after the items", [](EstimateInput& in) { in.discount_value = -1; in.items[0].price_cents = -1; },
       "Limite de 200 itens ou desconto inválido."},
      {"negative price", [](EstimateInput& in) { in.items[0].price_cents = -1; }, "Quantidade ou valor unitário inválido."},
  };
  // A failing row reports its name and the loop goes on, so one run shows every broken row.
  for (const auto& row : rows) {
    auto input = valid_input();
    row.change(input);
    EXPECT_EQ(outcome(input), row.sentence) << row.name;
  }
}

// The validator changes its input in place. Only an item's description is trimmed, here of an
// ideographic space, a blank and a newline. Item notes, the category label and the estimate's
// notes keep their blanks.
TEST(EstimateValidation, TrimsDescriptionsOnly) {
  auto input = valid_input();
  input.notes = " n ";
  input.items[0].description = "\u3000 Troca de óleo \n";
  input.items[0].notes = " obs ";
  input.items[0].category_label = " x ";
  ASSERT_TRUE(validate_estimate_input(input));
  EXPECT_EQ(input.items[0].description, "Troca de óleo");
  EXPECT_EQ(input.items[0].notes, " obs ");
  EXPECT_EQ(input.items[0].category_label, " x ");
  EXPECT_EQ(input.notes, " n ");
}

// Limits count characters and include the limit itself. Two three-byte characters pass a limit of
// 2 while three fail it, and a lone NUL fails even under a limit of 10.
TEST(EstimateValidation, TextCheckCountsCharacters) {
  EXPECT_TRUE(check_estimate_text("", 0));
  EXPECT_TRUE(check_estimate_text("日本", 2));
  EXPECT_FALSE(check_estimate_text("日本語", 2));
  EXPECT_FALSE(check_estimate_text(std::string_view("\0", 1), 10));
}

}  // namespace
}  // namespace velno::estimates
