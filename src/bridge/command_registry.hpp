// The arms of the commands: how a call reaches its command. The command table (src/app) gives
// each command one line naming its arm, its input record and the area function it runs:
//
//   registry.locked<CustomerInput>("save_customer", registers::save_customer);
//
// The arms read the call in one fixed order — decode `input`, look up the managed state, take
// the database lock, run the command, release, answer — and answer every call exactly once,
// also when a command throws.
//
// A command is a plain function of its input first and its state second,
//   std::expected<T, std::string> command(const Input& input, State& state)
// (the input may also be taken by value: the arm hands it over by move). The error is one
// Portuguese sentence, passed to the page unchanged; the value T is answered by answer_value
// (answer.hpp): a text, a JSON value, a RawJson text, an optional, or nothing for null.
#pragma once

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/answer.hpp"
#include "bridge/app_handle.hpp"
#include "bridge/async_failures.hpp"
#include "bridge/command_input.hpp"
#include "bridge/command_names.hpp"
#include "bridge/exit_guard.hpp"
#include "bridge/job_pool.hpp"
#include "bridge/state_registry.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/lock.hpp"

namespace velno::bridge {

// The answer of a command whose area is not built yet.
inline constexpr std::string_view kNotAvailable = "Função ainda não disponível nesta versão.";

// One admitted call, owned by its arm (or its command task) from dispatch to answer.
struct Invoke {
  std::string_view command;  // the table's own name
  CallArguments arguments;
  std::shared_ptr<AppHandle> app;
  Responder responder;
};

// What an arm may use besides the call.
struct ArmContext {
  std::shared_ptr<StateRegistry> states;
  JobPool& pool;
};

// What a command task's checks and job receive: the calling window's application handle and
// the managed states.
struct JobContext {
  std::string_view command;
  AppHandle* app;  // null only where the caller supplied none (tests)
  std::shared_ptr<StateRegistry> states;

  // The managed state T, or the missing-state text naming parameter `key`.
  template <class T>
  std::expected<std::shared_ptr<T>, std::string> require(std::string_view key) const {
    if (auto state = states->find<T>()) return state;
    return std::unexpected(missing_state_text(key, command));
  }
};

// A check a command task makes on its decoded input before the job, in the task.
template <class Input>
using TaskCheck = std::function<std::expected<void, std::string>(const JobContext&, const Input&)>;

// A task check of one field of the input, for example the PDF check of the exports:
//   bridge::check_field(&ExportPdf::bytes, documents::validate_pdf_bytes)
template <class Input, class Field, class Check>
TaskCheck<Input> check_field(Field Input::*member, Check check) {
  return [member, check](const JobContext&, const Input& input) -> std::expected<void, std::string> {
    return check(input.*member);
  };
}

// The check of the `list_employee_inspections` arm: the id must be an identifier
// ("Identificador inválido."), taken as received.
template <class Input>
std::expected<void, std::string> check_record_id(const Input& input) {
  return parse_record_id(input.id);
}

// The check of `export_report_pdf`'s task: the database lock would be granted (it is taken
// and released at once, without touching the connection).
template <class Input>
TaskCheck<Input> check_database_available() {
  return [](const JobContext& context, const Input&) -> std::expected<void, std::string> {
    const auto database = TRY(context.require<db::Database>("store"));
    TRY(db::lock_database(*database));
    return {};
  };
}

class CommandRegistry {
 public:
  using Arm = std::function<void(Invoke&&, const ArmContext&)>;

  // Replaces the arm of `name`. A name outside the table is a programming error: it throws
  // std::invalid_argument while the commands are being registered at start-up.
  void set(std::string_view name, Arm arm) {
    const auto index = find_command(name);
    if (!index) throw std::invalid_argument("not a command of the table: " + std::string(name));
    arms_[*index] = std::move(arm);
  }
  const Arm* arm(std::size_t index) const { return arms_[index] ? &arms_[index] : nullptr; }

