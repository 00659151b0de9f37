// The asynchronous frame: decoding and checks in the task before any job, the job's value,
// sentence or fixed failure text, and the main thread never waiting for a job.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "documents/pdf_bytes.hpp"
#include "bridge_test_support.hpp"
#include "test_records.hpp"

namespace velno::test {
namespace {

using bridge::CommandRegistry;
using bridge::JobContext;
using Path = std::expected<std::optional<std::string>, std::string>;
using namespace std::chrono_literals;

// Splices the id and a raw JSON byte list into the command's input object.
std::string pdf_input(const std::string& id, const std::string& bytes_json) {
  return R"({"input":{"id":")" + id + R"(","bytes":)" + bytes_json + "}}";
}
// "%PDF-" … "%%EOF" as a JSON byte list.
const std::string kPdf = "[37,80,68,70,45,49,37,37,69,79,70]";

// Three refusals come first (bad bytes, empty bytes, missing id) and must leave the job count at
// zero. Then the job's four outcomes map to a path, null, its own sentence, and the command's
// fixed failure text when it throws.
TEST(AsyncFrame, PdfExportsCheckTheDocumentBeforeTheJob) {
  std::atomic<int> jobs{0};
  BridgeHarness bridge([&](CommandRegistry& r) {
    r.async<PdfExport>(
        "export_service_order_pdf",
        [&](PdfExport in, const JobContext&) -> Path {
          ++jobs;
          if (in.id == "cancel") return std::nullopt;
          if (in.id == "fault") throw std::runtime_error("disk on fire");
          if (in.id == "refuse") return std::unexpected("Destino inválido.");
          return "/tmp/OS-" + in.id + ".pdf";
        },
        {bridge::check_field(&PdfExport::bytes, documents::validate_pdf_bytes)});
  });
  // Bytes that fail validate_pdf_bytes get the check's sentence, and the job never runs.
  EXPECT_EQ(bridge.call("export_service_order_pdf", pdf_input("1", "[1,2,3,4,5,6]")), "err:PDF inválido ou maior que 40 MB.");
  EXPECT_EQ(bridge.call("export_service_order_pdf", pdf_input("1", "[]")), "err:PDF inválido ou maior que 40 MB.");
  // Decoding fails before any check runs, with the decoder's message.
  EXPECT_EQ(bridge.call("export_service_order_pdf", R"({"input":{"bytes":[]}})"),
            "err:invalid args `input` for command `export_service_order_pdf`: missing field `id`");
  EXPECT_EQ(jobs.load(), 0);
  EXPECT_EQ(bridge.call("export_service_order_pdf", pdf_input("7", kPdf)), R"(ok:"/tmp/OS-7.pdf")");
  EXPECT_EQ(bridge.call("export_service_order_pdf", pdf_input("cancel", kPdf)), "ok:null");
  EXPECT_EQ(bridge.call("export_service_order_pdf", pdf_input("refuse", kPdf)), "err:Destino inválido.");
  // The exception's text does not reach the page; the command's fixed failure text replaces it.
  EXPECT_EQ(bridge.call("export_service_order_pdf", pdf_input("fault", kPdf)), "err:Falha ao exportar OS.");
  EXPECT_EQ(jobs.load(), 4);
  // Ends the dispatcher and checks that each call got exactly one answer.
  bridge.expect_each_call_answered_once();
}

TEST(AsyncFrame, ReportPdfAlsoAsksTheLockBeforeItsDialogOtherExportsDoNot) {
  std::atomic<int> jobs{0};
  const auto job = [&](PdfExport, const JobContext&) -> Path {
    ++jobs;
    return std::nullopt;
  };
  BridgeHarness bridge([&](CommandRegistry& r) {
    r.async<PdfExport>("export_report_pdf", job,
                       {bridge::check_field(&PdfExport::bytes, documents::validate_pdf_bytes), bridge::check_database_available<PdfExport>()});
    // Without the availability check, the estimate export runs its job despite the prepared
    // restore.
    r.async<PdfExport>("export_estimate_pdf", job, {bridge::check_field(&PdfExport::bytes, documents::validate_pdf_bytes)});
  });
  // Creates the restore marker in the database folder.
  bridge.prepare_restore();
  EXPECT_EQ(bridge.call("export_report_pdf", pdf_input("1", "[0]")), "err:PDF inválido ou maior que 40 MB.");
  EXPECT_EQ(bridge.call("export_report_pdf", pdf_input("1", kPdf)),
            "err:Restauração preparada. Cancele a preparação ou feche e reabra o aplicativo antes de trabalhar.");
  EXPECT_EQ(jobs.load(), 0);
  EXPECT_EQ(bridge.call("export_estimate_pdf", pdf_input("1", kPdf)), "ok:null");
  EXPECT_EQ(jobs.load(), 1);
}

// The async job holds the database lock. A sync command that needs no lock answers meanwhile, and
// one that needs the lock waits until the job releases it.
TEST(AsyncFrame, TheArmReturnsAtOnceAndSyncCommandsWaitOnlyForTheLock) {
  std::atomic<bool> holding{false}, release{false};
  std::chrono::steady_clock::time_point released_at, body_at;
  BridgeHarness bridge([&](CommandRegistry& r) {
    r.async_without_input("create_complete_backup", [&](const JobContext& context) -> std::expected<void, std::string> {
      auto database = context.require<db::Database>("db");
      if (!database) return std::unexpected(database.error());
      {
        // The guard's scope closes after released_at is taken, so the lock is released only after
        // that time stamp.
        auto guard = db::lock_database(**database);
        holding = true;
        while (!release) std::this_thread::sleep_for(1ms);
        // The pause after release means a sync body that did not wait would show a time stamp
        // clearly earlier than released_at.
        std::this_thread::sleep_for(50ms);
        released_at = std::chrono::steady_clock::now();
      }
      return {};
    });
    r.locked_without_input("load_workspace", [&](db::DatabaseGuard&) -> std::expected<nlohmann::json, std::string> {
      body_at = std::chrono::steady_clock::now();
      return 1;
    });
  });
  auto backup = std::make_shared<AnswerBox>();
  // The callback holds the box by shared_ptr, so the box stays alive however late the answer
  // comes.
  bridge.dispatcher().dispatch({}, "create_complete_backup", {}, [backup](bridge::Answer a) { backup->put(std::move(a)); });
  while (!holding) std::this_thread::sleep_for(1ms);
  // Answered while the job runs: no lock needed.
  EXPECT_EQ(bridge.call("set_edit_guard", R"({"input":[true,true]})"), "ok:null");
  // The backup has not answered yet, so the sync call above was served while the job still ran.
  EXPECT_EQ(backup->count(), 0);
  release = true;
  EXPECT_EQ(bridge.call("load_workspace"), "ok:1");  // waits for the job's lock
  EXPECT_GE(body_at, released_at);
  EXPECT_EQ(backup->wait(), "ok:null");
  bridge.expect_each_call_answered_once();
}

// The single pool thread is kept busy by the first job, so the second task is queued but not
// started when the dispatcher is destroyed. The queued task must still answer exactly once, with
// its fixed failure text.
TEST(AsyncFrame, TasksNotStartedWhenThePoolStopsAnswerTheirFailureText) {
  std::atomic<bool> started{false}, release{false};
  auto states = std::make_shared<bridge::StateRegistry>();
  auto dispatcher = std::make_unique<bridge::Dispatcher>(
      states,
      [&](CommandRegistry& r) {
        app::register_commands(r);
        r.async_without_input("check_local_data", [&](const JobContext&) -> std::expected<void, std::string> {
          started = true;
          while (!release) std::this_thread::sleep_for(1ms);
          return {};
        });
        // This body would succeed, so its failure answer can only come from the task never
        // starting.
        r.async_without_input("select_restore_backup",
                              [](const JobContext&) -> std::expected<void, std::string> { return {}; });
      },
      /*pool_threads=*/1);
  AnswerBox first, second;
  dispatcher->dispatch({}, "check_local_data", {}, [&](bridge::Answer a) { first.put(std::move(a)); });
  while (!started) std::this_thread::sleep_for(1ms);
  dispatcher->dispatch({}, "select_restore_backup", {}, [&](bridge::Answer a) { second.put(std::move(a)); });
  // Frees the first job after 50 ms, while the reset below is under way.
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    release = true;
  });
  // Ends the dispatcher while the first job still waits for release. Ending it waits for the
  // running task, so that job finishes with its own value.
  dispatcher.reset();
  releaser.join();
  EXPECT_EQ(first.wait(), "ok:null");
  EXPECT_EQ(second.wait(), "err:A validação do backup foi interrompida.");
  EXPECT_EQ(first.count(), 1);
  EXPECT_EQ(second.count(), 1);
}

