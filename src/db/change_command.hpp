// The shared frame of the change commands (`change_service_order`, `change_inventory`,
// `change_finance`, `change_agenda`): one call, one action, all-or-nothing.
//
// In order; the first refusal ends the call with its sentence and nothing is left behind:
//   1. the area's `check` of the call (identifiers, the order's `source` …)
//   2. the canonical command text ("Comando inválido." when it cannot be written), capped by
//      the area's size rule (a text of exactly the cap passes)               — nothing opened yet
//   3. BEGIN IMMEDIATE
//   4. repetition by `request_id`: the same text applied before answers the target's current
//      state with nothing applied (`answer`, with `repeated` set); another text is refused with
//      the area's repetition sentence
//   5. the area's `check_target` (service orders: the order exists and its version matches)
//   6. the acting employee, by the area's `acting_employee` (its name goes into the event row)
//   7. the target id (the one named, or a new id for a creation) and the event id
//   8. the area's `prepare` (detail, version checks, gates, the version increment)
//   9. the action, by name from the area's table; another name answers `unknown_action`
//  10. the area's `finish` (detail members set after the action)
//  11. exactly one event row (event_rows.hpp), unless the action found its change already made
//      and wrote nothing (`unchanged`): then no row either, and the call answers as applied
//  12. COMMIT and `answer`, in the area's order (`answer_before_commit`: a failing read then
//      undoes the change; otherwise the change stays committed and the read's sentence is the
//      answer). The answer is a JSON value unless the area names another type (inventory
//      answers a JSON text written directly: its workspace holds whole lists)
// Database failures of the frame itself answer db_error_message's sentence, those of the
// event row and the COMMIT the area's `map_error`.
//
// An area plugs in with its rules and its table of actions, for example
//
//   constexpr db::ChangeAction<FinanceCommand> kActions[] = {{"account_save", save_account}, …};
//   const db::ChangeRules<FinanceCommand> kRules{.area = db::ChangeArea::finance,
//       .events = db::EventTable::finance, .check = db::check_envelope_ids,
//       .acting_employee = finance_employee, .prepare = start_detail, .actions = kActions,
//       .unknown_action = "Operação financeira desconhecida.", .map_error = finance_constraint_message,
//       .answer = changed_id};
//   std::expected<nlohmann::json, std::string> change_finance(const FinanceCommand& command, sqlite3* db) {
//     return db::run_change_command(db, command, kRules);
//   }
#pragma once

#include <sqlite3.h>

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "db/db_error.hpp"
#include "db/envelope.hpp"
#include "db/event_rows.hpp"

