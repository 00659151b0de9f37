// Canonical command texts: golden texts per envelope kind, string and number spelling,
// key order, nesting bound and the per-area size caps.
#include "db/envelope.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "json/canonical_json.hpp"

namespace velno::db {
namespace {

using ::velno::json::append_canonical_json;
using ::velno::json::kMaxJsonDepth;
using nlohmann::json;

// Starts from an empty string, so the result holds only this value's text, and a refusal counts as
// a test failure.
std::string canonical(const json& value) {
  std::string out;
  EXPECT_TRUE(append_canonical_json(out, value));
  return out;
}

// Parsing first lets the cases be written as JSON text, so different spellings can be compared by
// their canonical output.
std::string canonical_of_text(const std::string& text) { return canonical(json::parse(text)); }

// The refusal sentence of a serialisation, or "" when it succeeded.
std::string refusal(const std::expected<std::string, std::string>& result) {
  // Lets refusals be compared with EXPECT_EQ against a sentence, because a success gives "".
  return result.has_value() ? std::string() : result.error();
}

// Fixed ids and action, with no target and no version; tests change only the payload or the fields
// they need.
CommandEnvelope sample_envelope(json payload) {
  return {.request_id = "7d0c3f9e-1b2a-4c5d-8e6f-0a1b2c3d4e5f",
          .employee_id = "0f1e2d3c-4b5a-4968-8776-655443322110",
          .action = "payment",
          .entity_id = std::nullopt,
          .expected_version = std::nullopt,
          .payload = std::move(payload)};
}

// The envelope's members keep a fixed order and are not sorted. Absent optional fields are written
// as null, while the payload's keys are sorted and all whitespace is dropped.
TEST(CanonicalEnvelope, EnvelopeWithAbsentTargetWritesNulls) {
  const auto text = serialize_change_envelope(
      sample_envelope(json::parse(R"({ "notes" : "Pago", "amount_cents": 1500, "account_id":"a" })")));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"({"request_id":"7d0c3f9e-1b2a-4c5d-8e6f-0a1b2c3d4e5f",)"
            R"("employee_id":"0f1e2d3c-4b5a-4968-8776-655443322110","action":"payment",)"
            R"("entity_id":null,"expected_version":null,)"
            R"("payload":{"account_id":"a","amount_cents":1500,"notes":"Pago"}})");
}

// The entity id keeps its upper case, the negative version is written as is, and array order is
// kept while only object keys inside it are sorted.
TEST(CanonicalEnvelope, EnvelopeWithTargetAndVersion) {
  auto envelope = sample_envelope(json::parse(R"([1, {"b":null,"a":true}, "x"])"));
  envelope.entity_id = "ABCDEF00-1B2A-4C5D-8E6F-0A1B2C3D4E5F";
  envelope.expected_version = -3;
  const auto text = serialize_change_envelope(envelope);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"({"request_id":"7d0c3f9e-1b2a-4c5d-8e6f-0a1b2c3d4e5f",)"
            R"("employee_id":"0f1e2d3c-4b5a-4968-8776-655443322110","action":"payment",)"
            R"("entity_id":"ABCDEF00-1B2A-4C5D-8E6F-0A1B2C3D4E5F","expected_version":-3,)"
            R"("payload":[1,{"a":true,"b":null},"x"]})");
}

TEST(CanonicalEnvelope, SameOperationSentTwiceGivesTheSameBytes) {
  const auto first = serialize_change_envelope(sample_envelope(
      json::parse(R"({"title":"Revisão","items":[{"qty":1.50,"sku":"A"}],"meta":{"z":1,"a":2}})")));
  const auto second = serialize_change_envelope(sample_envelope(json::parse(
      "{\n  \"meta\" : { \"a\" : 2 , \"z\" : 1 },\n\t\"items\" : [ { \"sku\" : \"A\", \"qty\" : 1.5 } ],"
      " \"title\" : \"Revis\\u00e3o\" }")));
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
  // The payload shows the canonical form: sorted keys, 1.5, and "ã" written as raw UTF-8 rather
  // than escaped.
  EXPECT_NE(first->find(R"("payload":{"items":[{"qty":1.5,"sku":"A"}],"meta":{"a":2,"z":1},"title":"Revisão"})"),
            std::string::npos)
      << *first;
}

