// The four PDF export commands through the real dispatcher, with a save dialog that records
// what it was asked and answers as a user would: decoding, the bytes check before any dialog,
// the dialog's filter and proposed name, cancel, the destination rules and the written file.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "bridge/bridge_test_support.hpp"
#include "support/scratch_folder.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A save dialog answered by the test: records each request and the thread that asked.
class ScriptedDialogs final : public platform::NativeDialogs {
 public:
  // What save_file returns; nullopt plays a user who cancels.
  std::optional<fs::path> answer;
  // Makes save_file throw after it records the request, standing in for a dialog that fails.
  bool fault = false;
  std::function<void()> while_open;  // runs while the dialog "waits for the user"

  // Any message dialog is declined at once.
  void show_message(platform::MessageDialog, std::function<void(bool)> on_answer) override { on_answer(false); }
  // Records the request and the asking thread under the lock, because the dialog may run on a
  // thread other than the test's. Recording happens before while_open and fault, so cancelled and
  // failed dialogs are counted too.
  std::optional<fs::path> save_file(const platform::SaveFileDialog& dialog) override {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(dialog);
      threads_.push_back(std::this_thread::get_id());
    }
    if (while_open) while_open();
    if (fault) throw std::runtime_error("dialog broke");
    return answer;
  }
  // Folder picking always answers cancel.
  std::optional<fs::path> pick_folder(const platform::FolderDialog&) override { return std::nullopt; }

  // Both readers return copies taken under the lock, so the test reads a snapshot that later
  // dialogs cannot change.
  std::vector<platform::SaveFileDialog> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::vector<platform::SaveFileDialog> requests_;
  std::vector<std::thread::id> threads_;
};

// The app handle placed in each call's context. Exit requests are ignored, and the scripted
// dialogs are public so tests can set answers and read requests.
class TestApp final : public bridge::AppHandle {
 public:
  void request_exit(int) override {}
  platform::NativeDialogs& dialogs() override { return dialogs_; }
  ScriptedDialogs dialogs_;
};

// "%PDF-1.3 … %%EOF" as the page sends it.
const std::string kPdf = "[37,80,68,70,45,49,46,51,10,37,37,69,79,70]";
// The text that each written file must hold, byte for byte.
const std::string kPdfText = "%PDF-1.3\n%%EOF";

// Reads the whole file in binary, so line endings are compared as written; a file that does not
// exist yields an empty string.
std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own scratch folder, app and bridge harness, so answers and recorded requests
// never leak between tests.
class PdfExports : public ::testing::Test {
 protected:
  // Wraps the argument as the "input" field and dispatches it with "main", a local origin and this
  // app. The tests then expect "ok:" followed by JSON, or "err:" followed by a sentence.
  std::string call(std::string_view command, const std::string& input) {
    return bridge_.call(command, R"({"input":)" + input + "}", bridge::CallContext{"main", bridge::CallOrigin::local, app_});
  }
  ScriptedDialogs& dialogs() { return app_->dialogs_; }

  // Members are destroyed in reverse order: the harness goes first, then the app, and the scratch
  // folder last.
  ScratchFolder folder_;
  std::shared_ptr<TestApp> app_ = std::make_shared<TestApp>();
  BridgeHarness bridge_;
};

