// The validation of an inspection record: each row changes a valid record in one or two ways and
// names the sentence answered (empty: the record passes), so the order of the checks shows
// where two faults meet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inspections/validation.hpp"
#include "inspections/vocabulary.hpp"

namespace velno::test {
namespace {

using inspections::Damage;
using inspections::InspectionInput;
using inspections::PhotoMeta;

// kId1 and kId2 are distinct, well-formed identifiers. kId2 is never placed among the record's
// damages, so a photo that points at it links to nothing.
constexpr auto kId1 = "d0000000-0000-4000-8000-000000000001";
constexpr auto kId2 = "d0000000-0000-4000-8000-000000000002";
// Every photo reuses kPhoto1. The 31-photo row therefore also repeats an id, yet it is answered
// with the count sentence, so photo counts are checked before photos are compared.
constexpr auto kPhoto1 = "f0000000-0000-4000-8000-000000000001";

// Builds the baseline record that every row starts from. It must pass as is, which the "valid" row
// checks, so each row's sentence comes only from that row's own edit.
InspectionInput valid_input() {
  InspectionInput input;
  input.vehicle_id = "a0000000-0000-4000-8000-000000000001";
  // A local date and minute with no seconds or zone. The rows below probe its accepted range:
  // years 2000 through 2100, real calendar days only, digits only.
  input.inspected_at = "2026-03-05T14:30";
  // An exact fuel option, matched with case: "cheio" in lower case is refused.
  input.fuel = "Cheio";
  // Adds one item per default checklist key, each unchecked with empty notes. The count and key
  // rows below add, drop or rename a single entry to trip the completeness and duplicate checks.
  for (const auto key : inspections::kDefaultChecklistKeys) input.checklist.push_back({std::string(key), "unchecked", ""});
  return input;
}

// Builds a damage that passes on its own. The two optional fields stay unset, region and kind hold
// accepted values and the description is not blank. Rows then overwrite one field at a time.
Damage damage(std::string id) { return Damage{std::nullopt, std::nullopt, std::move(id), "Frente", "Amassado", "Amassado leve", ""}; }
// A photo with an accepted region and an empty caption. damage_id and position default to no link
// and 0, and rows pass other values to test links and ordering.
PhotoMeta photo(std::string id, std::optional<std::string> damage_id = std::nullopt, std::int64_t position = 0) {
  return PhotoMeta{std::move(id), "Frente", std::move(damage_id), "", position};
}

// Rebuilds the over-length sentence for a limit of n characters. The NUL rows expect this same
// sentence, so a NUL at any length is reported as a limit failure.
std::string limit(int n) { return "Texto inválido: limite de " + std::to_string(n) + " caracteres."; }

// Joins times copies of text. It is used with two-byte UTF-8 letters, so the byte length is twice
// the character count. repeat("ã", 120) is 240 bytes and still passes the 120 limit, which shows
// the limit counts characters.
std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Table-driven test: every row edits a fresh copy of valid_input. Where a row makes two faults,
// the expected sentence shows which check runs first.
TEST(InspectionValidation, ChecksInOrder) {
  using Change = std::function<void(InspectionInput&)>;
  // name labels a failing row in the output, change applies the edit, and sentence is the expected
  // error text, empty when the record must pass.
  const struct {
    const char* name;
    Change change;
    std::string sentence;
  } rows[] = {
      {"valid", [](InspectionInput&) {}, ""},
      {"braced and urn ids", [](InspectionInput& in) {
         // Both braces with upper-case hex and a urn:uuid prefix are accepted as identifiers.
         in.vehicle_id = "{A0000000-0000-4000-8000-000000000001}";
         in.employee_id = "urn:uuid:e0000000-0000-4000-8000-000000000001";
       }, ""},
      // Identifiers come first: employee, vehicle, id.
      {"employee id", [](InspectionInput& in) { in.employee_id = ""; in.inspected_at = "x"; }, "Identificador inválido."},
      {"vehicle id", [](InspectionInput& in) { in.vehicle_id = "v1"; }, "Identificador inválido."},
      {"inspection id", [](InspectionInput& in) { in.id = "1"; in.inspected_at = "x"; }, "Identificador inválido."},
      // inspected_at
      {"leap day", [](InspectionInput& in) { in.inspected_at = "2024-02-29T23:59"; }, ""},
      {"2000 leap day", [](InspectionInput& in) { in.inspected_at = "2000-02-29T00:00"; }, ""},
      {"last minute", [](InspectionInput& in) { in.inspected_at = "2100-12-31T23:59"; }, ""},
      {"no leap day 2023", [](InspectionInput& in) { in.inspected_at = "2023-02-29T10:00"; }, "Data/hora inválida."},
      {"no leap day 2100", [](InspectionInput& in) { in.inspected_at = "2100-02-29T10:00"; }, "Data/hora inválida."},
      {"month 13", [](InspectionInput& in) { in.inspected_at = "2024-13-01T10:00"; }, "Data/hora inválida."},
      {"month 0", [](InspectionInput& in) { in.inspected_at = "2024-00-01T10:00"; }, "Data/hora inválida."},
      {"day 0", [](InspectionInput& in) { in.inspected_at = "2024-04-00T10:00"; }, "Data/hora inválida."},
      {"april 31", [](InspectionInput& in) { in.inspected_at = "2024-04-31T10:00"; }, "Data/hora inválida."},
      {"year 2101", [](InspectionInput& in) { in.inspected_at = "2101-01-01T00:00"; }, "Data/hora inválida."},
      {"year 1999", [](InspectionInput& in) { in.inspected_at = "1999-12-31T23:59"; }, "Data/hora inválida."},
      {"hour 24", [](InspectionInput& in) { in.inspected_at = "2024-05-01T24:00"; }, "Data/hora inválida."},
      {"minute 60", [](InspectionInput& in) { in.inspected_at = "2024-05-01T10:60"; }, "Data/hora inválida."},
      {"seconds", [](InspectionInput& in) { in.inspected_at = "2024-05-01T10:00:00"; }, "Data/hora inválida."},
      {"space for T", [](InspectionInput& in) { in.inspected_at = "2024-05-01 10:00"; }, "Data/hora inválida."},
      {"zone letter", [](InspectionInput& in) { in.inspected_at = "2024-05-01T10:00Z"; }, "Data/hora inválida."},
      {"non-ASCII", [](InspectionInput& in) { in.inspected_at = "2024-05-01T10:\xC3\xA9"; }, "Data/hora inválida."},
      // Digits only: these would otherwise be stored as sent.
      {"padded day", [](InspectionInput& in) { in.inspected_at = "2024-05- 1T10:00"; }, "Data/hora inválida."},
      {"signed month", [](InspectionInput& in) { in.inspected_at = "2024-+5-01T10:00"; }, "Data/hora inválida."},
      {"minus zero minute", [](InspectionInput& in) { in.inspected_at = "2024-05-01T10:-0"; }, "Data/hora inválida."},
      {"minus one hour", [](InspectionInput& in) { in.inspected_at = "2024-05-01T-1:00"; }, "Data/hora inválida."},
      {"signed year", [](InspectionInput& in) { in.inspected_at = "+024-05-01T10:00"; }, "Data/hora inválida."},
      // Texts, counted in characters, NUL refused at any length.
      {"responsible 120", [](InspectionInput& in) { in.responsible = std::string(120, 'a'); }, ""},
      {"responsible 120 accented", [](InspectionInput& in) { in.responsible = repeat("ã", 120); }, ""},
      {"responsible 121", [](InspectionInput& in) { in.responsible = std::string(121, 'a'); }, limit(120)},
      {"responsible NUL", [](InspectionInput& in) { in.responsible = std::string("a\0b", 3); }, limit(120)},
      {"notes 4001", [](InspectionInput& in) { in.notes = std::string(4001, 'n'); }, limit(4000)},
      {"notes NUL", [](InspectionInput& in) { in.notes = std::string(1, '\0'); }, limit(4000)},
      // Mileage
      {"mileage 0", [](InspectionInput& in) { in.mileage = 0; }, ""},
      {"mileage max", [](InspectionInput& in) { in.mileage = 9'999'999; }, ""},
      {"mileage above", [](InspectionInput& in) { in.mileage = 10'000'000; }, "Quilometragem inválida."},
      {"mileage negative", [](InspectionInput& in) { in.mileage = -1; }, "Quilometragem inválida."},
      // Fuel
      {"fuel not informed", [](InspectionInput& in) { in.fuel = "Não informado"; }, ""},
      {"fuel lower case", [](InspectionInput& in) { in.fuel = "cheio"; }, "Selecione uma opção válida."},
      {"fuel before template", [](InspectionInput& in) { in.fuel = ""; in.checklist_template = inspections::TemplateRef{"nope", 1}; },
       "Selecione uma opção válida."},
      // Template and counts
      {"template general", [](InspectionInput& in) { in.checklist_template = inspections::TemplateRef{"general", 1}; }, ""},
      {"template unknown", [](InspectionInput& in) { in.checklist_template = inspections::TemplateRef{"general", 2}; },
       "Modelo de checklist indisponível."},
      {"bodywork expects 19", [](InspectionInput& in) { in.checklist_template = inspections::TemplateRef{"bodywork", 1}; },
       "Quantidade de itens excedida ou checklist incompleto."},
      {"one key missing", [](InspectionInput& in) { in.checklist.pop_back(); },
       "Quantidade de itens excedida ou checklist incompleto."},
      {"one item more", [](InspectionInput& in) { in.checklist.push_back({"keys", "regular", ""}); },
       "Quantidade de itens excedida ou checklist incompleto."},
      {"50 damages", [](InspectionInput& in) {
         // The suffixes 10 through 59 are two digits each, so all 50 ids are distinct and 36
         // characters long. 50 is the most damages accepted, since 51 fails.
         for (int i = 0; i < 50; ++i) in.damages.push_back(damage("d0000000-0000-4000-8000-0000000001" + std::to_string(10 + i)));
       }, ""},
      {"51 damages, counted before any item", [](InspectionInput& in) {
         // Two more faults ride along: this item edit, and 51 copies of one id, which alone would
         // give the duplicate-damage sentence. The count sentence expected here shows the count is
         // checked before either.
         in.checklist[0].state = "bad";
         for (int i = 0; i < 51; ++i) in.damages.push_back(damage(kId1));
       }, "Quantidade de itens excedida ou checklist incompleto."},
      {"31 photos", [](InspectionInput& in) { for (int i = 0; i < 31; ++i) in.photos.push_back(photo(kPhoto1)); },
       "Quantidade de itens excedida ou checklist incompleto."},
      // Checklist items
      {"any order", [](InspectionInput& in) { std::ranges::reverse(in.checklist); }, ""},
      {"key outside", [](InspectionInput& in) { in.checklist[3].item_key = "oil"; }, "Selecione uma opção válida."},
      {"state", [](InspectionInput& in) { in.checklist[3].state = "Regular"; }, "Selecione uma opção válida."},
      {"item notes", [](InspectionInput& in) { in.checklist[3].notes = std::string(501, 'x'); }, limit(500)},
      {"key twice", [](InspectionInput& in) { in.checklist[3].item_key = "keys"; }, "Item duplicado."},
      // Damages
      {"damage id", [](InspectionInput& in) { in.damages = {damage("d")}; }, "Identificador inválido."},
      {"damage region", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.damages[0].region = "frente"; },
       "Selecione uma opção válida."},
      {"empty panel text", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.damages[0].body_panel_code = ""; },
       "Selecione uma opção válida."},
      {"panel and severity", [](InspectionInput& in) {
         // A panel code together with a severity is accepted, unlike an empty panel text.
         in.damages = {damage(kId1)};
         in.damages[0].body_panel_code = "WheelRearRight";
         in.damages[0].severity = "severe";
       }, ""},
      {"severity", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.damages[0].severity = "Grave"; },
       "Selecione uma opção válida."},
      {"kind", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.damages[0].kind = "Outros"; },
       "Selecione uma opção válida."},
      {"description 1001", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.damages[0].description = std::string(1001, 'x'); },
       limit(1000)},
      {"damage notes", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.damages[0].notes = std::string(1001, 'x'); },
       limit(1000)},
      {"blank description", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.damages[0].description = " \t\u00A0"; },
       "Descreva a avaria e evite IDs duplicados."},
      {"damage twice", [](InspectionInput& in) { in.damages = {damage(kId1), damage(kId1)}; },
       "Descreva a avaria e evite IDs duplicados."},
      {"one id in two forms", [](InspectionInput& in) {
         // The same id with upper-case hex passes as a second damage. Duplicates are therefore
         // found by comparing the text as sent, without folding case.
         in.damages = {damage(kId1), damage("D0000000-0000-4000-8000-000000000001")};
       }, ""},
      // Photos
      {"photo id", [](InspectionInput& in) { in.photos = {photo("p")}; }, "Identificador inválido."},
      {"photo region", [](InspectionInput& in) { in.photos = {photo(kPhoto1)}; in.photos[0].region = "Lateral"; },
       "Selecione uma opção válida."},
      {"caption 301", [](InspectionInput& in) { in.photos = {photo(kPhoto1)}; in.photos[0].caption = repeat("é", 301); },
       limit(300)},
      {"photo twice", [](InspectionInput& in) { in.photos = {photo(kPhoto1), photo(kPhoto1, std::nullopt, 1)}; },
       "Fotografia inválida."},
      {"negative position", [](InspectionInput& in) { in.photos = {photo(kPhoto1, std::nullopt, -1)}; },
       "Fotografia inválida."},
      {"linked to a damage of the record", [](InspectionInput& in) {
         // A photo may name a damage of the same record. Only a link to an id absent from the
         // record, or an empty link, is refused.
         in.damages = {damage(kId1)};
         in.photos = {photo(kPhoto1, kId1)};
       }, ""},
      {"linked to another damage", [](InspectionInput& in) { in.damages = {damage(kId1)}; in.photos = {photo(kPhoto1, kId2)}; },
       "A fotografia referencia uma avaria ausente."},
      {"empty damage link", [](InspectionInput& in) { in.photos = {photo(kPhoto1, "")}; },
       "A fotografia referencia uma avaria ausente."},
  };
  // Each row gets its own valid_input, so no edit carries over into the next row.
  for (const auto& row : rows) {
    InspectionInput input = valid_input();
    row.change(input);
    // The result is either success or an error holding a single sentence.
    const auto result = inspections::validate_inspection_input(input);
    // A passing record maps to the empty string, so one comparison covers both outcomes. The row
    // name is printed when it fails.
    EXPECT_EQ(result ? std::string() : result.error(), row.sentence) << row.name;
  }
}

}  // namespace
}  // namespace velno::test