// Unlike the absent fields of a change envelope, an absent source is left out entirely, and a
// present one becomes the first member.
TEST(CanonicalEnvelope, OrderChangeLeavesOutAnAbsentSource) {
  OrderChange change{.source = std::nullopt,
                     .id = "11111111-2222-4333-8444-555555555555",
                     .expected_version = 7,
                     .request_id = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",
                     .employee_id = "99999999-8888-4777-8666-555555555555",
                     .action = "note",
                     .payload = json::parse(R"({"notes":"linha 1\nlinha \"2\""})")};
  // The newline and the quotes in the notes are written back as \n and \".
  auto text = serialize_order_change(change);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"({"id":"11111111-2222-4333-8444-555555555555","expected_version":7,)"
            R"("request_id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",)"
            R"("employee_id":"99999999-8888-4777-8666-555555555555","action":"note",)"
            R"("payload":{"notes":"linha 1\nlinha \"2\""}})");

  change.source = "production";
  text = serialize_order_change(change);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with(R"({"source":"production","id":"11111111-)")) << *text;
}

// Both nullopt fields appear as null, the empty due_date stays "", and the "/" in the notes is not
// escaped.
TEST(CanonicalEnvelope, CreateOrderWritesAllEightMembers) {
  CreateOrder order{.request_id = "r",
                    .source_revision_id = std::nullopt,
                    .customer_id = "c",
                    .vehicle_id = "v",
                    .employee_id = "e",
                    .inspection_id = std::nullopt,
                    .due_date = "",
                    .notes = "Troca de óleo / filtro"};
  const auto text = serialize_create_order(order);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"({"request_id":"r","source_revision_id":null,"customer_id":"c","vehicle_id":"v",)"
            R"("employee_id":"e","inspection_id":null,"due_date":"","notes":"Troca de óleo / filtro"})");
}

TEST(CanonicalJson, StringEscapes) {
  struct Case {
    const char* input;  // JSON text of one string
    const char* expected;
  };
  const Case cases[] = {
      {R"("a\"b\\c")", R"("a\"b\\c")"},
      {R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
      {R"("\u0000\u0001\u001F\u000b")", R"("\u0000\u0001\u001f\u000b")"},
      {R"("\u007f")", "\"\x7f\""},
      {R"("\/ and /")", R"("/ and /")"},
      {R"("\u2028\u2029")", "\"\xe2\x80\xa8\xe2\x80\xa9\""},
      {R"("ação \u00e9 \ud83d\ude97")", "\"ação é \xf0\x9f\x9a\x97\""},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_of_text(c.input), c.expected) << c.input;
}

// Integers stay integers and doubles always show a point or an exponent. For example, "1e2" gives
// "100.0", and the exponent has no "+" or leading zeros.
TEST(CanonicalJson, NumbersAsDecoded) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      // Integers stay integers; the reader holds "-0" as the integer 0.
      {"0", "0"},
      {"-0", "0"},
      {"-17", "-17"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      // Beyond 64 bits the reader holds a double.
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      // Floating point: shortest digits, plain from 1e-5 up to below 1e16, exponent outside.
      {"-0.0", "-0.0"},
      {"0.0", "0.0"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"1.50", "1.5"},
      {"0.25", "0.25"},
      {"1000.0", "1000.0"},
      {"123.456e5", "12345600.0"},
      {"0.1", "0.1"},
      {"1e15", "1000000000000000.0"},
      {"9999999999999998.0", "9999999999999998.0"},
      {"1e16", "1e16"},
      {"1.5e300", "1.5e300"},
      {"0.00001", "0.00001"},
      {"0.000012345", "0.000012345"},
      {"0.000001", "1e-6"},
      {"2.5e-7", "2.5e-7"},
      {"-1.5e-10", "-1.5e-10"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},
      {"5e-324", "5e-324"},
  };
  // Each output must also parse back equal to the input's own parse, so "1.50" giving "1.5"
  // changes the text but not the value.
  for (const auto& c : cases) {
    const auto text = canonical_of_text(c.input);
    EXPECT_EQ(text, c.expected) << c.input;
    EXPECT_EQ(json::parse(text), json::parse(c.input)) << c.input << " does not read back";
  }
}