// Each asynchronous command has its own fixed failure text, used in place of a thrown exception's
// text as the PDF test shows.
TEST(AsyncFrame, EachAsynchronousCommandHasItsFixedFailureText) {
  EXPECT_EQ(bridge::async_failure_text("export_report_csv"), "Falha ao exportar relatório.");
  EXPECT_EQ(bridge::async_failure_text("export_report_pdf"), "Falha ao exportar relatório PDF.");
  EXPECT_EQ(bridge::async_failure_text("export_inspection_pdf"), "Falha ao exportar PDF.");
  EXPECT_EQ(bridge::async_failure_text("export_estimate_pdf"), "Falha ao exportar orçamento.");
  EXPECT_EQ(bridge::async_failure_text("add_inspection_photo"), "Falha no processamento da fotografia.");
  EXPECT_EQ(bridge::async_failure_text("read_inspection_photo"), "Falha ao ler fotografia.");
  EXPECT_EQ(bridge::async_failure_text("create_complete_backup"),
            "O backup foi interrompido. Nenhum backup anterior foi substituído.");
  EXPECT_EQ(bridge::async_failure_text("prepare_restore_backup"),
            "A preparação foi interrompida. Preserve a pasta de dados e consulte o suporte.");
}

}  // namespace
}  // namespace velno::test
