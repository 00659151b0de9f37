// Decoding of the finance payload records: every shape fault answers the one finance sentence;
// what decodes keeps its values (defaults, nones, array forms).
#include "finance/records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "json/json_document.hpp"
#include "json/record_reader.hpp"

namespace velno::finance {
namespace {

// The payload as the bridge hands it over: read by the request reader, then held as a value.
nlohmann::json payload(std::string_view text) {
  // parse_json is the request reader's parse step. When it succeeds, the root is converted to an
  // nlohmann value. When it fails, the test is marked failed and a null JSON value is returned
  // instead, so decoding still runs on null and the case reports that outcome rather than
  // stopping.
  auto document = json::parse_json(text);
  // EXPECT rather than ASSERT keeps going after a parse failure, and the offending text is printed
  // to help find the bad case.
  EXPECT_TRUE(document) << text;
  // On a failed parse, document->root() would be read from an empty result, so the null fallback
  // is required.
  return document ? json::to_nlohmann(document->root()) : nlohmann::json();
}

// This reduces any record's decode to one string signature. Success gives "ok" and failure gives
// the decoder's error text, so every record type fits the same decoder table and compares against
// one expected string.
template <class R>
std::string outcome(std::string_view text) {
  // The decode result tests true on success and carries error() otherwise. The decoded value
  // itself is discarded here and checked only by the second test.
  const auto decoded = decode_payload<R>(payload(text));
  // A success answers the literal "ok" and never the record's contents, so two different
  // successful decodes look the same to the shape test.
  return decoded ? "ok" : decoded.error();
}

// Cases name their record by string and are looked up here. Because the lookup uses at(), a
// misspelled record name throws std::out_of_range and fails the test instead of silently skipping
// the case.
const std::map<std::string, std::function<std::string(std::string_view)>> kDecoders = {
    {"Account", outcome<Account>},
    {"Archive", outcome<Archive>},
    {"Adjustment", outcome<Adjustment>},
    {"Title", outcome<Title>},
    {"TitleEdit", outcome<TitleEdit>},
    {"Note", outcome<Note>},
    {"Payment", outcome<Payment>},
    {"PaymentReverse", outcome<PaymentReverse>},
    {"Transfer", outcome<Transfer>},
    {"TransferReverse", outcome<TransferReverse>},
    {"Charge", outcome<Charge>},
};

// These are the members of a valid Title without braces, so cases can wrap them or append members.
// Category, party_id and source_id are deliberately absent, which the values test relies on for
// the "Geral" default and nullopt. "125" occurs only once, which title_with depends on.
constexpr auto kTitle =
    R"("direction":"receivable","description":"d","amount_cents":125,"due_date":"2026-01-01","party_kind":"other","party_name":"p","source_kind":"manual","notes":"")";
// These are the five required Payment members. payment_method, occurred_at and payment_reference
// are left out, so cases can append them to test null, absent and wrongly typed values.
constexpr auto kPayment = R"("account_id":"a","account_expected_version":1,"amount_cents":1500,"entry_date":"d","notes":"")";

// Each case feeds its payload to its record's decoder and compares the result with "ok" or the
// single finance sentence. Every field fault must produce exactly that text, whichever field is
// wrong and whichever form (object or array) is used.
TEST(FinanceRecords, EveryShapeFaultIsTheOneFinanceSentence) {
  constexpr auto ok = "ok";
  // The decoder's error wording is compared verbatim, so changing the sentence in the decoder
  // means changing it here too.
  constexpr auto bad = "Campos financeiros inválidos.";
  // This wraps a member list in braces to form a JSON object.
  const auto object = [](std::string_view members) { return "{" + std::string(members) + "}"; };
  const auto title_with = [&](std::string_view amount) {
    // This replaces the three characters of the first "125" in a copy of kTitle. For example,
    // "9223372036854775808" is 2^63, one past the signed 64-bit maximum, and must be refused.
    // "-9223372036854775808" is exactly the minimum and must decode.
    return object(std::string(kTitle).replace(std::string(kTitle).find("125"), 3, amount));
  };
  // Each case has the record name (a kDecoders key), the JSON payload text and the expected
  // outcome string.
  const struct {
    const char* record;
    // This is a std::string rather than const char*, because object() and title_with() build new
    // strings that must outlive the table.
    std::string payload;
    // This points at either ok or bad, never at another message.
    const char* expected;
  } cases[] = {
      // Integers: whole JSON numbers within 64 signed bits, of any sign.
      {"Title", title_with("125"), ok},
      {"Title", title_with("125.0"), bad},
      {"Title", title_with("1.25e2"), bad},
      {"Title", title_with("\"125\""), bad},
      {"Title", title_with("9223372036854775807"), ok},
      {"Title", title_with("9223372036854775808"), bad},
      {"Title", title_with("-9223372036854775808"), ok},
      {"Title", title_with("0"), ok},
      // Defaults and nones: category may be left out but not null; party_id and source_id null
      // or absent alike.
      {"Title", object(std::string(kTitle) + R"(,"category":null)"), bad},
      {"Title", object(std::string(kTitle) + R"(,"party_id":null,"source_id":null)"), ok},
      {"Title", object(std::string(kTitle) + R"(,"Category":"Geral")"), bad},
      {"Title", R"(["Geral","receivable","d",125,"2026-01-01","other",null,"p","manual",null,""])", ok},
      {"Title", R"([null,"receivable","d",125,"2026-01-01","other",null,"p","manual",null,""])", bad},
      {"Title", R"(["receivable","d",125,"2026-01-01","other",null,"p","manual",null,""])", bad},
      {"Title", R"(["Geral","receivable","d",125,"2026-01-01","other",null,"p","manual",null,"",""])", bad},
      {"TitleEdit", R"({"description":"d","amount_cents":1,"due_date":"x","notes":"","reason":"r"})", ok},
      {"TitleEdit", R"(["Geral","d",1,"x","","r"])", ok},
      {"TitleEdit", R"(["Geral","d",1,"x",""])", bad},
      {"TitleEdit", R"(["Geral","d",1,"x","","r",1])", bad},
      // Booleans are true and false only.
      {"Account", R"({"name":"Caixa","kind":"cash","allow_negative":false,"opening_cents":0,"entry_date":"","notes":""})", ok},
      {"Account", R"({"name":"Caixa","kind":"cash","allow_negative":1,"opening_cents":0,"entry_date":"","notes":""})", bad},
      {"Account", R"({"name":"Caixa","kind":"cash","allow_negative":"true","opening_cents":0,"entry_date":"","notes":""})", bad},
      {"Account", R"(["Caixa","cash",true,-5,"","x"])", ok},
      {"Account", R"(["Caixa","cash",true,-5,""])", bad},
      {"Account", R"(["Caixa","cash",true,-5,"","x","y"])", bad},
      {"Archive", R"({"archived":true})", ok},
      {"Archive", R"([false])", ok},
      {"Archive", R"([])", bad},
      {"Archive", R"([false,true])", bad},
      {"Adjustment", R"({"signed_cents":-3,"entry_date":"","notes":""})", ok},
      {"Adjustment", R"([-3,"",""])", ok},
      {"Adjustment", R"([-3,""])", bad},
      {"Adjustment", R"([-3,"","",""])", bad},
      // Notes: only `notes`, spelled exactly.
      {"Note", R"({"notes":""})", ok},
      {"Note", R"({"notes":"abc","id":"x"})", bad},
      {"Note", R"({"Notes":"abc"})", bad},
      {"Note", R"(["abc"])", ok},
      {"Note", R"([])", bad},
      {"Note", R"(["abc","d"])", bad},
      // Neither objects sent as text, nor null, nor an empty object.
      {"Note", R"("{\"notes\":\"abc\"}")", bad},
      {"Note", "null", bad},
      {"Note", "{}", bad},
      {"Account", "{}", bad},
      {"Payment", "true", bad},
      {"Transfer", "12", bad},
      // Payments: the three payment fields may be null or absent, never left out of an array.
      {"Payment", object(kPayment), ok},
      {"Payment", object(std::string(kPayment) + R"(,"payment_reference":null)"), ok},
      {"Payment", object(std::string(kPayment) + R"(,"payment_reference":12)"), bad},
      {"Payment", object(std::string(kPayment) + R"(,"amount_cents":1500.0)"), bad},
      {"Payment", R"(["a",1,1500,"d","",null,null,null])", ok},
      {"Payment", R"(["a",1,1500,"d",""])", bad},
      {"Payment", R"(["a",1,1500,"d","",null,null,null,null])", bad},
      {"PaymentReverse", R"({"account_expected_version":1,"title_expected_version":2,"amount_cents":0,"entry_date":"","notes":""})", ok},
      {"PaymentReverse", R"({"account_id":"a","account_expected_version":1,"title_expected_version":2,"amount_cents":0,"entry_date":"","notes":""})", bad},
      {"PaymentReverse", R"([1,2,0,"","",null,null,null])", ok},
      {"PaymentReverse", R"([1,2,0,"","",null,null])", bad},
      // Transfers name their source in the envelope only.
      {"Transfer", R"({"to_account_id":"b","to_expected_version":1,"amount_cents":1,"entry_date":"","notes":""})", ok},
      {"Transfer", R"({"from_account_id":"a","to_account_id":"b","to_expected_version":1,"amount_cents":1,"entry_date":"","notes":""})", bad},
      {"Transfer", R"(["b",1,1,"",""])", ok},
      {"Transfer", R"(["b",1,1,""])", bad},
      {"Transfer", R"(["b",1,1,"","",""])", bad},
      {"TransferReverse", R"([-1,0,"d","n"])", ok},
      {"TransferReverse", R"([-1,0,"d"])", bad},
      {"TransferReverse", R"([-1,0,"d","n","x"])", bad},
      {"TransferReverse", R"({"from_expected_version":1,"to_expected_version":"5","entry_date":"","notes":""})", bad},
      {"TransferReverse", R"({"from_expected_version":1,"to_expected_version":2,"amount_cents":3,"entry_date":"","notes":""})", bad},
      // Charges and their authorizations.
      {"Charge", R"({"notes":"abc","confirmed":true})", ok},
      {"Charge", R"({"due_date":null,"notes":"abc","authorization":null,"confirmed":false})", ok},
      {"Charge", R"({"notes":"abc","confirmed":true,"amount_cents":5})", bad},
      {"Charge", R"({"notes":"abc"})", bad},
      {"Charge", R"({"notes":"abc","confirmed":null})", bad},
      {"Charge", R"([null,"abc",null,true])", ok},
      {"Charge", R"([null,"abc",null])", bad},
      {"Charge", R"([null,"abc",null,true,1])", bad},
      {"Charge", R"({"notes":"abc","confirmed":true,"authorization":{"amount_cents":1,"representative":"r","channel":"fax","occurred_at":"t","reference":"","notes":"n"}})", ok},
      {"Charge", R"({"notes":"abc","confirmed":true,"authorization":[1,"r","fax","t","","n"]})", ok},
      {"Charge", R"({"notes":"abc","confirmed":true,"authorization":[1,"r","fax","t",""]})", bad},
      {"Charge", R"({"notes":"abc","confirmed":true,"authorization":{"amount_cents":1,"representative":"r","channel":"phone","occurred_at":"t","notes":"n"}})", bad},
      {"Charge", R"({"notes":"abc","confirmed":true,"authorization":{"amount_cents":1.0,"representative":"r","channel":"phone","occurred_at":"t","reference":"","notes":"n"}})", bad},
  };
  // Every case runs even after one fails, because EXPECT_EQ does not stop the loop.
  for (const auto& c : cases) {
    // The record and payload are streamed on failure, since the table has no case names.
    EXPECT_EQ(kDecoders.at(c.record)(c.payload), c.expected) << c.record << " " << c.payload;
  }
}

// This checks decoded contents. The default category "Geral" and a null party_id come from
// omission. Array positions map to fields in order, for example [7,9,...] gives
// from_expected_version 7 and to_expected_version 9. payment_reference keeps its surrounding
// spaces untrimmed, and a nested authorization array decodes into its own record.
TEST(FinanceRecords, DecodedValuesKeepDefaultsNonesAndArrayOrder) {
  // This is built from kTitle alone, so category and party_id come from the decoder's defaults
  // rather than the payload.
  const auto title = decode_payload<Title>(payload("{" + std::string(kTitle) + "}"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->category, "Geral");
  EXPECT_EQ(title->party_id, std::nullopt);
  EXPECT_EQ(title->amount_cents, 125);
  const auto reverse = decode_payload<TransferReverse>(payload(R"([7,9,"2026-01-02","Devolução"])"));
  ASSERT_TRUE(reverse);
  EXPECT_EQ(reverse->from_expected_version, 7);
  EXPECT_EQ(reverse->to_expected_version, 9);
  EXPECT_EQ(reverse->notes, "Devolução");
  const auto payment = decode_payload<Payment>(payload(R"(["a",1,1500,"d","n","pix",null,"  ref "])"));
  ASSERT_TRUE(payment);
  EXPECT_EQ(payment->payment_method, "pix");
  EXPECT_EQ(payment->occurred_at, std::nullopt);
  EXPECT_EQ(payment->payment_reference, "  ref ");
  const auto charge = decode_payload<Charge>(payload(R"([ "2026-02-01","Cobrança",[500,"Carlos","fax","t","",""],true])"));
  ASSERT_TRUE(charge);
  ASSERT_TRUE(charge->authorization);
  EXPECT_EQ(charge->authorization->amount_cents, 500);
  EXPECT_EQ(charge->authorization->channel, "fax");
}

}  // namespace
}  // namespace velno::finance
