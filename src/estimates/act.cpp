// act_estimate: the revision read first, its texts checked, then one write transaction.
#include "estimates/act.hpp"

#include <algorithm>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "estimates/detail.hpp"
#include "estimates/events.hpp"
#include "estimates/forms.hpp"
#include "estimates/identity.hpp"
#include "estimates/references.hpp"
#include "estimates/validation.hpp"
#include "json/json_text.hpp"

namespace velno::estimates {
namespace {

constexpr auto kRevisionChanged = "Revisão atualizada em outra janela. Reabra o orçamento.";
constexpr auto kNotLatest = "Ações disponíveis apenas na revisão mais recente.";
constexpr auto kTransitionInvalid = "Transição de orçamento inválida.";
constexpr auto kIssueNeedsDraftWithItems = "Emita um rascunho com pelo menos um item.";
constexpr auto kRecorderMissing = "Selecione quem registrou a decisão.";
constexpr auto kRecorderInactive = "Selecione funcionário ativo para registrar a decisão.";
constexpr auto kWhenOrChannelInvalid = "Informe data/hora local e meio da confirmação.";
constexpr auto kTimeInvalid = "Horário inválido.";
constexpr auto kRepresentativeMissing = "Informe o nome do cliente ou representante informado.";
constexpr auto kReasonMissing = "Informe o motivo da recusa ou cancelamento.";

constexpr std::size_t kActionNotesLimit = 4000;
constexpr std::size_t kReferenceLimit = 500;
constexpr std::size_t kRepresentativeLimit = 120;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `occurred_at` is a local "YYYY-MM-DDTHH:MM" of exactly 16 ASCII characters, stored as entered.
std::expected<void, std::string> check_occurred_at(std::string_view text) {
  // The ASCII test makes every byte one character, so the fixed offsets below hold; a wrong
  // length, a non-ASCII byte, an unparsable date part or a missing 'T' all answer the date/channel
  // sentence.
  if (text.size() != 16 || std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) > 0x7f; }) ||
      !parse_civil_date(text.substr(0, 10)) || text[10] != 'T') {
    return std::unexpected(kWhenOrChannelInvalid);
  }
  const auto time = text.substr(11);
  if (!is_digit(time[0]) || !is_digit(time[1]) || time[2] != ':' || !is_digit(time[3]) || !is_digit(time[4])) {
    return std::unexpected(kTimeInvalid);
  }
  const int hour = (time[0] - '0') * 10 + (time[1] - '0');
  const int minute = (time[3] - '0') * 10 + (time[4] - '0');
  // Digits alone allow 24:00 or 12:60; this range test turns those into the time sentence.
  if (hour > 23 || minute > 59) return std::unexpected(kTimeInvalid);
  return {};
}

bool is_channel(std::string_view channel) {
  // Exact, case-sensitive comparison: "Phone" or " phone" is not a channel.
  for (const std::string_view code : {"presential", "phone", "whatsapp", "email", "other"}) {
    if (channel == code) return true;
  }
  return false;
}

// The stored status, once the version and the latest-revision tests have passed.
std::expected<std::string, std::string> checked_status(sqlite3* db, const EstimateAction& input,
                                                       const EstimateDetail& read) {
  auto row = TRY(db::Statement::prepare(db, "SELECT status,version FROM estimate_revisions WHERE id=?1", {input.id}));
  if (!TRY(row.step())) return std::unexpected(db::other_error("revisão ausente"));  // never deleted
  std::string status = row.text(0);
  const auto version = row.integer(1);
  // load_estimate read in its own earlier transaction, so the stored version is compared with both
  // the caller's and that read's; any change that bumped the version in between refuses here.
  if (version != input.expected_version || version != read.version) return std::unexpected(kRevisionChanged);
  // A newer revision of the same estimate makes this one closed to actions.
  if (TRY(highest_revision(db, read.estimate_id)) != read.revision) return std::unexpected(kNotLatest);
  return status;
}

