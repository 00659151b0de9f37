// A stand-in for libFuzzer where the compiler has none (g++): feeds the target seeds, random
// JSON-shaped texts and mutations of earlier inputs until the time is up. Understands
// -max_total_time=<seconds>, -seed=<n> and -runs=<n>. When a sanitizer stops the run, the input
// that did it is left in ./fuzz-crash-input for replay (`target fuzz-crash-input`).
#include <sanitizer/common_interface_defs.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The fuzz target linked with this driver provides this function.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// It is global so the death callback can reach the input that was running when the process died.
std::string current_input;

// The sanitizer runtime calls this on death, and it writes the input byte for byte in binary mode.
void save_current_input() {
  std::ofstream("fuzz-crash-input", std::ios::binary) << current_input;
  std::fprintf(stderr, "fuzz driver: input saved to fuzz-crash-input\n");
}

// The input is recorded before the call, so a crash inside the target saves exactly this text.
void run(const std::string& input) {
  current_input = input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Each seed runs once at start-up and also forms the first mutation pool.
const std::vector<std::string> kSeeds = {
    "",
    "{}",
    "null",
    R"({"input":null})",
    R"({"input":{"id":"x","foo":1}})",
    R"({"input":["x"]})",
    R"({"input":[]})",
    R"({"input":{"dirty":true,"busy":false}})",
    R"({"input":[true,false,1]})",
    R"({"input":{"text":"a","maybe":null,"flag":true,"year":2020,"codes":["ac"],"bytes":[0,255],"part":{"amount":1},"parts":[["t",2]],"payload":{"b":1,"a":[1.5,-0]}}})",
    R"({"input":{"text":"a","text":"b","zz":1,"aa":2}})",
    R"({"input":{"bytes":[1,256,-1,1.5,1.0,[]]}})",
    R"({"input":{"year":1e400}})",
    R"({"input":{"year":-9223372036854775809}})",
    R"({"input":{"amount":18446744073709551616}})",
    R"(["\u00e9\ud83d\ude00","\ud800",""])",
    "[1,2,3,]",
    "[00]",
    "{\"a\":\"\xff\"}",
};

// These fragments are spliced in by mutate (case 2) and returned whole by value (case 5).
const std::vector<std::string> kTokens = {
    "{", "}", "[", "]", ",", ":", "\"", "\\", "\"input\":", "\"id\":", "\"bytes\":", "\"text\":", "\"payload\":",
    "null", "true", "false", "0", "-0", "1", "255", "256", "-1", "1.5", "1.0", "1e400", "1e-400", "2e3",
    "18446744073709551615", "-9223372036854775808", "\"\\u0000\"", "\"\\ud800\"", "\"\\u00e9\"", "\xff", "\xc3\xa9",
    " ", "\n", "[1,2,3]", "{\"a\":1}", "\"s\"",
};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  // Zero returns 0 instead of dividing by zero.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }

  // A random JSON-like value: mostly well formed, sometimes deep or long.
  std::string value(int depth) {
    // Beyond depth 6 only cases 0 to 5 can come up, and none of them recurse, so nesting stays
    // bounded. At shallower depths below(9) also reaches the list, object and deep-bracket cases.
    switch (below(depth > 6 ? 6 : 9)) {
      case 0: return "null";
      case 1: return below(2) ? "true" : "false";
      // Shifting by 0 to 63 bits gives numbers of every magnitude, from full 64-bit values down to
      // 0 or -1.
      case 2: return std::to_string(static_cast<std::int64_t>(random_()) >> below(64));
      case 3: return std::to_string(below(300)) + (below(3) == 0 ? ".5" : "");
      // The result is a single letter repeated 0 to 7 times, for example "ccc".
      case 4: return "\"" + std::string(below(8), static_cast<char>('a' + below(26))) + "\"";
      case 5: return kTokens[below(kTokens.size())];
      case 6: {
        std::string out = "[";
        // A long list only at the top, of bytes mostly; short lists below.
        const std::size_t n = depth == 0 && below(4) == 0 ? below(2000) : below(6);
        for (std::size_t i = 0; i < n; ++i) {
          // In lists longer than six, 63 in 64 items are numbers from 0 to 256, which covers the
          // byte range and the first value beyond it.
          out += (i ? "," : "") + (n > 6 && below(64) ? std::to_string(below(257)) : value(depth + 1));
        }
        return out + "]";
      }
      case 7: {
        std::string out = "{";
        const std::size_t n = below(6);
        for (std::size_t i = 0; i < n; ++i) {
          static const char* keys[] = {"input", "id", "text", "bytes", "codes", "flag", "year", "part", "parts", "payload",
                                       "amount", "tag", "dirty", "busy", "zz", "aa", "Id"};
          out += std::string(i ? "," : "") + "\"" + keys[below(std::size(keys))] + "\":" + value(depth + 1);
        }
        return out + "}";
      }
      default: {
        // This makes 100 to 159 nested empty lists, enough to exercise nesting limits.
        const std::size_t levels = 100 + below(60);
        return std::string(levels, '[') + std::string(levels, ']');
      }
    }
  }

  // Each call makes one to four edits, each at a position from 0 up to the current size.
  std::string mutate(std::string input) {
    const std::size_t steps = 1 + below(4);
    for (std::size_t s = 0; s < steps; ++s) {
      const std::size_t at = below(input.size() + 1);
      switch (below(7)) {
        case 0:
          if (!input.empty()) input[below(input.size())] ^= static_cast<char>(1u << below(8));
          break;
        case 1: input.insert(at, 1, static_cast<char>(below(256))); break;
        case 2: input.insert(at, kTokens[below(kTokens.size())]); break;
        // The position never exceeds the size, and erase clamps a count that runs past the end, so
        // nothing throws.
        case 3: input.erase(at, below(8)); break;
        // This copies up to 16 bytes of the input back into itself, and a start equal to the size
        // yields an empty piece.
        case 4: input.insert(at, input.substr(below(input.size() + 1), below(16))); break;
        case 5: input.resize(at); break;
        default: input.insert(at, value(0)); break;
      }
    }
    return input;
  }

 private:
  std::mt19937_64 random_;
};

