// Personalization records: defaults, the written form, and both readers' messages.
#include "personalization/record_io.hpp"

#include "json/json_document.hpp"

#include <gtest/gtest.h>

namespace velno::personalization {
namespace {

constexpr auto kDefaultSettingsText =
    R"({"profile":null,"services":[],"favorite_ids":[],"home":"overview","shortcuts":["inspections","estimates","customers","vehicles"],"highlights":[],"checklist":"general","map_first":false})";

std::string settings_error(std::string_view text) {
  auto settings = parse_settings(text);
  return settings ? "ok" : settings.error();
}

// The request form, read by the shared record reader from the parsed `input` value.
std::expected<PersonalizationInput, std::string> read_input(const char* json) {
  auto document = json::parse_json(json);
  if (!document) return std::unexpected(document.error());
  return PersonalizationInput::spec().read(document->root());
}

std::string input_error(const char* json) {
  auto input = read_input(json);
  return input ? "ok" : input.error();
}

const char* kWorkshopJson = R"({"name":"Oficina","phone":"","email":"","address":""})";

TEST(PersonalizationRecords, DefaultSettingsRoundTripToTheExactText) {
  // Writing the defaults must give exactly the fixed text, byte for byte, including key order and
  // the absence of spaces.
  EXPECT_EQ(serialize_settings(default_settings()), kDefaultSettingsText);
  // An empty object leaves every field to its default, so the result equals default_settings().
  const auto from_empty = parse_settings("{}");
  ASSERT_TRUE(from_empty);
  EXPECT_EQ(*from_empty, default_settings());
  // Writing what was read from "{}" gives the same text again, so reading and writing the defaults
  // is a stable cycle.
  EXPECT_EQ(serialize_settings(*from_empty), kDefaultSettingsText);
  const auto from_written = parse_settings(kDefaultSettingsText);
  ASSERT_TRUE(from_written);
  EXPECT_EQ(*from_written, default_settings());
  // Blanks around tokens read the same; an empty array reads as the defaults.
  EXPECT_TRUE(parse_settings(" \n{ \"home\" : \"overview\" }\r\n\t"));
  EXPECT_EQ(*parse_settings("[]"), default_settings());
}

TEST(PersonalizationRecords, StoredSettingsMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"home":null})", "invalid type: null, expected a string at line 1 column 9"},
      {R"({"Home":"overview"})", "unknown field `Home`, expected one of `profile`, `services`, `favorite_ids`, `home`, `shortcuts`, `highlights`, `checklist`, `map_first` at line 1 column 7"},
      {R"({"home":"overview","home":"agenda"})", "duplicate field `home` at line 1 column 25"},
      {R"({"home":"overview"} x)", "trailing characters at line 1 column 21"},
      {R"({"home":"overview"}{})", "trailing characters at line 1 column 20"},
      {"{\n\"map_first\":1}", "invalid type: integer `1`, expected a boolean at line 2 column 13"},
      {R"({"services":[{"id":"a","category":"x","description":"d"}]})", "missing field `category_label` at line 1 column 56"},
      {R"({"services":[{"zz":1,"category":"x","description":"d"}]})", "unknown field `zz`, expected one of `id`, `category`, `description`, `category_label` at line 1 column 18"},
      {R"([null,[],[],"overview",[],[],"general",false,1])", "trailing characters at line 1 column 46"},
      {R"({"profile":7})", "invalid type: integer `7`, expected a string at line 1 column 12"},
      {R"({"shortcuts":"x"})", "invalid type: string \"x\", expected a sequence at line 1 column 14"},
      {R"({"home":"overview")", "EOF while parsing an object at line 1 column 18"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"7", "invalid type: integer `7`, expected struct Settings at line 1 column 1"},
      // Control characters are shown as the command input's messages show them.
      {R"({"map_first":"a\u0000\u0001\n"})",
       "invalid type: string \"a\\0\\u{1}\\n\", expected a boolean at line 1 column 14"},
      {R"({"map_first":2.5e3})", "invalid type: floating point `2500.0`, expected a boolean at line 1 column 14"},
      {R"({"services":[["a"]]})", "invalid length 1, expected struct Service with 4 elements at line 1 column 18"},
  };
  // The input text is streamed into the failure output so a failing case can be identified in the
  // loop.
  for (const auto& c : cases) EXPECT_EQ(settings_error(c.text), c.message) << c.text;
  // A null profile is accepted because the field is optional, while a non-string such as 7 is
  // refused.
  EXPECT_EQ(settings_error(R"({"profile":null})"), "ok");
  // Any string is accepted as a profile; this reader does not check it against a list.
  EXPECT_EQ(*parse_settings(R"({"profile":"anything"})")->profile, "anything");
}

