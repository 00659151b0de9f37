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
//     // A change: the command against a bare transaction writing the same rows on the
//     // application's connection (timed(bench.bare_transaction_on_application({...}))); anything
//     // else with bench.add({...}): each side is a Sample, made with timed(work),
//     // program_time(argv) for a plain program (cp, sha256sum, vipsthumbnail, convert) or
//     // program_peak_memory(argv) for a child's peak memory in MiB (child_command(mode, args)
//     // runs code of ours in a child, see VELNO_BENCH_CHILD).
//   }
//
// `bench.workshop()` holds the generated workshop (ids worth measuring are found with
// `bench.scalar(sql)`); each side runs once to warm up, then `runs` times alternately with the
// other; the value and the baseline are the medians.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workshop/command_caller.hpp"

namespace velno::bench {

// The issue's figure for a measure: an absolute time, or a ratio to the baseline.
struct Goal {
  enum class Kind { within_ms, ratio_at_most, at_most, report_only } kind;
  double figure;
  static Goal within_ms(double ms) { return {Kind::within_ms, ms}; }
  static Goal ratio_at_most(double ratio) { return {Kind::ratio_at_most, ratio}; }
  static Goal at_most(double value) { return {Kind::at_most, value}; }  // in the measure's own unit
  static Goal report_only() { return {Kind::report_only, 0}; }          // no figure set: shown beside its baseline
  std::string text(const std::string& unit) const;
  bool met(double value, double ratio) const;
};

// Timed work: answers false (with `error` set) when the work failed.
using Work = std::function<bool(std::string& error)>;

// One run of one side of a measure: its figure in the measure's unit, or nullopt (with `error`
// set) when the work failed; the measure is then reported as failed.
using Sample = std::function<std::optional<double>(std::string& error)>;

// The wall time of `work`, in milliseconds.
Sample timed(Work work);
// The wall time, in milliseconds, of child processes running `commands` (each an argv) one after
// the other to their end, standard output discarded: a side that is plain programs (cp,
// sha256sum, vipsthumbnail, convert) run in the same loop as the other side.
Sample program_time(std::vector<std::vector<std::string>> commands);
// The peak resident memory, in MiB, of a child process running `argv` to its end. It is started
// through velno_peak_rss, a small program beside this one: a child started straight from this
// large process would be charged this process's own peak.
Sample program_peak_memory(std::vector<std::string> argv);
// The argv that runs this program's child mode `mode` (see VELNO_BENCH_CHILD) with `arguments`:
// work of our own measured in a process of its own (its start, its peak memory).
std::vector<std::string> child_command(const std::string& mode, std::vector<std::string> arguments);
// This process's figure `field` of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes; 0 without it.
std::size_t status_bytes(const char* field);

struct Measure {
  std::string name;
  std::string unit = "ms";
  Goal goal;
  Sample measured;
  Sample baseline;
  int runs = 7;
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

  // The same read as the first call after opening the database: each run opens the application
  // (and, for the baseline, a plain connection) afresh, untimed, and times the one call, so
  // that nothing kept with a connection or cached by it helps. Named `name` + " (cold)".
  void cold_read(std::string name, Goal goal, std::string command, std::string arguments, std::string baseline_sql,
                 std::vector<std::string> parameters = {});

  // The first column of the first row of `sql` on the plain connection, as text ("" for none).
  std::string scalar(const std::string& sql, std::vector<std::string> parameters = {});

  // A bare transaction on the plain connection: BEGIN IMMEDIATE, each statement with its
  // parameters, COMMIT (the connection keeps the application's synchronous setting, FULL).
  Work bare_transaction(std::vector<std::pair<std::string, std::vector<std::string>>> statements);

  // The same bare transaction on the application's own connection (under its lock): the
  // baseline of a change command. A write on the plain connection makes the application's
  // connection find the file changed by another connection on the next command, so that it
  // drops its page cache and its mapping of the file and reads every page again; the
  // application's single connection never meets that, and neither should its measure.
  Work bare_transaction_on_application(std::vector<std::pair<std::string, std::vector<std::string>>> statements);

  // Runs every measure whose name contains `filter`, or one of its texts separated by '|' (all
  // when empty), prints the table and writes `results` (JSON). Answers whether every measure ran.
  bool run(const std::string& filter, const std::filesystem::path& results);

 private:
  Workshop& workshop_;
  std::vector<Measure> measures_;
};

// Registration of an area's measures; see the comment at the top.
using Registration = void (*)(Bench&);
bool register_benchmarks(Registration registration);
const std::vector<Registration>& registrations();

// A child mode: `velno_bench --child <name> <arguments…>` runs it and exits with its answer.
using ChildMain = int (*)(const std::vector<std::string>& arguments);
bool register_child(const char* name, ChildMain main);
// Runs the child mode `name`; 127 when there is none.
int run_child(const std::string& name, const std::vector<std::string>& arguments);

#define VELNO_BENCHMARKS(function)                                                      \
  static void function(::velno::bench::Bench& bench);                                   \
  [[maybe_unused]] static const bool function##_registered =                            \
      ::velno::bench::register_benchmarks(function);                                    \
  static void function([[maybe_unused]] ::velno::bench::Bench& bench)

#define VELNO_BENCH_CHILD(name, function)                                                \
  static int function(const std::vector<std::string>& arguments);                      \
  [[maybe_unused]] static const bool function##_registered =                            \
      ::velno::bench::register_child(name, function);                                   \
  static int function([[maybe_unused]] const std::vector<std::string>& arguments)

}  // namespace velno::bench
