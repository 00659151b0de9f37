// revise_estimate: the source read first, then one write transaction copying it.
#include "estimates/revise.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "estimates/detail.hpp"
#include "estimates/events.hpp"
#include "estimates/forms.hpp"
#include "estimates/items.hpp"
#include "json/json_text.hpp"

namespace velno::estimates {
namespace {

constexpr auto kSaveOrReopen = "Salve ou reabra a revisão antes de continuar.";
constexpr auto kRevisionNotFromLatest = "Crie a revisão a partir da versão mais recente.";
// The schema checks these links on every new revision; a source written before the vehicle
// changed owner, or before its inspection changed vehicle, can no longer be copied as it is.
constexpr auto kVehicleChangedOwner =
    "O veículo deste orçamento pertence agora a outro cliente. Crie um novo orçamento para o proprietário atual.";
constexpr auto kInspectionChangedVehicle =
    "A vistoria deste orçamento pertence agora a outro veículo. Crie um novo orçamento.";

std::expected<bool, std::string> exists(sqlite3* db, std::string_view sql, std::initializer_list<db::SqlValue> values) {
  auto row = TRY(db::Statement::prepare(db, sql, values));
  // An EXISTS query always answers one row; the result is false when no row comes back or the
  // value is 0.
  return TRY(row.step()) && row.integer(0) != 0;
}

// The same links as the schema's `estimate_link_insert`, tested on the source's references.
std::expected<void, std::string> check_links(sqlite3* db, const EstimateInput& source) {
  // Unlike check_estimate_references, no archived_at is tested here. An archived customer or
  // vehicle still lets a revision be copied; only ownership and the inspection's vehicle are
  // compared.
  if (!TRY(exists(db, "SELECT EXISTS(SELECT 1 FROM vehicles WHERE id=?1 AND customer_id=?2)",
                  {source.vehicle_id, source.customer_id}))) {
    return std::unexpected(kVehicleChangedOwner);
  }
  if (source.inspection_id &&
      !TRY(exists(db, "SELECT EXISTS(SELECT 1 FROM inspections WHERE id=?1 AND vehicle_id=?2)",
                  {*source.inspection_id, source.vehicle_id}))) {
    return std::unexpected(kInspectionChangedVehicle);
  }
  return {};
}

// This runs inside the write transaction, so version and status are read again under it after
// load_estimate read them outside it.
std::expected<void, std::string> check_source(sqlite3* db, const EstimateRevisionInput& input,
                                              const EstimateDetail& source) {
  auto row = TRY(db::Statement::prepare(db, "SELECT version,status FROM estimate_revisions WHERE id=?1", {input.id}));
  if (!TRY(row.step())) return std::unexpected(db::other_error("revisão ausente"));  // never deleted
  // For example, with expected_version 3 and a row at version 4, the revise is refused. It is also
  // refused for a draft at any version.
  if (row.integer(0) != input.expected_version || row.text_view(1) == "draft") return std::unexpected(kSaveOrReopen);
  // Only the highest revision may be copied: revising revision 2 while revision 3 exists is
  // refused.
  if (TRY(highest_revision(db, source.estimate_id)) != source.revision) return std::unexpected(kRevisionNotFromLatest);
  return {};
}

// For source revision 2 the detail becomes
// {"previous_approval_does_not_apply":true,"source_revision":2,"source_revision_id": followed by
// the id as append_text writes it, and then a closing brace.
std::string created_detail(const EstimateRevisionInput& input, const EstimateDetail& source) {
  std::string detail = R"({"previous_approval_does_not_apply":true,"source_revision":)";
  json::append_json_integer(detail, source.revision);
  detail += R"(,"source_revision_id":)";
  append_text(detail, input.id);
  detail += '}';
  return detail;
}

}  // namespace

std::expected<bridge::RawJson, std::string> revise_estimate(const EstimateRevisionInput& input, sqlite3* db) {
  // The source's data, items included, is loaded before the transaction and is what gets copied;
  // the checks inside the transaction judge the stored row.
  auto source = TRY(load_estimate(db, input.id));
  // The new id is made before the transaction so the INSERT, the items, the event and the final
  // answer all use the same one.
  const std::string revision_id = new_record_id();
  {
    auto transaction = TRY(db::Transaction::begin(db));
    TRY(check_source(db, input, source));
    TRY(check_links(db, source.data));
    // The header is copied straight from the source row with revision+1. Columns not listed, such
    // as status and version, take what the schema gives a new row.
    TRY(db::execute(db,
                    "INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,employee_id,"
                    "inspection_id,issue_date,valid_until,notes,conditions,discount_kind,discount_value) "
                    "SELECT ?2,estimate_id,revision+1,customer_id,vehicle_id,employee_id,inspection_id,issue_date,"
                    "valid_until,notes,conditions,discount_kind,discount_value FROM estimate_revisions WHERE id=?1",
                    {input.id, revision_id}));
    for (auto& item : source.data.items) item.id.reset();  // the copy's lines get ids of their own
    TRY(insert_estimate_items(db, revision_id, source.data.items));
    TRY(append_estimate_event(db, revision_id, "revision_created", created_detail(input, source)));
    TRY(transaction.commit());
  }
  // The answer is read after the block has committed the transaction.
  return answer_estimate(db, revision_id);
}

}  // namespace velno::estimates
