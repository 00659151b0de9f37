// The benchmark harness: every measure runs on the ten-year workshop beside its baseline, the
// same work done the plainest way, measured in the same run; the table and results.json give
// both medians, their ratio and the goal.
//
// Adding a benchmark (bench/measures/<area>_bench.cpp, picked up by the build):
//
//   VELNO_BENCHMARKS(inventory_benchmarks) {
//     // A read: the command through the real dispatcher against the same rows made JSON by
//     // SQLite alone (json_object / json_group_array on a plain connection, no application code).
//     bench.read("inventory/load", Goal::within_ms(50), "load_inventory", R"({"input":{}})",
//                "SELECT json_group_array(json_object('id', id, 'sku', sku)) FROM inventory_products");
//     // A change: the command against a bare transaction writing the same rows
//     // (bench.bare_transaction), or any two callables with bench.add({...}).
//   }
//
// `bench.workshop()` holds the generated workshop (ids worth measuring are found with
// `bench.scalar(sql)`); each callable runs once to warm up, then `runs` times alternately with
// its baseline; the value and the baseline are the medians in milliseconds.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "workshop/command_caller.hpp"

namespace velno::bench {

// The issue's figure for a measure: an absolute time, or a ratio to the baseline.
struct Goal {
  enum class Kind { within_ms, ratio_at_most, at_most } kind;
  double figure;
  static Goal within_ms(double ms) { return {Kind::within_ms, ms}; }
  static Goal ratio_at_most(double ratio) { return {Kind::ratio_at_most, ratio}; }
  static Goal at_most(double value) { return {Kind::at_most, value}; }  // in the measure's own unit
  std::string text(const std::string& unit) const;
  bool met(double value, double ratio) const;
};

// One measured callable and its baseline. A callable answers false (with `error` set) when the
// work failed: the measure is then reported as failed, not timed.
using Work = std::function<bool(std::string& error)>;

struct Measure {
  std::string name;
  std::string unit = "ms";
  Goal goal;
  Work measured;
  Work baseline;
  int runs = 7;
  // For measures that are not times (memory, file sizes): answers {value, baseline} itself.
  std::function<std::pair<double, double>()> figures{};
};

// The generated workshop as the benchmarks see it: the data folder (a working copy, so change
// commands may write), the real dispatcher over it, and a plain SQLite connection to the same
// file with nothing of the application (the baselines' connection).
class Workshop {
 public:
  explicit Workshop(std::filesystem::path folder);
  ~Workshop();
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path database() const { return folder_ / "vezivud.sqlite3"; }
  workshop::CommandCaller& caller() { return *caller_; }
  sqlite3* plain() { return plain_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<workshop::CommandCaller> caller_;
  sqlite3* plain_ = nullptr;
};

class Bench {
 public:
  explicit Bench(Workshop& workshop) : workshop_(workshop) {}
  Workshop& workshop() { return workshop_; }

  void add(Measure measure) { measures_.push_back(std::move(measure)); }

  // A read command through the dispatcher against `baseline_sql` (one row, one column: the
  // JSON text) with `parameters` bound to ?1, ?2, … on the plain connection.
  void read(std::string name, Goal goal, std::string command, std::string arguments, std::string baseline_sql,
            std::vector<std::string> parameters = {});

  // The first column of the first row of `sql` on the plain connection, as text ("" for none).
  std::string scalar(const std::string& sql, std::vector<std::string> parameters = {});

  // A bare transaction on the plain connection: BEGIN IMMEDIATE, each statement with its
  // parameters, COMMIT (the connection keeps the application's synchronous setting, FULL).
  Work bare_transaction(std::vector<std::pair<std::string, std::vector<std::string>>> statements);

  // The wall time of running `argv` to its end (for file and image baselines: cp, sha256sum,
  // vipsthumbnail, convert); false when it cannot start or ends with an error.
  static bool run_program(const std::vector<std::string>& argv, std::string& error);

  // Runs every measure whose name contains `filter` (all when empty), prints the table and
  // writes `results` (JSON). Answers whether every measure ran.
  bool run(const std::string& filter, const std::filesystem::path& results);

 private:
  Workshop& workshop_;
  std::vector<Measure> measures_;
};

// Registration of an area's measures; see the comment at the top.
using Registration = void (*)(Bench&);
bool register_benchmarks(Registration registration);
const std::vector<Registration>& registrations();

#define VELNO_BENCHMARKS(function)                                                      \
  static void function(::velno::bench::Bench& bench);                                   \
  [[maybe_unused]] static const bool function##_registered =                            \
      ::velno::bench::register_benchmarks(function);                                    \
  static void function([[maybe_unused]] ::velno::bench::Bench& bench)

}  // namespace velno::bench