  // A command whose area is not built yet: answers "Função ainda não disponível nesta versão.".
  void pending(std::string_view name) {
    set(name, [](Invoke&& call, const ArmContext&) { call.responder.answer(Answer::reject(std::string(kNotAvailable))); });
  }

  // Common data arm: reads `input`, then the `Database` state (parameter `store`), takes the
  // lock, runs command(Input, db), releases the lock, answers. `db` is the held
  // db::DatabaseGuard& when the command takes one (it needs the file's path), else the
  // guard's connection, sqlite3*.
  template <InputRecord Input, class Command>
  void locked(std::string_view name, Command command) {
    set(name, [command](Invoke&& call, const ArmContext& context) {
      run_sync(call, [&] {
        auto input = read_command_input<Input>(call.command, call.arguments);
        if (!input) return Answer::reject(std::move(input.error()));
        return run_locked(call.command, context,
                          [&](db::DatabaseGuard& guard) { return call_locked(command, guard, std::move(*input)); });
      });
    });
  }

  // Data arm of a command without input: the arguments are not read at all. command(db)
  template <class Command>
  void locked_without_input(std::string_view name, Command command) {
    set(name, [command](Invoke&& call, const ArmContext& context) {
      run_sync(call, [&] {
        return run_locked(call.command, context, [&](db::DatabaseGuard& guard) { return call_locked(command, guard); });
      });
    });
  }

  // Data arm of an optional input: an absent `input` (or arguments that are not an object) and
  // null give the record's value-initialised default. command(Input, db)
  template <InputRecord Input, class Command>
  void locked_optional_input(std::string_view name, Command command) {
    set(name, [command](Invoke&& call, const ArmContext& context) {
      run_sync(call, [&] {
        auto input = read_optional_command_input<Input>(call.command, call.arguments);
        if (!input) return Answer::reject(std::move(input.error()));
        Input record = input->has_value() ? std::move(**input) : Input{};
        return run_locked(call.command, context,
                          [&](db::DatabaseGuard& guard) { return call_locked(command, guard, std::move(record)); });
      });
    });
  }

  // Data arm with a check of the input after the state lookup and before the lock
  // (`list_employee_inspections`). check(const Input&), command(Input, db)
  template <InputRecord Input, class Check, class Command>
  void checked_then_locked(std::string_view name, Check check, Command command) {
    set(name, [check, command](Invoke&& call, const ArmContext& context) {
      run_sync(call, [&] {
        auto input = read_command_input<Input>(call.command, call.arguments);
        if (!input) return Answer::reject(std::move(input.error()));
        auto database = context.states->find<db::Database>();
        if (!database) return Answer::reject(missing_state_text("store", call.command));
        if (auto checked = check(*input); !checked) return Answer::reject(std::move(checked.error()));
        return locked_body(*database,
                           [&](db::DatabaseGuard& guard) { return call_locked(command, guard, std::move(*input)); });
      });
    });
  }

  // Maintenance arm: reads `app`, then the `Database` state (parameter `db`); no lock — the
  // command takes the mutex itself. command(AppHandle*, db::Database&)
  template <class Command>
  void maintenance(std::string_view name, Command command) {
    set(name, [command](Invoke&& call, const ArmContext& context) {
      run_sync(call, [&] {
        auto database = context.states->find<db::Database>();
        if (!database) return Answer::reject(missing_state_text("db", call.command));
        return answer_from(command(call.app.get(), *database));
      });
    });
  }

  // Exit-guard arm: reads `input`, then the `ExitGuard` state (parameter `guard`); no database.
  // command(Input, ExitGuard&)
  template <InputRecord Input, class Command>
  void exit_guard(std::string_view name, Command command) {
    set(name, [command](Invoke&& call, const ArmContext& context) {
      run_sync(call, [&] {
        auto input = read_command_input<Input>(call.command, call.arguments);
        if (!input) return Answer::reject(std::move(input.error()));
        auto guard = context.states->find<ExitGuard>();
        if (!guard) return Answer::reject(missing_state_text("guard", call.command));
        return answer_from(command(std::move(*input), *guard));
      });
    });
  }

