// The benchmark harness (see harness.hpp): medians beside baselines, the table, results.json.
#include "harness/harness.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

// The process environment, handed to each spawned child unchanged.
extern char** environ;

namespace velno::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Built on first use because VELNO_BENCHMARKS registers from static initializers in other
// translation units, whose order relative to a namespace-scope vector is unspecified.
std::vector<Registration>& registration_list() {
  static std::vector<Registration> list;
  return list;
}

// Built on first use for the same reason as the registration list; VELNO_BENCH_CHILD fills it
// before main.
std::map<std::string, ChildMain>& child_modes() {
  static std::map<std::string, ChildMain> modes;
  return modes;
}

// Runs `argv` to its end; answers its standard output (discarded unless `output` is set), or
// nullopt (with `error` set) when it cannot start or ends with an error.
std::optional<std::string> run_program(const std::vector<std::string>& argv, bool output, std::string& error) {
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers; the strings of `argv` outlive the call.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int pipe_ends[2] = {-1, -1};
  if (output && pipe(pipe_ends) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    // In the child, standard output becomes the pipe's write end and the unused read end is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  // Searches PATH for args[0], as plain program names such as cp are passed bare.
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::string text;
  if (output) {
    // The parent must close its write end, or read would never see end of file after the child
    // exits.
    close(pipe_ends[1]);
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
  }
  if (spawned != 0) {
    error = "cannot start " + argv[0];
    return std::nullopt;
  }
  int status = 0;
  // Only a normal exit with status 0 counts as success; a child killed by a signal fails.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return text;
  error = argv[0] + " failed";
  return std::nullopt;
}

std::optional<std::string> run_to_end(const std::vector<std::string>& argv, std::string& error) {
  return run_program(argv, false, error);
}

std::optional<std::string> program_output(const std::vector<std::string>& argv, std::string& error) {
  return run_program(argv, true, error);
}

// Takes a copy to sort. With an even count it averages the middle two: {3, 1, 4, 2} sorts to 1 2 3
// 4 and gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void bind_all(sqlite3_stmt* statement, const std::vector<std::string>& parameters) {
  // Parameters bind to ?1, ?2, … in order. SQLITE_TRANSIENT makes SQLite copy each text, so the
  // vector need not outlive the statement.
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
  // Steps through every row so the statement runs to its end. Only the first row's first column is
  // kept, and a NULL gives "".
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

// BEGIN IMMEDIATE, each statement with its parameters, COMMIT; a failure rolls back.
bool run_transaction(sqlite3* db, const std::vector<std::pair<std::string, std::vector<std::string>>>& statements,
                     std::string& error) {
  // IMMEDIATE takes the write lock at the start, so a busy database fails here and not halfway
  // through the statements.
  if (!run_sql(db, "BEGIN IMMEDIATE", {}, nullptr, error)) return false;
  for (const auto& [sql, parameters] : statements) {
    if (!run_sql(db, sql, parameters, nullptr, error)) {
      // ROLLBACK sets `error` only if it fails itself, so the failing statement's message normally
      // survives.
      run_sql(db, "ROLLBACK", {}, nullptr, error);
      return false;
    }
  }
  return run_sql(db, "COMMIT", {}, nullptr, error);
}

}  // namespace

std::string Goal::text(const std::string& unit) const {
  if (kind == Kind::report_only) return "-";
  char out[64];
  // For example, ratio 1.5 gives "<= 1.5x baseline", within_ms 50 gives "<= 50 ms", and at_most
  // 200 with unit "MiB" gives "<= 200 MiB".
  if (kind == Kind::ratio_at_most) std::snprintf(out, sizeof out, "<= %gx baseline", figure);
  else std::snprintf(out, sizeof out, "<= %g %s", figure, kind == Kind::within_ms ? "ms" : unit.c_str());
  return out;
}