// The number is padded to six digits (7 gives 000007) but never cut (1234567 stays whole), and the
// largest u32 is accepted. The array form equals the object form. The estimate adds "-R" and an
// unpadded revision, and the report's name is fixed.
TEST_F(PdfExports, EachCommandProposesItsNameUnderItsFilterAndAnswersThePath) {
  struct Case {
    std::string command, input, filter, name;
  };
  const std::vector<Case> cases = {
      {"export_inspection_pdf", R"({"bytes":)" + kPdf + R"(,"number":7})", "Relatório PDF", "Vistoria-000007.pdf"},
      {"export_inspection_pdf", R"({"bytes":)" + kPdf + R"(,"number":1234567})", "Relatório PDF", "Vistoria-1234567.pdf"},
      {"export_inspection_pdf", "[" + kPdf + ",4294967295]", "Relatório PDF", "Vistoria-4294967295.pdf"},
      {"export_service_order_pdf", R"({"bytes":)" + kPdf + R"(,"number":12})", "Ordem de serviço PDF", "OS-000012.pdf"},
      {"export_estimate_pdf", R"({"bytes":)" + kPdf + R"(,"number":42,"revision":3})", "Proposta PDF",
       "Orcamento-000042-R3.pdf"},
      {"export_estimate_pdf", "[" + kPdf + ",0,12]", "Proposta PDF", "Orcamento-000000-R12.pdf"},
      {"export_report_pdf", R"({"bytes":)" + kPdf + "}", "Relatório PDF", "VELNO-Relatorio.pdf"},
      {"export_report_pdf", "[" + kPdf + "]", "Relatório PDF", "VELNO-Relatorio.pdf"},
  };
  for (const auto& c : cases) {
    // The dialog "chooses" the proposed name inside the scratch folder, so the written file can be
    // read back and compared.
    const fs::path target = folder_.path() / c.name;
    dialogs().answer = target;
    // The answer is the chosen path as a JSON string, so separators and quotes arrive escaped
    // exactly as nlohmann dumps them.
    EXPECT_EQ(call(c.command, c.input), "ok:" + nlohmann::json(target.string()).dump()) << c.command << " " << c.input;
    // back() is the request made by this call, since requests accumulate across cases.
    const auto asked = dialogs().requests().back();
    EXPECT_EQ(asked.filter_name, c.filter) << c.command;
    EXPECT_EQ(asked.filter_extension, "pdf") << c.command;
    EXPECT_EQ(asked.proposed_name, c.name) << c.command;
    EXPECT_EQ(content(target), kPdfText) << c.command;
  }
  // The dialogs waited on pool threads, never on the thread that dispatched.
  for (const auto& thread : dialogs().threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

// Every dialog cancels here, so a decoded command answers ok:null. Inspection and service order
// ignore an undeclared key, while estimate and report refuse it. Numbers must fit u32, bytes must
// fit u8, and the array form needs the exact element count.
TEST_F(PdfExports, ObjectsIgnoreOrRefuseUndeclaredKeysByRecordAndNumbersAreU32) {
  dialogs().answer = std::nullopt;
  const std::string prefix = "err:invalid args `input` for command `";
  struct Case {
    std::string command, input, answer;
  };
  const std::vector<Case> cases = {
      {"export_inspection_pdf", R"({"bytes":)" + kPdf + R"(,"number":7,"extra":true})", "ok:null"},
      {"export_service_order_pdf", R"({"id":"x","bytes":)" + kPdf + R"(,"number":7})", "ok:null"},
      {"export_estimate_pdf", R"({"bytes":)" + kPdf + R"(,"number":42,"revision":3,"extra":true})",
       prefix + "export_estimate_pdf`: unknown field `extra`, expected one of `bytes`, `number`, `revision`"},
      {"export_report_pdf", R"({"bytes":)" + kPdf + R"(,"number":1})",
       prefix + "export_report_pdf`: unknown field `number`, expected `bytes`"},
      {"export_inspection_pdf", R"({"bytes":)" + kPdf + R"(,"number":4294967296})",
       prefix + "export_inspection_pdf`: invalid value: integer `4294967296`, expected u32"},
      {"export_service_order_pdf", R"({"bytes":)" + kPdf + R"(,"number":-1})",
       prefix + "export_service_order_pdf`: invalid value: integer `-1`, expected u32"},
      {"export_estimate_pdf", R"({"bytes":)" + kPdf + R"(,"number":1,"revision":4294967296})",
       prefix + "export_estimate_pdf`: invalid value: integer `4294967296`, expected u32"},
      {"export_inspection_pdf", R"({"bytes":)" + kPdf + "}", prefix + "export_inspection_pdf`: missing field `number`"},
      {"export_inspection_pdf", R"({"bytes":[37,256],"number":1})",
       prefix + "export_inspection_pdf`: invalid value: integer `256`, expected u8"},
      {"export_inspection_pdf", "[" + kPdf + "]",
       prefix + "export_inspection_pdf`: invalid length 1, expected struct PdfExport with 2 elements"},
      {"export_estimate_pdf", "[" + kPdf + ",1]",
       prefix + "export_estimate_pdf`: invalid length 2, expected struct EstimatePdf with 3 elements"},
      {"export_report_pdf", "[]", prefix + "export_report_pdf`: invalid length 0, expected struct ReportPdfExport with 1 element"},
      {"export_report_pdf", "7", prefix + "export_report_pdf`: invalid type: integer `7`, expected struct ReportPdfExport"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.input), c.answer) << c.input;
  // The eleven refusals happen while decoding, before any dialog is asked for.
  EXPECT_EQ(dialogs().requests().size(), 2u);  // only the two that decoded
}

TEST_F(PdfExports, AnIncompleteDocumentIsRefusedBeforeAnyDialog) {
  // Turns text into a JSON array of byte values. The first value gets no comma because the list is
  // still just "[". For example, "%PDF" becomes four comma-separated numbers.
  const auto bytes = [](const std::string& text) {
    std::string list = "[";
    for (unsigned char c : text) list += (list.size() > 1 ? "," : "") + std::to_string(c);
    return list + "]";
  };
  // A document one byte over 40 MiB, written as the page writes it.
  std::string over = "[37,80,68,70,45";
  // Each zero adds two characters, ",0", so about twice the byte count is reserved, plus room for
  // the ends.
  over.reserve(2 * 41'943'041 + 32);
  // Five leading bytes, 41'943'031 zeros and five trailing bytes make 41'943'041 bytes, one more
  // than 40 × 1'048'576.
  for (int i = 0; i < 41'943'041 - 10; ++i) over += ",0";
  over += ",37,37,69,79,70]";
  struct Case {
    std::string bytes;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"[]", false},
      {bytes("%PDF"), false},
      {bytes("%PDF-"), false},
      {bytes("%PDF-%%EOF"), true},
      {bytes("%PDF-1.7\n%%EOF\n"), true},
      {bytes("%PDF-1.7\n%%EOF\r\n"), false},
      {bytes("%PDF-1.7\n%%EOF "), false},
      {bytes("PDF-1.7\n%%EOF"), false},
  };
  // A dialog that opens answers cancel, so an accepted document answers ok:null and nothing is
  // written.
  dialogs().answer = std::nullopt;  // a dialog that opens answers cancel
  std::size_t opened = 0;
  for (const auto& c : cases) {
    // Inspection and service order take the same argument shape, so one body serves both.
    for (const std::string command : {"export_inspection_pdf", "export_service_order_pdf"}) {
      EXPECT_EQ(call(command, R"({"number":1,"bytes":)" + c.bytes + "}"),
                c.accepted ? "ok:null" : "err:PDF inválido ou maior que 40 MB.")
          << command << " " << c.bytes.substr(0, 40);
    }
    EXPECT_EQ(call("export_estimate_pdf", R"({"number":1,"revision":1,"bytes":)" + c.bytes + "}"),
              c.accepted ? "ok:null" : "err:PDF inválido ou maior que 40 MB.");
    EXPECT_EQ(call("export_report_pdf", R"({"bytes":)" + c.bytes + "}"),
              c.accepted ? "ok:null" : "err:PDF inválido ou maior que 40 MB.");
    // An accepted case opens one dialog per command, four in all, and a refused case opens none.
    // Checking the count after each case proves that the bytes are checked before any dialog.
    if (c.accepted) opened += 4;
    EXPECT_EQ(dialogs().requests().size(), opened);
  }
  // The oversized document is refused and the dialog count stays unchanged.
  EXPECT_EQ(call("export_inspection_pdf", R"({"number":1,"bytes":)" + over + "}"), "err:PDF inválido ou maior que 40 MB.");
  EXPECT_EQ(dialogs().requests().size(), opened);
}

// Cancelling answers ok:null for both argument shapes and leaves the scratch folder empty.
TEST_F(PdfExports, CancelAnswersNullAndCreatesNothing) {
  dialogs().answer = std::nullopt;
  EXPECT_EQ(call("export_inspection_pdf", R"({"bytes":)" + kPdf + R"(,"number":7})"), "ok:null");
  EXPECT_EQ(call("export_report_pdf", R"({"bytes":)" + kPdf + "}"), "ok:null");
  EXPECT_EQ(dialogs().requests().size(), 2u);
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(PdfExports, TheDestinationMustBeALocalPdfPathAndAnExistingFileIsReplaced) {
  const std::string input = R"({"bytes":)" + kPdf + R"(,"number":12})";
  struct Case {
    fs::path destination;
    std::string answer;
  };
  const fs::path existing = folder_.path() / "OS-000012.pdf";
  // The file starts with different text, so replacing it is visible in the final content.
  std::ofstream(existing) << "versão anterior";
  // Refusals run from a non-local path, through a relative path and a name holding a byte that is
  // not valid UTF-8, to a wrong extension and a folder that does not exist. Only the existing file
  // is accepted.
  const std::vector<Case> cases = {
      {"smb://servidor/pasta/OS-000012.pdf", "err:Destino inválido."},
      {"OS-000012.pdf", "err:Destino inválido."},
      {folder_.path() / "nome-\xFF.pdf", "err:Destino inválido."},
      {folder_.path() / "OS-000012.txt", "err:Escolha um arquivo com extensão .pdf."},
      {folder_.path() / "nao-existe" / "OS-000012.pdf", "err:Não foi possível criar o PDF na pasta escolhida."},
      {existing, "ok:" + nlohmann::json(existing.string()).dump()},
  };
  for (const auto& c : cases) {
    dialogs().answer = c.destination;
    EXPECT_EQ(call("export_service_order_pdf", input), c.answer) << c.destination;
  }
  // Only the replaced file remains, now holding the PDF, so no refused destination left a file
  // behind.
  EXPECT_EQ(content(existing), kPdfText);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(folder_.path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{existing});
}

TEST_F(PdfExports, APreparedRestoreRefusesOnlyTheReportAndBeforeItsDialog) {
  // After prepare_restore the report is refused before its dialog opens, while a too-short
  // document still gets the PDF sentence, so the bytes check runs before the restore check.
  bridge_.prepare_restore();
  dialogs().answer = std::nullopt;
  EXPECT_EQ(call("export_report_pdf", R"({"bytes":)" + kPdf + "}"),
            "err:Restauração preparada. Cancele a preparação ou feche e reabra o aplicativo antes de trabalhar.");
  EXPECT_TRUE(dialogs().requests().empty());
  // An incomplete document is still refused for what it is.
  EXPECT_EQ(call("export_report_pdf", R"({"bytes":[37]})"), "err:PDF inválido ou maior que 40 MB.");
  // The other three commands are not refused and each opens its dialog, which makes three
  // requests.
  EXPECT_EQ(call("export_inspection_pdf", R"({"bytes":)" + kPdf + R"(,"number":7})"), "ok:null");
  EXPECT_EQ(call("export_service_order_pdf", R"({"bytes":)" + kPdf + R"(,"number":7})"), "ok:null");
  EXPECT_EQ(call("export_estimate_pdf", R"({"bytes":)" + kPdf + R"(,"number":7,"revision":1})"), "ok:null");
  EXPECT_EQ(dialogs().requests().size(), 3u);
}

TEST_F(PdfExports, NoDatabaseLockIsHeldWhileTheDialogWaits) {
  // While the report's dialog is open, a command that needs the database runs at once.
  std::atomic<bool> answered{false};
  // Runs on the dialog's thread while the export waits. Another thread takes the database lock and
  // is joined before the dialog answers.
  dialogs().while_open = [&] {
    auto database = bridge_.states().find<db::Database>();
    ASSERT_TRUE(database);
    // answered becomes true only if lock_database yields a value while the report's dialog is
    // still open.
    std::thread other([&] { answered = db::lock_database(*database).has_value(); });
    other.join();
  };
  dialogs().answer = std::nullopt;
  EXPECT_EQ(call("export_report_pdf", R"({"bytes":)" + kPdf + "}"), "ok:null");
  EXPECT_TRUE(answered.load());
}

TEST_F(PdfExports, AJobThatDoesNotCompleteAnswersItsCommandsFixedText) {
  // Every dialog now throws, so each command answers its own fixed failure sentence instead of the
  // thrown text.
  dialogs().fault = true;
  EXPECT_EQ(call("export_report_pdf", R"({"bytes":)" + kPdf + "}"), "err:Falha ao exportar relatório PDF.");
  EXPECT_EQ(call("export_estimate_pdf", R"({"bytes":)" + kPdf + R"(,"number":1,"revision":1})"),
            "err:Falha ao exportar orçamento.");
  EXPECT_EQ(call("export_inspection_pdf", R"({"bytes":)" + kPdf + R"(,"number":1})"), "err:Falha ao exportar PDF.");
  EXPECT_EQ(call("export_service_order_pdf", R"({"bytes":)" + kPdf + R"(,"number":1})"), "err:Falha ao exportar OS.");
  // The harness's closing check covers all four calls made above.
  bridge_.expect_each_call_answered_once();
}

}  // namespace
}  // namespace velno::test
