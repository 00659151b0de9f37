// The benchmark harness (see harness.hpp): medians beside baselines, the table, results.json.
#include "harness/harness.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

extern char** environ;

namespace velno::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<Registration>& registration_list() {
  static std::vector<Registration> list;
  return list;
}

// Milliseconds of one run, or a negative number when the work failed.
double time_once(const Work& work, std::string& error) {
  const auto start = Clock::now();
  if (!work(error)) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void bind_all(sqlite3_stmt* statement, const std::vector<std::string>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].data(), static_cast<int>(parameters[i].size()),
                      SQLITE_TRANSIENT);
}

// Runs `sql` to its end; `first` receives the first column of the first row.
bool run_sql(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters, std::string* first,
             std::string& error) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  bind_all(statement, parameters);
  int rc;
  bool row = false;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (!row && first) {
      const auto* text = sqlite3_column_text(statement, 0);
      first->assign(text ? reinterpret_cast<const char*>(text) : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    row = true;
  }
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE;
}

}  // namespace

std::string Goal::text(const std::string& unit) const {
  char out[64];
  if (kind == Kind::ratio_at_most) std::snprintf(out, sizeof out, "<= %gx baseline", figure);
  else std::snprintf(out, sizeof out, "<= %g %s", figure, kind == Kind::within_ms ? "ms" : unit.c_str());
  return out;
}

bool Goal::met(double value, double ratio) const { return (kind == Kind::ratio_at_most ? ratio : value) <= figure; }

Workshop::Workshop(std::filesystem::path folder) : folder_(std::move(folder)) {
  caller_ = std::make_unique<workshop::CommandCaller>(database());
  if (sqlite3_open_v2(database().c_str(), &plain_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + database().string());
  sqlite3_exec(plain_, "PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000", nullptr, nullptr,
               nullptr);
}

Workshop::~Workshop() { sqlite3_close(plain_); }

void Bench::read(std::string name, Goal goal, std::string command, std::string arguments, std::string baseline_sql,
                 std::vector<std::string> parameters) {
  add({.name = std::move(name),
       .goal = goal,
       .measured =
           [this, command = std::move(command), arguments = std::move(arguments)](std::string& error) {
             auto answer = workshop_.caller().call(command, arguments);
             if (!answer.resolved) error = answer.text;
             return answer.resolved;
           },
       .baseline = [this, sql = std::move(baseline_sql), parameters = std::move(parameters)](std::string& error) {
         std::string json;
         return run_sql(workshop_.plain(), sql, parameters, &json, error);
       }});
}

std::string Bench::scalar(const std::string& sql, std::vector<std::string> parameters) {
  std::string value, error;
  if (!run_sql(workshop_.plain(), sql, parameters, &value, error)) throw std::runtime_error(error + " in: " + sql);
  return value;
}

Work Bench::bare_transaction(std::vector<std::pair<std::string, std::vector<std::string>>> statements) {
  return [this, statements = std::move(statements)](std::string& error) {
    sqlite3* db = workshop_.plain();
    if (!run_sql(db, "BEGIN IMMEDIATE", {}, nullptr, error)) return false;
    for (const auto& [sql, parameters] : statements) {
      if (!run_sql(db, sql, parameters, nullptr, error)) {
        run_sql(db, "ROLLBACK", {}, nullptr, error);
        return false;
      }
    }
    return run_sql(db, "COMMIT", {}, nullptr, error);
  };
}

bool Bench::run_program(const std::vector<std::string>& argv, std::string& error) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);  // O_WRONLY
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = "cannot start " + argv[0];
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = argv[0] + " failed";
  return false;
}

bool register_benchmarks(Registration registration) {
  registration_list().push_back(registration);
  return true;
}

const std::vector<Registration>& registrations() { return registration_list(); }

bool Bench::run(const std::string& filter, const std::filesystem::path& results) {
  nlohmann::json entries = nlohmann::json::array();
  bool all_ran = true;
  std::printf("%-44s %12s %12s %8s  %-18s %s\n", "measure", "value", "baseline", "ratio", "goal", "");
  for (auto& measure : measures_) {
    if (!filter.empty() && measure.name.find(filter) == std::string::npos) continue;
    std::string error;
    double value = 0, baseline = 0;
    if (measure.figures) {
      std::tie(value, baseline) = measure.figures();
    } else {
      std::vector<double> values, baselines;
      // One warm-up of each, then alternate so that both meet the same machine.
      bool ok = time_once(measure.measured, error) >= 0 && time_once(measure.baseline, error) >= 0;
      for (int run = 0; ok && run < measure.runs; ++run) {
        const double v = time_once(measure.measured, error), b = time_once(measure.baseline, error);
        ok = v >= 0 && b >= 0;
        values.push_back(v);
        baselines.push_back(b);
      }
      if (!ok) {
        std::printf("%-44s FAILED: %s\n", measure.name.c_str(), error.c_str());
        std::fflush(stdout);
        all_ran = false;
        continue;
      }
      value = median(values);
      baseline = median(baselines);
    }
    const double ratio = baseline > 0 ? value / baseline : 0;
    const bool met = measure.goal.met(value, ratio);
    std::printf("%-44s %9.2f %-2s %9.2f %-2s %7.2fx  %-18s %s\n", measure.name.c_str(), value, measure.unit.c_str(),
                baseline, measure.unit.c_str(), ratio, measure.goal.text(measure.unit).c_str(), met ? "ok" : "MISSED");
    std::fflush(stdout);
    entries.push_back({{"name", measure.name},
                       {"unit", measure.unit},
                       {"value", value},
                       {"baseline", baseline},
                       {"ratio", ratio},
                       {"goal", measure.goal.text(measure.unit)},
                       {"met", met}});
  }
  std::filesystem::create_directories(results.parent_path());
  std::ofstream(results) << entries.dump(2) << "\n";
  std::printf("Results: %s\n", results.c_str());
  return all_ran;
}

}  // namespace velno::bench
