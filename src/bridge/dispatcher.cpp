// Admission and dispatch of command calls.
#include "bridge/dispatcher.hpp"

namespace velno::bridge {

Dispatcher::Dispatcher(std::shared_ptr<StateRegistry> states, const Registration& registration,
                       std::size_t pool_threads)
    : states_(std::move(states)), pool_(pool_threads) {
  // The body runs after every member exists, so the registration fills registry_ once, before any
  // call is dispatched.
  registration(registry_);
}

void Dispatcher::dispatch(const CallContext& context, std::string_view command, CallArguments arguments, Reply reply) {
  if (!application_access().admits(command, context.window_label, context.origin)) {
    // A refused call is answered at once, so the responder's empty fallback is never needed.
    Responder(std::move(reply), std::string()).answer(Answer::reject(not_allowed_text(command)));
    return;
  }
  // A false return leaves `reply` unmoved, so it can still answer the not-found text here.
  if (!invoke_dispatch(command, arguments, context.app, reply)) {
    Responder(std::move(reply), std::string()).answer(Answer::reject(not_found_text(command)));
  }
}

bool Dispatcher::invoke_dispatch(std::string_view command, CallArguments& arguments, std::shared_ptr<AppHandle> app,
                                 Reply& reply) {
  const auto index = find_command(command);
  if (!index) return false;
  const CommandRegistry::Arm* arm = registry_.arm(*index);
  if (!arm) return false;
  // The name is the table's own string, not the caller's view, so an asynchronous task can keep it
  // after dispatch returns.
  Invoke call{kCommandNames[*index], std::move(arguments), std::move(app),
              Responder(std::move(reply), std::string(kCallFailed))};
  try {
    (*arm)(std::move(call), ArmContext{states_, pool_});
  } catch (...) {
    // The arm answers its own faults; should one escape, the responder's fallback answers.
  }
  return true;
}

}  // namespace velno::bridge