TEST(PersonalizationRecords, NestingIsBounded) {
  // Four hundred nested arrays inside `services` must end in an error and not in unbounded
  // descent; the test searches for the phrase rather than comparing the whole message, so the
  // position the message reports is left free.
  const std::string deep = R"({"services":)" + std::string(400, '[') + std::string(400, ']') + "}";
  EXPECT_NE(settings_error(deep).find("recursion limit exceeded"), std::string::npos);
}

TEST(PersonalizationRecords, StoredDraftRefusesDuplicatesAndNeedsItsFields) {
  const std::string good = std::string(R"({"workshop":)") + kWorkshopJson + R"(,"specialties":["ac"],"settings":{}})";
  // The draft has all three top-level keys, and its settings object is empty, so every settings
  // field takes its default.
  const auto draft = parse_personalization_draft(good);
  ASSERT_TRUE(draft) << draft.error();
  // `logo` was left out of the workshop and reads as an empty optional.
  EXPECT_FALSE(draft->workshop.logo);
  EXPECT_EQ(draft->specialties, std::vector<std::string>{"ac"});
  // Written anew the draft is the canonical text with every key.
  EXPECT_EQ(serialize_personalization_draft(*draft),
            std::string(R"({"workshop":{"name":"Oficina","phone":"","email":"","address":"","logo":null},"specialties":["ac"],"settings":)") +
                kDefaultSettingsText + "}");

  // Repeating `specialties` in a stored draft is refused, unlike a request, where a repeated key
  // keeps its last value.
  const std::string twice = std::string(R"({"workshop":)") + kWorkshopJson + R"(,"specialties":[],"specialties":[],"settings":{}})";
  const auto repeated = parse_personalization_draft(twice);
  ASSERT_FALSE(repeated);
  EXPECT_TRUE(repeated.error().starts_with("duplicate field `specialties` at line 1 column ")) << repeated.error();

  // A workshop given by position needs all five elements; two are refused with a length message.
  const auto short_workshop = parse_personalization_draft(R"({"workshop":["a","b"],"specialties":[],"settings":{}})");
  ASSERT_FALSE(short_workshop);
  EXPECT_TRUE(short_workshop.error().starts_with("invalid length 2, expected struct Workshop with 5 elements at line 1")) << short_workshop.error();

  // `logo` may be absent, so `address` is the only missing field the reader reports here.
  const auto missing = parse_personalization_draft(R"({"workshop":{"name":"a","phone":"","email":""},"specialties":[],"settings":{}})");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("missing field `address` at line 1")) << missing.error();
}

