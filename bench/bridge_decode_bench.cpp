// Decoding a photograph (10 MiB) and a PDF document (40 MiB) sent as JSON byte lists, the way
// the page sends them: time per decode, and the process's peak memory while decoding compared
// with the JSON text's size. Goals: the photo decodes in under 200 ms; the peak stays under
// three times the text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bridge/command_input.hpp"
#include "json/record_reader.hpp"

namespace {

using velno::json::field;

struct BytesInput {
  std::string id;
  std::vector<std::uint8_t> bytes;
  static const velno::json::RecordSpec<BytesInput>& spec() {
    static const velno::json::RecordSpec<BytesInput> spec{
        "BytesInput", velno::json::UnknownKeys::ignore, {field("id", &BytesInput::id), field("bytes", &BytesInput::bytes)}};
    return spec;
  }
};

// The arguments text of a call carrying `size` random bytes, as the page writes it.
std::string byte_list_arguments(std::size_t size) {
  std::mt19937 random(7);
  std::string text = R"({"input":{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","bytes":[)";
  text.reserve(size * 4 + 100);
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(random() % 256);
  }
  text += "]}}";
  return text;
}

// Resident set high-water mark of this process in bytes (VmHWM), after `reset` made it the
// current resident size.
std::size_t peak_resident_bytes(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

void decode_byte_list(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const velno::bridge::CallArguments arguments{byte_list_arguments(size)};

  // Memory of one decode, measured before the timing loop: the text is already resident, so
  // what the decode adds is the high-water mark above the resident size before it; the ratio
  // counts the text plus that growth.
  const std::size_t before = resident_bytes();
  peak_resident_bytes(true);
  {
    auto record = velno::bridge::read_command_input<BytesInput>("add_inspection_photo", arguments);
    if (!record || record->bytes.size() != size) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(record);
  }
  const std::size_t peak = peak_resident_bytes(false);
  const double growth = peak > before ? static_cast<double>(peak - before) : 0.0;
  state.counters["text_MiB"] = static_cast<double>(arguments.json.size()) / (1 << 20);
  state.counters["peak_growth_MiB"] = growth / (1 << 20);
  state.counters["peak_over_text"] = (static_cast<double>(arguments.json.size()) + growth) / static_cast<double>(arguments.json.size());

  for (auto _ : state) {
    auto record = velno::bridge::read_command_input<BytesInput>("add_inspection_photo", arguments);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * arguments.json.size()));
}

BENCHMARK(decode_byte_list)->Name("bridge/decode_photo_10MiB")->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(decode_byte_list)->Name("bridge/decode_pdf_40MiB")->Arg(40 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
