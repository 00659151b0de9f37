// A 40 MiB PDF document through `export_inspection_pdf` as the page sends it (JSON byte list):
// decode, check, save dialog (answered at once) and the flushed write through a temporary file,
// measured from the call to its answer. Baselines in the same run: `cp` of the same 40 MiB file
// and the file writer alone. Memory: the high-water mark the call adds to the process, in
// multiples of the document's byte count (goal: under 3), the arguments text being resident
// before the call as it is when the page's call arrives.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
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
#include "documents/pdf_file.hpp"

extern char** environ;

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

std::size_t status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string_view(field).size())) * 1024;
  }
  return 0;
}

// Resets the high-water mark to the current resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

class Scratch {
 public:
  Scratch() : path_(fs::temp_directory_path() / ("velno-bench-pdf-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A save dialog that answers one fixed path at once.
class AnsweringDialogs final : public velno::platform::NativeDialogs {
 public:
  explicit AnsweringDialogs(fs::path path) : path_(std::move(path)) {}
  void show_message(velno::platform::MessageDialog, std::function<void(bool)> on_answer) override { on_answer(false); }
  std::optional<fs::path> save_file(const velno::platform::SaveFileDialog&) override { return path_; }
  std::optional<fs::path> pick_folder(const velno::platform::FolderDialog&) override { return std::nullopt; }

 private:
  fs::path path_;
};

class BenchApp final : public velno::bridge::AppHandle {
 public:
  explicit BenchApp(fs::path path) : dialogs_(std::move(path)) {}
  void request_exit(int) override {}
  velno::platform::NativeDialogs& dialogs() override { return dialogs_; }

 private:
  AnsweringDialogs dialogs_;
};

// One call from dispatch to answer; the answer's text ("ok" path or the refusal).
velno::bridge::Answer export_once(velno::bridge::Dispatcher& dispatcher, const std::shared_ptr<BenchApp>& app,
                                  std::string arguments) {
  std::promise<velno::bridge::Answer> answered;
  auto answer = answered.get_future();
  dispatcher.dispatch({"main", velno::bridge::CallOrigin::local, app}, "export_inspection_pdf",
                      velno::bridge::CallArguments{std::move(arguments)},
                      [&](velno::bridge::Answer a) { answered.set_value(std::move(a)); });
  return answer.get();
}

void export_inspection_pdf(benchmark::State& state) {
  Scratch scratch;
  const auto app = std::make_shared<BenchApp>(scratch.path() / "Vistoria-000007.pdf");
  velno::bridge::Dispatcher dispatcher(std::make_shared<velno::bridge::StateRegistry>(), velno::app::register_commands);
  std::string arguments = export_arguments(pdf_document(kPdfBytes));

  // Memory of one call, before the timing loop: what the call adds above the resident text.
  std::string first = arguments;
  const std::size_t before = status_bytes("VmRSS:");
  reset_peak();
  if (!export_once(dispatcher, app, std::move(first)).resolved) state.SkipWithError("the export was refused");
  const std::size_t peak = status_bytes("VmHWM:");
  const double growth = peak > before ? static_cast<double>(peak - before) : 0.0;
  state.counters["text_MiB"] = static_cast<double>(arguments.size()) / (1 << 20);
  state.counters["peak_growth_MiB"] = growth / (1 << 20);
  state.counters["peak_over_pdf"] = growth / static_cast<double>(kPdfBytes);

  for (auto _ : state) {
    std::string copy = arguments;  // the page's text, already in memory when the call arrives
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(export_once(dispatcher, app, std::move(copy)));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPdfBytes));
}

// The file writer alone: temporary file, write, flush to the disk, rename, folder flush.
void write_pdf_file(benchmark::State& state) {
  Scratch scratch;
  const auto bytes = pdf_document(kPdfBytes);
  for (auto _ : state) {
    if (!velno::documents::write_pdf_file(scratch.path() / "Vistoria-000007.pdf", bytes)) {
      state.SkipWithError("the write failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPdfBytes));
}

// Baseline: `cp` of the same 40 MiB file.
void cp_baseline(benchmark::State& state) {
  Scratch scratch;
  const fs::path source = scratch.path() / "origem.pdf", target = scratch.path() / "copia.pdf";
  {
    const auto bytes = pdf_document(kPdfBytes);
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
  }
  std::string program = "cp", from = source.string(), to = target.string();
  char* arguments[] = {program.data(), from.data(), to.data(), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (::posix_spawnp(&child, "cp", nullptr, nullptr, arguments, environ) != 0 || ::waitpid(child, &status, 0) < 0 ||
        status != 0) {
      state.SkipWithError("cp failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPdfBytes));
}

BENCHMARK(export_inspection_pdf)
    ->Name("documents/export_inspection_pdf_40MiB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(write_pdf_file)->Name("documents/write_pdf_file_40MiB")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cp_baseline)->Name("documents/cp_40MiB_baseline")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