namespace velno::db {

// What the frame reads of a call, whatever the area's record.
struct ChangeCall {
  std::string_view request_id;
  std::string_view employee_id;
  std::string_view action;
  std::optional<std::string_view> target_id;  // none: a creation
};

ChangeCall change_call(const CommandEnvelope& envelope);  // the target is `entity_id`
ChangeCall change_call(const OrderChange& change);        // the target is `id`
inline std::expected<std::string, std::string> command_text(const CommandEnvelope& envelope) {
  return serialize_change_envelope(envelope);
}
inline std::expected<std::string, std::string> command_text(const OrderChange& change) {
  return serialize_order_change(change);
}

// The identifier check of an envelope: `request_id`, then `employee_id`, then `entity_id` when
// present, each by parse_record_id ("Identificador inválido.").
std::expected<void, std::string> check_envelope_ids(const CommandEnvelope& envelope);

// What one call carries from step to step, handed to the area's steps.
struct ChangeContext {
  sqlite3* db;
  std::string command;             // the canonical text, stored in the event row
  std::string target_id = {};      // step 7; an action may replace it (a reservation's own id)
  std::string target_kind = {};    // of a repetition: the agenda's "appointment" or "resource"
  std::string event_id = {};       // made before the action, so that rows it writes can carry it
  EventTable events;               // the area's; an action may choose another of the area's tables
  std::string employee_name = {};  // the acting employee's, from step 6
  nlohmann::json detail = nlohmann::json::object();  // the event row's detail
  bool repeated = false;      // step 4 found the same text: nothing ran
  bool unchanged = false;     // set by an action that wrote nothing: no event row (step 11)
};

template <class Change>
using ChangeStep = std::function<std::expected<void, std::string>(const Change&, ChangeContext&)>;

// One line of an area's table of actions.
template <class Change>
struct ChangeAction {
  std::string_view name;  // compared byte for byte
  ChangeStep<Change> apply;
};

// An area's frame. `check`, `check_target`, `prepare` and `finish` are optional.
template <class Change, class Answer = nlohmann::json>
struct ChangeRules {
  ChangeArea area;    // the size cap and its sentence; where and how repetition is looked up
  EventTable events;  // the event row's table
  std::function<std::expected<void, std::string>(const Change&)> check = {};
  ChangeStep<Change> check_target = {};
  // The acting employee's name, or the area's sentence for an unknown or archived one.
  std::function<std::expected<std::string, std::string>(sqlite3*, std::string_view employee_id)> acting_employee;
  ChangeStep<Change> prepare = {};
  std::span<const ChangeAction<Change>> actions;
  std::string_view unknown_action;
  ChangeStep<Change> finish = {};
  std::function<std::string(DbError)> map_error = db_error_message;
  std::function<std::expected<Answer, std::string>(const Change&, ChangeContext&)> answer;
  bool answer_before_commit = false;
};

// The frame without the area's record type, as run_change_command hands it down.
struct ChangeFrame {
  using Step = std::function<std::expected<void, std::string>(ChangeContext&)>;
  ChangeArea area;
  EventTable events;
  Step check_target, prepare, apply, finish;  // `apply` empty: the action is unknown
  std::function<std::expected<std::string, std::string>(sqlite3*, std::string_view)> acting_employee;
  std::string_view unknown_action;
  std::function<std::string(DbError)> map_error;
  Step answer;  // keeps the answer where run_change_command reads it
  bool answer_before_commit;
};
std::expected<void, std::string> run_change_frame(sqlite3* db, const ChangeCall& call, std::string command,
                                                  const ChangeFrame& frame);

// Runs one change call through the frame above (see the top of this file). The caller holds
// the database lock and no open transaction. Any refusal or failure rolls back everything
// the call wrote, the event row included.
template <class Change, class Answer>
std::expected<Answer, std::string> run_change_command(sqlite3* db, const Change& change,
                                                      const ChangeRules<Change, Answer>& rules) {
  if (rules.check) TRY(rules.check(change));
  auto command = TRY(command_text(change));
  const ChangeCall call = change_call(change);
  const auto bind = [&change](const ChangeStep<Change>& step) -> ChangeFrame::Step {
    if (!step) return {};
    return [&change, &step](ChangeContext& context) { return step(change, context); };
  };
  ChangeFrame::Step apply;
  for (const auto& action : rules.actions) {
    if (action.name == call.action) apply = bind(action.apply);
  }
  std::optional<Answer> answer;
  const ChangeFrame frame{
      .area = rules.area,
      .events = rules.events,
      .check_target = bind(rules.check_target),
      .prepare = bind(rules.prepare),
      .apply = std::move(apply),
      .finish = bind(rules.finish),
      .acting_employee = rules.acting_employee,
      .unknown_action = rules.unknown_action,
      .map_error = rules.map_error,
      .answer = [&change, &rules, &answer](ChangeContext& context) -> std::expected<void, std::string> {
        answer = TRY(rules.answer(change, context));
        return {};
      },
      .answer_before_commit = rules.answer_before_commit,
  };
  TRY(run_change_frame(db, call, std::move(command), frame));
  return std::move(*answer);
}

}  // namespace velno::db