// Freezes the snapshot: the data and totals as read, the identity built now, inside the
// transaction, from the same references.
std::expected<void, std::string> issue(sqlite3* db, const EstimateDetail& read, std::string_view status) {
  // Any status but draft, or a draft with no items, refuses; issuing an already issued revision is
  // therefore refused too.
  if (status != "draft" || read.data.items.empty()) return std::unexpected(kIssueNeedsDraftWithItems);
  TRY(check_estimate_references(db, read.data, true));
  const auto identity = TRY(estimate_identity_snapshot(db, read.data));
  // Members are written in byte order (data, identity, number, revision, totals), with data and
  // totals in their value forms, so the stored text is already in the value form.
  std::string snapshot = R"({"data":)";
  append_input_value(snapshot, read.data);
  snapshot += R"(,"identity":)" + identity + R"(,"number":)";
  json::append_json_integer(snapshot, read.number);
  snapshot += R"(,"revision":)";
  json::append_json_integer(snapshot, read.revision);
  snapshot += R"(,"totals":)";
  append_totals_value(snapshot, read.totals);
  snapshot += '}';
  // Status, snapshot and a bumped version change in one statement, so a later checked_status
  // against the old version fails.
  TRY(db::execute(db,
                  "UPDATE estimate_revisions SET status='issued',snapshot=?2,version=version+1,"
                  "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                  {read.id, snapshot}));
  return {};
}

// The recorder's name, read among the active employees.
std::expected<std::string, std::string> recorder_name(sqlite3* db, const std::optional<std::string>& employee_id) {
  if (!employee_id) return std::unexpected(kRecorderMissing);
  // The id's shape is checked before it reaches the query; an archived employee and an unknown one
  // both answer kRecorderInactive.
  TRY(parse_record_id(*employee_id));
  auto row = TRY(db::Statement::prepare(db, "SELECT name FROM employees WHERE id=?1 AND archived_at IS NULL",
                                        {*employee_id}));
  if (!TRY(row.step())) return std::unexpected(kRecorderInactive);
  return row.text(0);
}

std::expected<void, std::string> decide(sqlite3* db, const EstimateAction& input, std::string_view status) {
  // An issued revision takes any of the three decisions; a draft can only be cancelled, so a draft
  // with approved or refused answers kTransitionInvalid.
  const bool allowed = status == "issued" || (status == "draft" && input.action == "cancelled");
  if (!allowed) return std::unexpected(kTransitionInvalid);
  const auto employee_name = TRY(recorder_name(db, input.employee_id));
  if (!is_channel(input.channel)) return std::unexpected(kWhenOrChannelInvalid);
  TRY(check_occurred_at(input.occurred_at));
  // The representative is stored trimmed, while the notes are only tested trimmed and are stored
  // as given.
  const std::string representative(trim_unicode_whitespace(input.representative));
  // Approval needs a representative; refusal and cancellation need a reason in the notes instead.
  if (input.action == "approved" && representative.empty()) return std::unexpected(kRepresentativeMissing);
  if (input.action != "approved" && trim_unicode_whitespace(input.notes).empty()) {
    return std::unexpected(kReasonMissing);
  }
  const std::string decision_id = new_record_id();
  // The employee name read above is copied into the decision row beside the employee id, which
  // recorder_name already proved present.
  TRY(db::execute(db,
                  "INSERT INTO estimate_decisions(id,revision_id,action,occurred_at,employee_id,employee_name,"
                  "representative,channel,notes,reference) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
                  {decision_id, input.id, input.action, input.occurred_at, *input.employee_id, employee_name,
                   representative, input.channel, input.notes, input.reference}));
  // The action word becomes the new status, and the version bump refuses any caller still holding
  // the old version.
  TRY(db::execute(db,
                  "UPDATE estimate_revisions SET status=?2,version=version+1,"
                  "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                  {input.id, input.action}));
  return {};
}

std::string action_detail(const EstimateAction& input, const EstimateDetail& read) {
  // Members in byte order, as append_estimate_event expects; inspection_id is null when the data
  // has none.
  std::string detail = R"({"authentication":false,"inspection_id":)";
  append_optional_text(detail, read.data.inspection_id);
  detail += R"(,"manual_record":true,"notes":)";
  append_text(detail, input.notes);
  detail += '}';
  return detail;
}

}  // namespace

std::expected<bridge::RawJson, std::string> act_estimate(const EstimateAction& input, sqlite3* db) {
  // Read before the write transaction opens, since load_estimate begins a transaction of its own.
  const auto read = TRY(load_estimate(db, input.id));
  // Text checks come before any write, so an over-long field refuses without opening a
  // transaction.
  TRY(check_estimate_text(input.notes, kActionNotesLimit));
  TRY(check_estimate_text(input.reference, kReferenceLimit));
  TRY(check_estimate_text(input.representative, kRepresentativeLimit));
  {
    // The block's scope ends the transaction object before answer_estimate opens its read
    // transaction; an early return inside leaves it uncommitted, which per the header changes
    // nothing.
    auto transaction = TRY(db::Transaction::begin(db));
    const auto status = TRY(checked_status(db, input, read));
    if (input.action == "issued") {
      TRY(issue(db, read, status));
    } else if (input.action == "approved" || input.action == "refused" || input.action == "cancelled") {
      TRY(decide(db, input, status));
    } else {
      // An unknown action is refused only after the version and latest-revision checks, so a stale
      // revision answers kRevisionChanged first.
      return std::unexpected(kTransitionInvalid);
    }
    // Every accepted action, issue or decision, appends exactly one event before the commit.
    TRY(append_estimate_event(db, input.id, input.action, action_detail(input, read)));
    TRY(transaction.commit());
  }
  // The answer is read again after the commit, so it shows the new status, version, snapshot and
  // event.
  return answer_estimate(db, input.id);
}

}  // namespace velno::estimates
