// The generator's thin SQLite layer: statements that bind a row and run it, failing loudly.
// The generator is a tool, not a command: any refusal (a trigger, a check, a reference) means
// its sequences are wrong, so it stops the whole generation with the engine's message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velno::workshop {

struct GenerationFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs `sql` (one or more statements); throws GenerationFailed with the engine's message.
void exec(sqlite3* db, std::string_view sql);

// One prepared statement, reused for every row: `run(a, b, …)` binds the values to ?1, ?2, …
// (text, integers, nullopt for NULL), steps once and resets.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  template <typename... Values>
  void run(const Values&... values) {
    int index = 0;
    (bind(++index, values), ...);
    step();
  }

  // The first column of the one row that `values` select, as an integer.
  template <typename... Values>
  std::int64_t integer(const Values&... values) {
    int index = 0;
    (bind(++index, values), ...);
    return step_integer();
  }

 private:
  void bind(int index, std::string_view text);
  void bind(int index, const std::string& text) { bind(index, std::string_view(text)); }
  void bind(int index, const char* text) { bind(index, std::string_view(text)); }
  void bind(int index, std::int64_t value);
  void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
  void bind(int index, long long value) { bind(index, static_cast<std::int64_t>(value)); }
  void bind(int index, std::size_t value) { bind(index, static_cast<std::int64_t>(value)); }
  void bind(int index, std::nullopt_t);
  template <typename T>
  void bind(int index, const std::optional<T>& value) {
    if (value) bind(index, *value);
    else bind(index, std::nullopt);
  }
  void step();
  std::int64_t step_integer();

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  std::string sql_;
};

}  // namespace velno::workshop
