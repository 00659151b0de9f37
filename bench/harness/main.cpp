// `make bench`: generates the ten-year workshop once (cached per generator version), runs every
// registered measure on a working copy of it, prints the table and writes results.json.
//
//   velno_bench --cache build/bench --results build/bench/results.json [--filter text|text…]
//   velno_bench --generate FOLDER FACTOR      (a workshop at another scale, to look at)
//   velno_bench --cache-workshop CACHE        (the full workshop into the cache, if missing)
//   velno_bench --child MODE ARGUMENTS…       (a measure's own work in a process of its own)
#include <cstdio>
#include <cstring>
#include <string>

#include "harness/harness.hpp"
#include "workshop/generator.hpp"

namespace fs = std::filesystem;

namespace {

// Runs this program with `arguments` and waits for it; answers whether it succeeded.
bool run_self(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{fs::read_symlink("/proc/self/exe").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string error;
  const bool ran = velno::bench::program_time({argv})(error).has_value();
  if (!ran) std::fprintf(stderr, "%s\n", error.c_str());
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return velno::bench::run_child(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
    // A workshop at another scale, for looking at the data.
    const double factor = std::stod(argv[3]);
    velno::workshop::prepare_generating_process(factor);
    auto generated = velno::workshop::generate_workshop(argv[2], {.factor = factor, .prove_balances_after = factor > 0.05});
    if (!generated) std::fprintf(stderr, "%s\n", generated.error().c_str());
    else std::printf("%s in %.1f s\n", generated->database.c_str(), generated->seconds);
    return generated ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--cache-workshop") == 0) {
    velno::workshop::prepare_generating_process(1.0);
    auto cached = velno::workshop::cached_full_workshop(argv[2]);
    if (!cached) std::fprintf(stderr, "Could not generate the workshop: %s\n", cached.error().c_str());
    return cached ? 0 : 1;
  }
  fs::path cache = "build/bench", results = "build/bench/results.json";
  std::string filter;
  // Anything else is refused before a 12-minute generation starts on a mistyped option.
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 == argc) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return 2;
    }
    if (std::strcmp(argv[i], "--cache") == 0) cache = argv[i + 1];
    else if (std::strcmp(argv[i], "--results") == 0) results = argv[i + 1];
    else if (std::strcmp(argv[i], "--filter") == 0) filter = argv[i + 1];
    else {
      std::fprintf(stderr, "Unknown option %s; usage: velno_bench [--cache FOLDER] [--results FILE] [--filter TEXT]\n",
                   argv[i]);
      return 2;
    }
  }
  // The workshop is generated in a process of its own, whose memory is gone before the
  // measures start.
  if (!fs::exists(velno::workshop::full_workshop_folder(cache) / "vezivud.sqlite3") &&
      !run_self({"--cache-workshop", cache.string()}))
    return 1;
  auto workshop = velno::workshop::cached_full_workshop(cache);
  if (!workshop) {
    std::fprintf(stderr, "Could not generate the workshop: %s\n", workshop.error().c_str());
    return 1;
  }
  // Change commands write: the measures run on a copy, made fresh for every run.
  const auto copy = cache / "run";
  std::error_code error;
  fs::remove_all(copy, error);
  fs::copy(*workshop, copy, fs::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "Could not copy the workshop: %s\n", error.message().c_str());
    return 1;
  }
  velno::bench::Workshop generated(copy);
  velno::bench::Bench bench(generated);
  for (const auto registration : velno::bench::registrations()) registration(bench);
  return bench.run(filter, results) ? 0 : 1;
}
