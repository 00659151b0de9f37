// The one door through which every command call of the page enters the core.
//
// Use (the desktop shell and the browser test host):
//
//   auto states = std::make_shared<bridge::StateRegistry>();
//   bridge::Dispatcher dispatcher(states, app::register_commands);  // the command table
//   ... start-up registers Database, Session and ExitGuard in `states` ...
//   dispatcher.dispatch(context, "load_workspace", {args_json}, [](bridge::Answer answer) {
//     answer.resolved ? resolve_page_promise(answer.text)           // JSON text of the value
//                     : reject_page_promise(answer.rejection_json());  // a JSON string
//   });
//
// Threads: call `dispatch` from one thread at a time, in arrival order (the desktop's command
// thread, app::PageCalls; the test host's serving loop). The desktop also dispatches
// `set_edit_guard`, which touches neither the database nor the pool, on its window's thread.
// - A synchronous command decodes, runs its body and calls `reply` before `dispatch` returns.
// - An asynchronous command (exports, photos, backups, the data check) returns at once; `reply`
//   is called later from a pool thread, so the shell must hop back to its main loop itself.
// Every call is answered exactly once: a refused name, an undecodable input, a missing state,
// a lock refusal, a body's sentence, a body that throws — each ends in one `reply`.
//
// `arguments.json` is the call's arguments object as the page sent it (for example
// {"input":{...}}); an empty text means no arguments. It is parsed only by commands that read
// `input`, on the thread that runs them. Set `arguments.raw_bytes` when the body was not JSON.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/answer.hpp"
#include "bridge/app_handle.hpp"
#include "bridge/command_input.hpp"
#include "bridge/command_registry.hpp"
#include "bridge/job_pool.hpp"
#include "bridge/permissions.hpp"
#include "bridge/state_registry.hpp"

namespace velno::bridge {

// Who made the call: the shell knows the calling window's label and whether the page is the
// application's own (served from the embedded files).
struct CallContext {
  std::string window_label = "main";
  CallOrigin origin = CallOrigin::local;
  std::shared_ptr<AppHandle> app;  // the calling window's application handle
};

class Dispatcher {
 public:
  using Registration = std::function<void(CommandRegistry&)>;

  // `registration` fills the command arms: the application's command table (src/app), over
  // which tests may lay their own commands. A command it leaves without an arm is not found.
  Dispatcher(std::shared_ptr<StateRegistry> states, const Registration& registration, std::size_t pool_threads = 32);
  // Waits for running command tasks; tasks not yet started answer their failure text.
  ~Dispatcher() = default;

  // Admits the call (capability "main": the 61 names, window `main`, local page), else answers
  // "Command <name> not allowed by ACL"; then runs the command's arm.
  void dispatch(const CallContext& context, std::string_view command, CallArguments arguments, Reply reply);

  // Runs the arm of an admitted call. False, with the call released unanswered, for a name
  // outside the table; the caller then answers "Command <name> not found".
  bool invoke_dispatch(std::string_view command, CallArguments& arguments, std::shared_ptr<AppHandle> app,
                       Reply& reply);

  StateRegistry& states() { return *states_; }

 private:
  std::shared_ptr<StateRegistry> states_;
  CommandRegistry registry_;
  JobPool pool_;  // last: destroyed first, finishing the tasks while everything else is alive
};

}  // namespace velno::bridge
