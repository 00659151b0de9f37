// Checklist template record: lenient about undeclared keys, strict about everything else.
#include "personalization/checklist_template.hpp"

#include <gtest/gtest.h>

namespace velno::personalization {
namespace {

// Checks parse_checklist_template and serialize_checklist_template. A template parses from an
// object in any key order or from a four-element positional array. Undeclared keys are skipped
// even when repeated or nested, and every other deviation is refused with a message whose prefix
// is checked. template_error turns a parse into "ok" or the error text so the refusal table can
// compare prefixes.
std::string template_error(std::string_view text) {
  auto parsed = parse_checklist_template(text);
  return parsed ? "ok" : parsed.error();
}

TEST(ChecklistTemplateRecord, ReadsAnyKeyOrderAndSkipsUndeclaredKeys) {
  const ChecklistTemplate expected{"general", "Recebimento geral", 1, {{"keys", "Chaves recebidas", "Recebimento"}}};
  const auto declared = parse_checklist_template(
      R"({"code":"general","name":"Recebimento geral","version":1,"items":[{"key":"keys","label":"Chaves recebidas","category":"Recebimento"}]})");
  const auto reversed = parse_checklist_template(
      R"({"items":[{"category":"Recebimento","label":"Chaves recebidas","key":"keys","x":[1]}],"version":1,"name":"Recebimento geral","code":"general"})");
  // The undeclared description key appears twice and is accepted, although a repeated declared key
  // is refused below. The item is given as a three-element array.
  const auto extra = parse_checklist_template(
      R"({"description":{"deep":[1,{"a":null}]},"description":2,"code":"general","name":"Recebimento geral","version":1,"items":[["keys","Chaves recebidas","Recebimento"]]})");
  for (const auto* parsed : {&declared, &reversed, &extra}) {
    ASSERT_TRUE(*parsed) << parsed->error();
    EXPECT_EQ(**parsed, expected);
  }
  // Serialization writes the object form with keys in code, name, version, items order, and an
  // empty item list as [].
  EXPECT_EQ(serialize_checklist_template(expected),
            R"({"code":"general","name":"Recebimento geral","version":1,"items":[{"key":"keys","label":"Chaves recebidas","category":"Recebimento"}]})");
  EXPECT_EQ(serialize_checklist_template({"x", "X", 2, {}}), R"({"code":"x","name":"X","version":2,"items":[]})");
}

TEST(ChecklistTemplateRecord, Refusals) {
  struct Case {
    const char* text;
    const char* prefix;
  } cases[] = {
      {R"({"code":"g","name":"G","version":1})", "missing field `items` at line 1 column "},
      {R"({"code":"g","name":"G","version":1,"items":[{"key":"k","label":"L"}]})", "missing field `category` at line 1 column "},
      {R"({"code":"g","name":"G","version":1.0,"items":[]})", "invalid type: floating point `1.0`, expected i64 at line 1 column "},
      {R"({"code":"g","name":"G","version":-0,"items":[]})", "invalid type: floating point `-0.0`, expected i64 at line 1 column "},
      {R"({"code":"g","name":"G","version":18446744073709551615,"items":[]})", "invalid value: integer `18446744073709551615`, expected i64 at line 1 column "},
      {R"({"code":"g","code":"h","name":"G","version":1,"items":[]})", "duplicate field `code` at line 1 column "},
      {R"(["g","G",1])", "invalid length 3, expected struct ChecklistTemplate with 4 elements at line 1 column "},
      {R"(["g","G",1,[],5])", "trailing characters at line 1 column "},
      {R"(["g","G",1,[["k","L"]]])", "invalid length 2, expected struct TemplateItem with 3 elements at line 1 column "},
      {R"(["g","G",1,[]] x)", "trailing characters at line 1 column "},
      {R"("g")", "invalid type: string \"g\", expected struct ChecklistTemplate at line 1 column "},
  };
  for (const auto& c : cases) EXPECT_TRUE(template_error(c.text).starts_with(c.prefix)) << c.text << " -> " << template_error(c.text);
}

// A reference serializes as code and version only.
TEST(ChecklistTemplateRecord, ReferenceValue) {
  EXPECT_EQ(template_ref_to_value({"general", 1}).dump(), R"({"code":"general","version":1})");
}

}  // namespace
}  // namespace velno::personalization