// These messages carry no line or column, because the request reader works on an already parsed
// value and not on text. For `expected_version`, `1.0` and `-0` read as floating point.
// 9223372036854775808 is one past the largest i64 and is reported as an out-of-range integer.
// 18446744073709551616 is 2^64, too large even for an unsigned 64-bit integer, so it is reported
// as a float. A positional settings array with a ninth element is refused with a length message
// here, but as trailing characters by parse_settings.
TEST(PersonalizationRecords, CommandInputMessages) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"expected_version":1,"action":"draft"})", "missing field `step`"},
      {R"({"expected_version":1.0,"action":"draft","step":0})", "invalid type: floating point `1.0`, expected i64"},
      {R"({"expected_version":9223372036854775808,"action":"draft","step":0})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"expected_version":18446744073709551616,"action":"draft","step":0})", "invalid type: floating point `1.8446744073709552e19`, expected i64"},
      {R"({"expected_version":-0,"action":"draft","step":0})", "invalid type: floating point `-0.0`, expected i64"},
      {R"(null)", "invalid type: null, expected struct PersonalizationInput"},
      {R"("x")", "invalid type: string \"x\", expected struct PersonalizationInput"},
      {R"([1,"draft",0])", "invalid length 3, expected struct PersonalizationInput with 4 elements"},
      {R"([1,"draft",0,null,5])", "invalid length 5, expected fewer elements in array"},
      // Keys are examined in ascending byte order: `action` before the undeclared `zz`.
      {R"({"zz":1,"action":5,"expected_version":1,"step":0})", "invalid type: integer `5`, expected a string"},
      {R"({"aa":1,"action":5,"expected_version":1,"step":0})", "unknown field `aa`, expected one of `expected_version`, `action`, `step`, `draft`"},
      {R"({"expected_version":1,"action":"draft","step":0,"draft":{"workshop":{"name":"a","phone":"","email":"","address":"","extra":1},"specialties":[],"settings":{}}})",
       "unknown field `extra`, expected one of `name`, `phone`, `email`, `address`, `logo`"},
      {R"({"expected_version":1,"action":"draft","step":0,"draft":{"workshop":{"name":"a","phone":"","email":"","address":""},"specialties":[],"settings":[null,[],[],"overview",[],[],"general",false,1]}})",
       "invalid length 9, expected fewer elements in array"},
      {R"({"expected_version":1,"action":"draft","step":0,"draft":{"workshop":{"name":"a","phone":"","email":"","address":""},"specialties":[],"settings":{"services":[{"id":"x","category":"labor","description":"d"}]}}})",
       "missing field `category_label`"},
  };
  for (const auto& c : cases) EXPECT_EQ(input_error(c.json), c.message) << c.json;

  // A negative version, an explicit null draft and a four-element positional request with a null
  // draft are all accepted.
  for (const char* ok : {R"({"expected_version":-5,"action":"draft","step":0})",
                         R"({"expected_version":1,"action":"draft","step":0,"draft":null})", R"([1,"defer",0,null])"}) {
    auto input = read_input(ok);
    ASSERT_TRUE(input) << ok << ": " << input.error();
    // In each accepted form the draft reads as absent.
    EXPECT_FALSE(input->draft);
  }
  // A repeated key in a request holds its last value.
  auto repeated = read_input(
      R"({"expected_version":1,"action":"x","action":"defer","step":2})");
  ASSERT_TRUE(repeated);
  // The first value, "x", is overwritten by the second occurrence of `action`.
  EXPECT_EQ(repeated->action, "defer");
  // Settings given by position keep the defaults for the rest.
  auto positional = read_input(
      R"({"expected_version":1,"action":"draft","step":1,"draft":{"workshop":["Oficina","","","",null],"specialties":[],"settings":["mechanical"]}})");
  ASSERT_TRUE(positional) << positional.error();
  // The one positional settings element fills the first declared field, `profile`; every other
  // field stays at its default.
  Settings expected = default_settings();
  expected.profile = "mechanical";
  EXPECT_EQ(positional->draft->settings, expected);
}

TEST(PersonalizationRecords, StateIsWrittenInDeclarationOrder) {
  // The aggregate's order matches the expected key order: installation_kind, status, step,
  // settings, draft, specialties, version, completed_at.
  PersonalizationState state{"new", "not_started", 0, default_settings(), std::nullopt, {"ac"}, 1, std::nullopt};
  // Empty optionals are written as null, and keys come out in declaration order rather than
  // sorted.
  EXPECT_EQ(compact_json(personalization_state_to_json(state)),
            std::string(R"({"installation_kind":"new","status":"not_started","step":0,"settings":)") + kDefaultSettingsText +
                R"(,"draft":null,"specialties":["ac"],"version":1,"completed_at":null})");
}

TEST(PersonalizationRecords, TextEscapesAndUnicodeSurvive) {
  Settings settings;
  // The description mixes a quote, a newline, a backslash, a 0x01 control byte and non-ASCII
  // letters, so the test covers every escaping path at once.
  settings.services.push_back({"s-1", "custom", "Troca \"rápida\"\n\\ \x01", "Minha"});
  const auto text = serialize_settings(settings);
  EXPECT_NE(text.find(R"(Troca \"rápida\"\n\\ \u0001)"), std::string::npos) << text;
  const auto back = parse_settings(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, settings);
  EXPECT_EQ(parse_settings(R"({"home":"\u00e9\ud83d\ude00"})")->home, "é😀");
  // A raw control byte inside a string is refused; it has to be escaped.
  EXPECT_EQ(settings_error("{\"home\":\"a\x01\"}"), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11");
  // The byte after the lead byte cannot continue a UTF-8 sequence, so the string is refused at the
  // second byte.
  EXPECT_EQ(settings_error("{\"home\":\"\xC3\x28\"}"), "invalid unicode code point at line 1 column 12");
}

TEST(PersonalizationRecords, ServiceCatalogIsASequence) {
  // The catalog must be an array; an object is refused at its first character.
  EXPECT_EQ(parse_service_catalog("{}").error(), "invalid type: map, expected a sequence at line 1 column 1");
  // A single service that gives all four fields is accepted.
  const auto services = parse_service_catalog(R"([{"id":"a","category":"labor","description":"d","category_label":""}])");
  ASSERT_TRUE(services);
  EXPECT_EQ(services->size(), 1u);
}

}  // namespace
}  // namespace velno::personalization
