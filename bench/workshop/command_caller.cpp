// The real dispatcher over a workshop's database (see command_caller.hpp).
#include "workshop/command_caller.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "app/command_table.hpp"
#include "app/managed_states.hpp"
#include "db/database.hpp"
#include "db/lock.hpp"

namespace velno::workshop {

CommandCaller::CommandCaller(const std::filesystem::path& database)
    : states_(std::make_shared<bridge::StateRegistry>()) {
  // The database must open before its connection is handed to the state registry that commands
  // read.
  auto opened = db::open_database(database);
  if (!opened) throw std::runtime_error(opened.error());
  app::manage_states(*states_, std::move(*opened));
  // Created only after manage_states, so the dispatcher starts with the database already
  // registered.
  dispatcher_ = std::make_unique<bridge::Dispatcher>(states_, app::register_commands, 2);
}

CommandAnswer CommandCaller::call(std::string_view command, std::string arguments) {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<CommandAnswer> answer;
  // The callback fills answer under the mutex and wakes the waiter. It may run on another thread,
  // or before dispatch returns.
  dispatcher_->dispatch({}, command, bridge::CallArguments{std::move(arguments)}, [&](bridge::Answer a) {
    std::lock_guard lock(mutex);
    answer = CommandAnswer{a.resolved, std::move(a.text)};
    answered.notify_one();
  });
  std::unique_lock lock(mutex);
  // The predicate covers spurious wakeups, and also a callback that ran before the wait began.
  answered.wait(lock, [&] { return answer.has_value(); });
  return std::move(*answer);
}

bool CommandCaller::with_connection(const std::function<bool(sqlite3*, std::string&)>& work, std::string& error) {
  const auto database = states_->find<db::Database>();
  auto guard = db::lock_database(*database);
  if (!guard) {
    error = guard.error();
    return false;
  }
  // The guard lives until work returns, so the lock covers all of work.
  return work(guard->connection(), error);
}

}  // namespace velno::workshop