  // Asynchronous arm: the whole call moves into a command task on the pool and the arm returns
  // at once. The task reads `input`, makes `checks` in order, runs job(Input, const
  // JobContext&) and answers with its value or sentence; a job that does not complete (an
  // exception, or the pool shutting down first) answers the command's fixed failure text.
  template <InputRecord Input, class Job>
  void async(std::string_view name, Job job, std::vector<TaskCheck<Input>> checks = {}) {
    set(name, [job, checks](Invoke&& call, const ArmContext& context) {
      start_task(std::move(call), context, [job, checks](Invoke& task, const JobContext& job_context) {
        auto input = read_command_input<Input>(task.command, task.arguments);
        std::string().swap(task.arguments.json);  // the text of a 40 MB document is no longer needed
        if (!input) return Answer::reject(std::move(input.error()));
        for (const auto& check : checks) {
          if (auto checked = check(job_context, *input); !checked) return Answer::reject(std::move(checked.error()));
        }
        return answer_from(job(std::move(*input), job_context));
      });
    });
  }

  // Asynchronous arm of a command without input: job(const JobContext&).
  template <class Job>
  void async_without_input(std::string_view name, Job job) {
    set(name, [job](Invoke&& call, const ArmContext& context) {
      start_task(std::move(call), context,
                 [job](Invoke&, const JobContext& job_context) { return answer_from(job(job_context)); });
    });
  }

 private:
  // Runs a locked command with its input first and, as it takes it, the held guard or the
  // guard's connection.
  template <class Command, class... Input>
  static auto call_locked(Command& command, db::DatabaseGuard& guard, Input&&... input) {
    if constexpr (std::is_invocable_v<Command&, Input&&..., db::DatabaseGuard&>) {
      return command(std::forward<Input>(input)..., guard);
    } else {
      return command(std::forward<Input>(input)..., guard.connection());
    }
  }

  // Runs a synchronous arm's steps and answers; a fault answers kCallFailed.
  template <class Steps>
  static void run_sync(Invoke& call, Steps steps) {
    try {
      call.responder.answer(steps());
    } catch (...) {
      call.responder.answer(Answer::reject(std::string(kCallFailed)));
    }
  }

  // Looks up `Database` (parameter `store`) and runs the body under its lock.
  template <class Body>
  static Answer run_locked(std::string_view command, const ArmContext& context, Body body) {
    auto database = context.states->find<db::Database>();
    if (!database) return Answer::reject(missing_state_text("store", command));
    return locked_body(*database, body);
  }

  // Holds the lock exactly around the body. A body that throws unwinds through the guard, which
  // marks the database poisoned; the answer is written after the guard is released.
  template <class Body>
  static Answer locked_body(db::Database& database, Body body) {
    auto result = [&] {
      using Result = decltype(body(std::declval<db::DatabaseGuard&>()));
      auto guard = db::lock_database(database);
      if (!guard) return Result(std::unexpect, std::move(guard.error()));
      return body(*guard);
    }();
    return answer_from(std::move(result));
  }

  template <class Task>
  static void start_task(Invoke&& call, const ArmContext& context, Task task) {
    const std::string_view failure = async_failure_text(call.command);
    call.responder.set_fallback(std::string(failure));
    context.pool.submit([call = std::move(call), states = context.states, task, failure]() mutable {
      const JobContext job_context{call.command, call.app.get(), states};
      try {
        call.responder.answer(task(call, job_context));
      } catch (...) {
        call.responder.answer(Answer::reject(std::string(failure)));
      }
    });
  }

  std::array<Arm, kCommandCount> arms_;
};

}  // namespace velno::bridge