// A value that is not a number makes stoll throw, and the uncaught exception ends the program.
long long flag_value(std::string_view argument, std::string_view name, long long fallback) {
  return argument.starts_with(name) ? std::stoll(std::string(argument.substr(name.size()))) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  // A negative runs count means no limit on runs.
  long long seconds = 60, seed = static_cast<long long>(std::random_device{}()), runs = -1;
  std::vector<std::string> replay;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Every argument is checked against all three flags, and any argument not starting with '-' is
    // a replay file.
    seconds = flag_value(argument, "-max_total_time=", seconds);
    seed = flag_value(argument, "-seed=", seed);
    runs = flag_value(argument, "-runs=", runs);
    if (!argument.starts_with("-")) replay.emplace_back(argument);
  }
  // The callback is registered before any input runs, so the very first one is covered too.
  __sanitizer_set_death_callback(save_current_input);
  // Replay mode runs each file once and exits, ignoring the time and run limits.
  if (!replay.empty()) {
    for (const auto& path : replay) {
      std::ifstream file(path, std::ios::binary);
      // A file that cannot be opened reads as the empty input.
      run(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    std::fprintf(stderr, "fuzz driver: replayed %zu inputs\n", replay.size());
    return 0;
  }

  // The seed is printed so the run can be repeated with -seed=.
  std::fprintf(stderr, "fuzz driver: seed %lld, %lld s\n", seed, seconds);
  Generator generator(static_cast<std::uint64_t>(seed));
  std::vector<std::string> pool = kSeeds;
  // Seeds run before the timed loop and do not count towards -runs.
  for (const auto& input : kSeeds) run(input);
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(seconds);
  long long count = 0;
  auto next_report = start + std::chrono::seconds(10);
  // The loop stops at whichever limit is reached first, the run count or the deadline.
  while ((runs < 0 || count < runs) && std::chrono::steady_clock::now() < deadline) {
    std::string input;
    // Inputs are split about evenly between a fresh value, a fresh value wrapped as "input", and a
    // mutation of a pool entry.
    switch (generator.below(3)) {
      case 0: input = generator.value(0); break;
      case 1: input = "{\"input\":" + generator.value(0) + "}"; break;
      default: input = generator.mutate(pool[generator.below(pool.size())]); break;
    }
    run(input);
    // About one input in 16 under 4,096 bytes is kept. Once the pool holds 4,096 entries, a kept
    // input replaces a random entry.
    if (input.size() < 4096 && generator.below(16) == 0) {
      if (pool.size() < 4096) pool.push_back(std::move(input));
      else pool[generator.below(pool.size())] = std::move(input);
    }
    ++count;
    if (std::chrono::steady_clock::now() >= next_report) {
      std::fprintf(stderr, "fuzz driver: #%lld inputs\n", count);
      // Advancing the report time by a fixed step keeps reports on the 10-second schedule.
      next_report += std::chrono::seconds(10);
    }
  }
  std::fprintf(stderr, "fuzz driver: #%lld DONE (seed %lld)\n", count, seed);
  return 0;
}
