// A 40 MiB PDF through `export_inspection_pdf` as the page sends it (a JSON byte list): decode,
// check, save dialog (answered at once) and the flushed write through a temporary file, from the
// call to its answer, beside `cp` of the same file. Memory: the high-water mark one call adds to
// this process, the arguments text being resident before the call as it is when the page's call
// arrives, against the document's own size (goal: under three times it).
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "harness/harness.hpp"

namespace velno::bench {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kPdfBytes = 40u << 20;

// A document of `size` bytes: "%PDF-", compressed-looking random bytes, "%%EOF".
std::vector<std::uint8_t> pdf_document(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937 random(11);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  const std::string head = "%PDF-1.3\n", tail = "\n%%EOF";
  std::copy(head.begin(), head.end(), bytes.begin());
  std::copy(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
  return bytes;
}

// The call's arguments as the page writes them.
std::string export_arguments(const std::vector<std::uint8_t>& bytes) {
  std::string text = R"({"input":{"bytes":[)";
  text.reserve(bytes.size() * 4 + 64);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(bytes[i]);
  }
  text += R"(],"number":7}})";
  return text;
}

// Resets the high-water mark to the current resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A save dialog that answers one fixed path at once.
class AnsweringDialogs final : public platform::NativeDialogs {
 public:
  explicit AnsweringDialogs(fs::path path) : path_(std::move(path)) {}
  void show_message(platform::MessageDialog, std::function<void(bool)> on_answer) override { on_answer(false); }
  std::optional<fs::path> save_file(const platform::SaveFileDialog&) override { return path_; }
  std::optional<fs::path> pick_folder(const platform::FolderDialog&) override { return std::nullopt; }

 private:
  fs::path path_;
};

class BenchApp final : public bridge::AppHandle {
 public:
  explicit BenchApp(fs::path path) : dialogs_(std::move(path)) {}
  void request_exit(int) override {}
  platform::NativeDialogs& dialogs() override { return dialogs_; }

 private:
  AnsweringDialogs dialogs_;
};

// The export's scratch folder, its dispatcher and the page's arguments text, made once.
struct ExportScene {
  fs::path folder = fs::temp_directory_path() / ("velno-export-bench-" + std::to_string(getpid()));
  std::shared_ptr<BenchApp> app;
  bridge::Dispatcher dispatcher{std::make_shared<bridge::StateRegistry>(), app::register_commands};
  std::string arguments = export_arguments(pdf_document(kPdfBytes));

  ExportScene() {
    fs::create_directories(folder);
    app = std::make_shared<BenchApp>(folder / "Vistoria-000007.pdf");
    const auto bytes = pdf_document(kPdfBytes);
    std::ofstream(folder / "origem.pdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~ExportScene() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // One call from dispatch to answer, with `text` moved in as the bridge hands it over.
  bool export_once(std::string text, std::string& error) {
    std::promise<bridge::Answer> answered;
    auto answer = answered.get_future();
    dispatcher.dispatch({"main", bridge::CallOrigin::local, app}, "export_inspection_pdf",
                        bridge::CallArguments{std::move(text)},
                        [&](bridge::Answer a) { answered.set_value(std::move(a)); });
    const auto result = answer.get();
    if (!result.resolved) error = "the export was refused: " + result.text;
    return result.resolved;
  }
};

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_exports) {
  static ExportScene scene;
  bench.add({.name = "exports/pdf_40MiB_vs_cp",
             .goal = Goal::report_only(),
             .measured =
                 [](std::string& error) -> std::optional<double> {
                   std::string text = scene.arguments;  // already in memory when the page's call arrives
                   const auto start = std::chrono::steady_clock::now();
                   if (!scene.export_once(std::move(text), error)) return std::nullopt;
                   return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                 },
             .baseline = program_time({{"cp", (scene.folder / "origem.pdf").string(),
                                        (scene.folder / "copia.pdf").string()}}),
             .runs = 5});
  // The ratio is the peak growth in multiples of the document's size.
  bench.add({.name = "exports/pdf_40MiB_peak_growth_vs_document",
             .unit = "MiB",
             .goal = Goal::ratio_at_most(3),
             .measured =
                 [](std::string& error) -> std::optional<double> {
                   std::string text = scene.arguments;
                   const std::size_t before = status_bytes("VmRSS:");
                   reset_peak();
                   if (!scene.export_once(std::move(text), error)) return std::nullopt;
                   const std::size_t peak = status_bytes("VmHWM:");
                   return peak > before ? static_cast<double>(peak - before) / (1 << 20) : 0.0;
                 },
             .baseline = [](std::string&) -> std::optional<double> { return double(kPdfBytes) / (1 << 20); },
             .runs = 3});
}

}  // namespace velno::bench
