// The shared frame of the change commands (see change_command.hpp).
#include "db/change_command.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"

namespace velno::db {
namespace {

// Runs an optional step.
std::expected<void, std::string> run_step(const ChangeFrame::Step& step, ChangeContext& context) {
  if (!step) return {};
  return step(context);
}

// Ends the transaction and answers, in the area's order.
std::expected<void, std::string> commit_and_answer(Transaction& transaction, const ChangeFrame& frame,
                                                   ChangeContext& context) {
  // With answer_before_commit, the answer's result is taken before COMMIT, and only the COMMIT's
  // failure passes through the area's map_error.
  if (frame.answer_before_commit) {
    TRY(frame.answer(context));
    return map_error(transaction.commit(), frame.map_error);
  }
  // Here the COMMIT comes first, so a failing answer is returned after the change is already
  // stored.
  TRY(map_error(transaction.commit(), frame.map_error));
  return frame.answer(context);
}

}  // namespace

ChangeCall change_call(const CommandEnvelope& envelope) {
  // A missing entity_id becomes an empty target, which run_change_frame treats as a creation and
  // gives a new id.
  return {envelope.request_id, envelope.employee_id, envelope.action,
          envelope.entity_id ? std::optional<std::string_view>(*envelope.entity_id) : std::nullopt};
}

ChangeCall change_call(const OrderChange& change) {
  // An order change always names its id, so it never takes the creation path.
  return {change.request_id, change.employee_id, change.action, std::string_view(change.id)};
}

std::expected<void, std::string> check_envelope_ids(const CommandEnvelope& envelope) {
  // The identifiers are checked in this order, and the first bad one's sentence is the answer.
  TRY(parse_record_id(envelope.request_id));
  TRY(parse_record_id(envelope.employee_id));
  if (envelope.entity_id) TRY(parse_record_id(*envelope.entity_id));
  return {};
}

std::expected<void, std::string> run_change_frame(sqlite3* db, const ChangeCall& call, std::string command,
                                                  const ChangeFrame& frame) {
  // The size check runs before BEGIN, so an oversized command never opens a transaction.
  TRY(check_command_size(frame.area, command));
  auto transaction = TRY(Transaction::begin(db));
  ChangeContext context{.db = db, .command = std::move(command), .events = frame.events};

  // On a repetition, check_target, the employee lookup, the action and the event row are all
  // skipped, and the target comes from the earlier request.
  if (const auto prior = TRY(find_prior_request(db, frame.area, call.request_id, context.command))) {
    context.repeated = true;
    context.target_id = prior->target_id;
    context.target_kind = prior->target_kind;
    return commit_and_answer(transaction, frame, context);
  }
  TRY(run_step(frame.check_target, context));
  context.employee_name = TRY(frame.acting_employee(db, call.employee_id));
  context.target_id = call.target_id ? std::string(*call.target_id) : new_record_id();
  // The event id is made before prepare and the action, so rows they write can carry it.
  context.event_id = new_record_id();
  TRY(run_step(frame.prepare, context));
  // Unknown actions are refused only after prepare has run, so a refusal from prepare wins.
  if (!frame.apply) return std::unexpected(std::string(frame.unknown_action));
  TRY(frame.apply(context));
  TRY(run_step(frame.finish, context));
  if (context.unchanged) return commit_and_answer(transaction, frame, context);

  const EventRow row{.request_id = std::string(call.request_id),
                     .command = context.command,
                     .target_id = context.target_id,
                     .action = std::string(call.action),
                     .detail = context.detail,
                     .employee_id = std::string(call.employee_id),
                     .employee_name = context.employee_name};
  // The action may have switched context.events to another of the area's tables.
  TRY(map_error(append_event_row(db, context.events, row, context.event_id), frame.map_error));
  return commit_and_answer(transaction, frame, context);
}

}  // namespace velno::db
