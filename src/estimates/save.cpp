// save_estimate: validation, then one write transaction, then the loader's answer.
#include "estimates/save.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "estimates/detail.hpp"
#include "estimates/events.hpp"
#include "estimates/forms.hpp"
#include "estimates/items.hpp"
#include "estimates/references.hpp"
#include "estimates/validation.hpp"

namespace velno::estimates {
namespace {

constexpr auto kRevisionClosed = "Revisão encerrada para edição. Crie uma nova revisão.";
constexpr auto kDraftChanged = "Orçamento atualizado em outra janela. Reabra antes de salvar.";
constexpr auto kVersionForNewEstimate = "Versão inválida para novo orçamento.";

// The draft named by the input is still a draft at the version the page read.
std::expected<void, std::string> check_draft(sqlite3* db, const EstimateInput& input) {
  // The id is dereferenced without a check because save_estimate calls this only when the input
  // names an id.
  auto row = TRY(db::Statement::prepare(db, "SELECT status,version FROM estimate_revisions WHERE id=?1", {*input.id}));
  if (!TRY(row.step())) return std::unexpected(kEstimateNotFound);
  // Status is tested before version, so a closed revision reports closed even when its version
  // also differs.
  if (row.text_view(0) != "draft") return std::unexpected(kRevisionClosed);
  // An absent expected_version compares unequal to any stored version, so saving an existing draft
  // without one is refused as changed.
  if (input.expected_version != row.integer(1)) return std::unexpected(kDraftChanged);
  return {};
}

std::expected<void, std::string> update_draft(sqlite3* db, const EstimateInput& input) {
  // Each save raises version by one and save_estimate appends one "saved" event, keeping the count
  // revision_history relies on.
  TRY(db::execute(db,
                  "UPDATE estimate_revisions SET customer_id=?2,vehicle_id=?3,employee_id=?4,inspection_id=?5,"
                  "issue_date=?6,valid_until=?7,notes=?8,conditions=?9,discount_kind=?10,discount_value=?11,"
                  "version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                  {*input.id, input.customer_id, input.vehicle_id, input.employee_id, input.inspection_id,
                   input.issue_date, input.valid_until, input.notes, input.conditions, input.discount_kind,
                   input.discount_value}));
  // The draft's items are replaced as a whole by the input's list.
  return replace_estimate_items(db, *input.id, input.items);
}

std::expected<void, std::string> insert_estimate(sqlite3* db, const EstimateInput& input,
                                                 const std::string& revision_id) {
  const std::string estimate_id = new_record_id();
  // The number is the current maximum plus one, computed inside the write transaction: the first
  // estimate gets 1, and after 41 comes 42.
  TRY(db::execute(db, "INSERT INTO estimates(id,number) VALUES(?1,(SELECT coalesce(MAX(number),0)+1 FROM estimates))",
                  {estimate_id}));
  // A new estimate starts at revision 1; status and version are left to the schema's values for a
  // new row.
  TRY(db::execute(db,
                  "INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,employee_id,"
                  "inspection_id,issue_date,valid_until,notes,conditions,discount_kind,discount_value) "
                  "VALUES(?1,?2,1,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)",
                  {revision_id, estimate_id, input.customer_id, input.vehicle_id, input.employee_id,
                   input.inspection_id, input.issue_date, input.valid_until, input.notes, input.conditions,
                   input.discount_kind, input.discount_value}));
  return {};
}

// The event's detail: the input as validated (descriptions trimmed; items sent without an id
// keep a null id, not the one made for their row).
std::string saved_detail(const EstimateInput& input) {
  std::string detail = R"({"authentication":false,"input":)";
  append_input_value(detail, input);
  detail += '}';
  return detail;
}

}  // namespace

std::expected<bridge::RawJson, std::string> save_estimate(EstimateInput input, sqlite3* db) {
  // Validation runs before the transaction on this moved-in copy, so the values it adjusts are the
  // ones written and recorded in the event.
  TRY(validate_estimate_input(input));
  // A new estimate's revision id is made up front so its row, items and event share it.
  const std::string revision_id = input.id ? *input.id : new_record_id();
  {
    auto transaction = TRY(db::Transaction::begin(db));
    // The employee is not required for saving a draft. Reference sentences come before the draft
    // and new-estimate checks below.
    TRY(check_estimate_references(db, input, false));
    if (input.id) {
      TRY(check_draft(db, input));
      TRY(update_draft(db, input));
    } else {
      // A new estimate must not carry an expected_version; this is refused inside the transaction,
      // after the reference checks.
      if (input.expected_version) return std::unexpected(kVersionForNewEstimate);
      TRY(insert_estimate(db, input, revision_id));
      TRY(insert_estimate_items(db, revision_id, input.items));
    }
    // The event is "saved" when the input named an existing draft and "created" otherwise.
    TRY(append_estimate_event(db, revision_id, input.id ? "saved" : "created", saved_detail(input)));
    TRY(transaction.commit());
  }
  // The answer is loaded after commit, from what was stored.
  return answer_estimate(db, revision_id);
}

}  // namespace velno::estimates
