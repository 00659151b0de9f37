// A key given twice in `input`: the records that refuse it answer the decoding text and their
// body does not run; every other record reads the key's last value.
#include <gtest/gtest.h>

#include <string>

#include "inspections/inspection_fixture.hpp"

namespace velno::test {
namespace {

// Runs commands through the InspectionCommands fixture's call_text to show how a key given twice
// inside input is handled. Each row pairs a command and an input repeating one key with that key;
// the command refuses with the duplicate field decoding text whatever the two values are, even
// when they are equal, as for export_report_csv. get_inspection instead keeps the later value, so
// a valid id followed by nope answers the invalid-identifier error. load_record_history with a
// single id then answers ok:, showing that only the repetition made its row fail.
class RepeatedInputKeys : public InspectionCommands {};

TEST_F(RepeatedInputKeys, RefusingRecordsAnswerTheDecodingText) {
  const struct {
    const char* command;
    std::string input;
    const char* key;
  } rows[] = {
      {"load_record_history", std::string(R"({"subject":"customer","id":"x","id":")") + kCustomerId + R"("})", "id"},
      {"load_agenda", R"({"from":"2026-01-01","until":"2026-01-02","specialty":"","status":"","query":"",)"
                      R"("offset":0,"limit":0,"limit":5})",
       "limit"},
      {"load_report", R"({"kind":"x","kind":"services"})", "kind"},
      {"load_report_pdf_snapshot", R"({"limit":1,"kind":"services","limit":2})", "limit"},
      {"export_report_csv", R"({"kind":"services","kind":"services"})", "kind"},
      {"export_report_pdf", R"({"bytes":[37],"bytes":[37,80]})", "bytes"},
      {"export_estimate_pdf", R"({"bytes":[37],"number":1,"revision":1,"number":2})", "number"},
      {"export_inspection_pdf", R"({"number":1,"bytes":[37],"number":2})", "number"},
      {"export_service_order_pdf", R"({"number":1,"bytes":[37],"number":2})", "number"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call_text(row.command, R"({"input":)" + row.input + "}"),
              std::string("err:invalid args `input` for command `") + row.command + "`: duplicate field `" + row.key +
                  "`")
        << row.command;
  }
}

TEST_F(RepeatedInputKeys, OtherRecordsReadTheLastValue) {
  EXPECT_EQ(call_text("get_inspection", R"({"input":{"id":"10000000-0000-4000-8000-000000000001","id":"nope"}})"),
            "err:Identificador inválido.");
  const std::string answer =
      call_text("load_record_history", std::string(R"({"input":{"subject":"customer","id":")") + kCustomerId + "\"}}");
  EXPECT_TRUE(answer.starts_with("ok:")) << answer;
}

}  // namespace
}  // namespace velno::test