// Infinity and NaN have no JSON spelling and are written as null; append_canonical_json still
// reports success for them.
TEST(CanonicalJson, NonFiniteDoublesAreNull) {
  EXPECT_EQ(canonical(json(std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(canonical(json(std::numeric_limits<double>::quiet_NaN())), "null");
}

// Keys are ordered by bytes: "" first, "Z" (0x5A) before "a" (0x61), and "é" last because its
// first byte is 0xC3. Objects nested inside arrays are sorted too.
TEST(CanonicalJson, KeysInByteOrderAtEveryDepth) {
  EXPECT_EQ(canonical_of_text(R"({"é":1,"z":2,"Z":3,"a":{"b":[{"y":0,"x":0}],"a":2},"":null})"),
            R"({"":null,"Z":3,"a":{"a":2,"b":[{"x":0,"y":0}]},"z":2,"é":1})");
  // Empty arrays, objects and strings are kept as they are.
  EXPECT_EQ(canonical_of_text(R"([[],{},[{}],""])"), R"([[],{},[{}],""])");
}

// Exactly kMaxJsonDepth levels are accepted and written back unchanged, while one more level is
// refused.
TEST(CanonicalJson, NestingBoundRefusesWithoutCrashing) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  EXPECT_EQ(canonical_of_text(nested(kMaxJsonDepth)), nested(kMaxJsonDepth));

  const auto too_deep = serialize_change_envelope(sample_envelope(json::parse(nested(kMaxJsonDepth + 1))));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), "Comando inválido.");

  // Far deeper than any stack would survive when written recursively.
  const auto very_deep = serialize_change_envelope(sample_envelope(json::parse(nested(200000))));
  // 200000 levels must give the same refusal sentence, so the depth check stops the writing before
  // it goes that deep.
  ASSERT_FALSE(very_deep.has_value());
  EXPECT_EQ(very_deep.error(), "Comando inválido.");
}

// The cases are a lone 0xFF, a truncated two-byte start, an overlong "/", an encoded surrogate and
// a value above U+10FFFF; each is refused whether it appears as a string value or as a key.
TEST(CanonicalJson, TextThatIsNotUtf8IsRefused) {
  for (const std::string bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    auto envelope = sample_envelope(json::object({{"notes", bad}}));
    EXPECT_EQ(refusal(serialize_change_envelope(envelope)), "Comando inválido.");
    envelope = sample_envelope(json::object({{bad, 1}}));
    EXPECT_EQ(refusal(serialize_change_envelope(envelope)), "Comando inválido.");
  }
  // The other fields keep their defaults, and the invalid id alone is enough for a refusal.
  OrderChange change;
  change.id = "\xff";
  EXPECT_EQ(refusal(serialize_order_change(change)), "Comando inválido.");
}

// Each area has its own cap and sentence; a text exactly at the cap passes and one byte more is
// refused.
TEST(CommandSizeCap, AcceptsTheLimitAndRefusesOneByteMore) {
  struct Case {
    ChangeArea area;
    std::size_t cap;
    const char* sentence;
  };
  const Case cases[] = {
      {ChangeArea::service_orders, 30000, "Operação excede o tamanho permitido."},
      {ChangeArea::agenda, 20000, "Comando da agenda excede o limite."},
      {ChangeArea::finance, 30000, "Operação financeira muito grande."},
      {ChangeArea::inventory, 60000, "Operação muito grande."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_size_cap(c.area), c.cap);
    // A real envelope padded to the exact size: its payload text grows byte by byte.
    const auto base = serialize_change_envelope(sample_envelope(json("")));
    ASSERT_TRUE(base.has_value());
    // Each "x" needs no escaping and adds exactly one byte. For example, a base of B bytes padded
    // with 30000 - B x's gives 30000 bytes for service_orders.
    const auto at_cap = serialize_change_envelope(sample_envelope(json(std::string(c.cap - base->size(), 'x'))));
    ASSERT_EQ(at_cap->size(), c.cap);
    EXPECT_TRUE(check_command_size(c.area, *at_cap).has_value());
    // Appending one space makes the text cap + 1 bytes long.
    const auto above = *at_cap + " ";
    ASSERT_FALSE(check_command_size(c.area, above).has_value());
    EXPECT_EQ(check_command_size(c.area, above).error(), c.sentence);
  }
}

}  // namespace
}  // namespace velno::db