bool Goal::met(double value, double ratio) const {
  // Ratio goals compare the ratio and the others compare the value; report_only always passes.
  return kind == Kind::report_only || (kind == Kind::ratio_at_most ? ratio : value) <= figure;
}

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
       .measured = timed([this, command = std::move(command), arguments = std::move(arguments)](std::string& error) {
         auto answer = workshop_.caller().call(command, arguments);
         if (!answer.resolved) error = answer.text;
         return answer.resolved;
       }),
       .baseline = timed([this, sql = std::move(baseline_sql), parameters = std::move(parameters)](std::string& error) {
         std::string json;
         return run_sql(workshop_.plain(), sql, parameters, &json, error);
       })});
}

void Bench::cold_read(std::string name, Goal goal, std::string command, std::string arguments,
                      std::string baseline_sql, std::vector<std::string> parameters) {
  add({.name = std::move(name) + " (cold)",
       .goal = goal,
       .measured = [this, command = std::move(command), arguments = std::move(arguments)](
                       std::string& error) -> std::optional<double> {
         // A fresh caller per run, built before the clock starts, so opening the application is
         // untimed.
         workshop::CommandCaller caller(workshop_.database());
         const auto start = Clock::now();
         const auto answer = caller.call(command, arguments);
         const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
         if (!answer.resolved) {
           error = answer.text;
           return std::nullopt;
         }
         return ms;
       },
       .baseline = [this, sql = std::move(baseline_sql), parameters = std::move(parameters)](
                       std::string& error) -> std::optional<double> {
         sqlite3* plain = nullptr;
         if (sqlite3_open_v2(workshop_.database().c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
           error = "cannot open " + workshop_.database().string();
           // SQLite can hand back a connection even when opening fails, so it is closed here too.
           sqlite3_close(plain);
           return std::nullopt;
         }
         std::string json;
         const auto start = Clock::now();
         const bool ran = run_sql(plain, sql, parameters, &json, error);
         const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
         // Closing happens after the clock stops and on success or failure alike.
         sqlite3_close(plain);
         return ran ? std::optional<double>(ms) : std::nullopt;
       },
       .runs = 5});
}

std::string Bench::scalar(const std::string& sql, std::vector<std::string> parameters) {
  std::string value, error;
  // The SQL is appended to the message so that a failing lookup in a benchmark's setup names its
  // query.
  if (!run_sql(workshop_.plain(), sql, parameters, &value, error)) throw std::runtime_error(error + " in: " + sql);
  return value;
}

Work Bench::bare_transaction(std::vector<std::pair<std::string, std::vector<std::string>>> statements) {
  return [this, statements = std::move(statements)](std::string& error) {
    // The statements are captured by value and run again on each call of the returned work.
    return run_transaction(workshop_.plain(), statements, error);
  };
}

Work Bench::bare_transaction_on_application(std::vector<std::pair<std::string, std::vector<std::string>>> statements) {
  return [this, statements = std::move(statements)](std::string& error) {
    // The transaction runs on the connection the caller hands over through with_connection, and
    // that call's failure text ends up in `error`.
    return workshop_.caller().with_connection(
        [&statements](sqlite3* db, std::string& failure) { return run_transaction(db, statements, failure); }, error);
  };
}

Sample timed(Work work) {
  return [work = std::move(work)](std::string& error) -> std::optional<double> {
    const auto start = Clock::now();
    // A failed run yields no time, so the measure is reported as failed rather than timed.
    if (!work(error)) return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
}

Sample program_time(std::vector<std::vector<std::string>> commands) {
  return timed([commands = std::move(commands)](std::string& error) {
    // all_of stops at the first command that fails, leaving its error.
    return std::ranges::all_of(commands, [&](const auto& argv) { return run_to_end(argv, error).has_value(); });
  });
}

Sample program_peak_memory(std::vector<std::string> argv) {
  // The launcher is looked up beside this executable and becomes argv[0], so argv[1] is the
  // measured program.
  argv.insert(argv.begin(), (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velno_peak_rss").string());
  return [argv = std::move(argv)](std::string& error) -> std::optional<double> {
    // The launcher writes "<wall seconds> <processor seconds> <peak KiB> <exit status>".
    const auto report = program_output(argv, error);
    double seconds = 0, processor_seconds = 0;
    long peak_kib = 0;
    int status = 1;
    if (!report || std::sscanf(report->c_str(), "%lf %lf %ld %d", &seconds, &processor_seconds, &peak_kib, &status) != 4 ||
        status != 0) {
      // A spawn or exit error already set by program_output is kept; otherwise the measured
      // program is named.
      if (error.empty()) error = argv[1] + " failed";
      return std::nullopt;
    }
    // The report is in KiB: 204800 KiB gives 200 MiB.
    return static_cast<double>(peak_kib) / 1024.0;
  };
}

std::vector<std::string> child_command(const std::string& mode, std::vector<std::string> arguments) {
  // The absolute path of this executable from /proc, so the child runs the same binary whatever
  // the working folder.
  std::vector<std::string> argv{std::filesystem::read_symlink("/proc/self/exe").string(), "--child", mode};
  argv.insert(argv.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
  return argv;
}

std::size_t status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Status values are in kB. For "VmRSS:   10240 kB", stoull skips the spaces, stops at " kB"
    // and gives 10240 × 1024 bytes.
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string_view(field).size())) * 1024;
  }
  return 0;
}

bool register_child(const char* name, ChildMain main) {
  // With a duplicate name, emplace keeps the first registration.
  child_modes().emplace(name, main);
  // Returns a value so the macros can run registration as the initializer of a static bool.
  return true;
}

int run_child(const std::string& name, const std::vector<std::string>& arguments) {
  const auto found = child_modes().find(name);
  return found == child_modes().end() ? 127 : found->second(arguments);
}

bool register_benchmarks(Registration registration) {
  registration_list().push_back(registration);
  return true;
}

const std::vector<Registration>& registrations() { return registration_list(); }

namespace {

// Whether `name` contains one of the texts of `filter` separated by '|'.
bool matches(std::string_view name, std::string_view filter) {
  for (std::size_t start = 0;;) {
    const auto end = filter.find('|', start);
    // An empty piece matches every name, so a filter ending in '|' selects everything. The last
    // piece runs to the end because substr clamps the npos length.
    if (name.find(filter.substr(start, end - start)) != std::string_view::npos) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

bool Bench::run(const std::string& filter, const std::filesystem::path& results) {
  nlohmann::json entries = nlohmann::json::array();
  bool all_ran = true;
  std::printf("%-44s %12s %12s %8s  %-18s %s\n", "measure", "value", "baseline", "ratio", "goal", "");
  for (auto& measure : measures_) {
    if (!filter.empty() && !matches(measure.name, filter)) continue;
    std::string error;
    std::vector<double> values, baselines;
    // One warm-up of each, then alternate so that both meet the same machine.
    bool ok = measure.measured(error) && measure.baseline(error);
    for (int run = 0; ok && run < measure.runs; ++run) {
      const auto v = measure.measured(error);
      // The baseline follows each measured run, so both sides alternate on the same machine state.
      const auto b = v ? measure.baseline(error) : std::nullopt;
      ok = v && b;
      if (ok) {
        values.push_back(*v);
        baselines.push_back(*b);
      }
    }
    // A failed measure is printed but left out of results.json, and the whole run then answers
    // false.
    if (!ok) {
      std::printf("%-44s FAILED: %s\n", measure.name.c_str(), error.c_str());
      std::fflush(stdout);
      all_ran = false;
      continue;
    }
    const double value = median(values), baseline = median(baselines);
    // A zero baseline gives ratio 0, which a ratio goal then counts as met.
    const double ratio = baseline > 0 ? value / baseline : 0;
    const bool met = measure.goal.met(value, ratio);
    // For example, value 12.4 ms against baseline 8 ms prints 1.55x.
    std::printf("%-44s %9.2f %-2s %9.2f %-2s %7.2fx  %-18s %s\n", measure.name.c_str(), value, measure.unit.c_str(),
                baseline, measure.unit.c_str(), ratio, measure.goal.text(measure.unit).c_str(), met ? "ok" : "MISSED");
    // Flushed after each row so the table shows progress during long runs.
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
  // The results are written even when some measures failed, holding only those that ran.
  std::ofstream(results) << entries.dump(2) << "\n";
  std::printf("Results: %s\n", results.c_str());
  return all_ran;
}

}  // namespace velno::bench
