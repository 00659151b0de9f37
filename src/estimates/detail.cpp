// load_estimate: six reads in one read transaction, then the totals and the identity.
#include "estimates/detail.hpp"

#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "estimates/columns.hpp"
#include "estimates/forms.hpp"
#include "estimates/identity.hpp"
#include "estimates/revision_history.hpp"
#include "json/canonical_json.hpp"
#include "json/json_document.hpp"
#include "json/json_text.hpp"
#include "json/record_reader.hpp"

namespace velno::estimates {
namespace {

using db::column_optional_text;
using db::column_text;
using db::DbError;

// A stored JSON text rewritten in the value form, or a database failure when it is not JSON.
std::expected<nlohmann::json, DbError> parse_stored_json(std::string_view text) {
  // Read in the stored mode; a parse failure carries the reader's message after the fixed prefix.
  auto document = json::parse_json(text, json::JsonReading::stored);
  if (!document) return std::unexpected(db::other_error("JSON armazenado inválido: " + document.error()));
  // Text after the root value, such as a second object, is refused rather than ignored.
  if (document->trailing()) return std::unexpected(db::other_error("JSON armazenado com caracteres a mais"));
  // Converted so callers can look up members such as "identity".
  return json::to_nlohmann(document->root());
}

std::expected<std::string, DbError> canonical_text(const nlohmann::json& value) {
  std::string out;
  // A false answer from the canonical writer becomes a database failure, like every fault in
  // stored data.
  if (!json::append_canonical_json(out, value)) return std::unexpected(db::other_error("JSON armazenado ilegível"));
  return out;
}

// Step 3: the revision row; false when there is none.
std::expected<bool, DbError> read_revision(sqlite3* db, std::string_view id, EstimateDetail& detail,
                                           std::optional<std::string>& stored_snapshot, std::int64_t& rowid) {
  // The column order here fixes the indexes read below; rowid at index 18 is kept for
  // read_revision_events.
  auto row = TRY(db::Statement::prepare(
      db,
      "SELECT id,estimate_id,revision,status,version,customer_id,vehicle_id,employee_id,inspection_id,issue_date,"
      "valid_until,notes,conditions,discount_kind,discount_value,snapshot,created_at,updated_at,rowid "
      "FROM estimate_revisions WHERE id=?1",
      {id}));
  // A missing row is not an error here: the caller turns false into kEstimateNotFound.
  if (!TRY(row.step())) return false;
  sqlite3_stmt* r = row.handle();
  detail.id = TRY(column_text(r, 0));
  detail.estimate_id = TRY(column_text(r, 1));
  detail.revision = TRY(column_integer(r, 2));
  detail.status = TRY(column_text(r, 3));
  detail.version = TRY(column_integer(r, 4));
  auto& data = detail.data;
  data.id = std::string(id);
  data.expected_version = detail.version;
  data.customer_id = TRY(column_text(r, 5));
  data.vehicle_id = TRY(column_text(r, 6));
  data.employee_id = TRY(column_optional_text(r, 7));
  data.inspection_id = TRY(column_optional_text(r, 8));
  data.issue_date = TRY(column_text(r, 9));
  data.valid_until = TRY(column_text(r, 10));
  data.notes = TRY(column_text(r, 11));
  data.conditions = TRY(column_text(r, 12));
  data.discount_kind = TRY(column_text(r, 13));
  data.discount_value = TRY(column_integer(r, 14));
  // The snapshot stays text here; the caller parses it.
  stored_snapshot = TRY(column_optional_text(r, 15));
  detail.created_at = TRY(column_text(r, 16));
  detail.updated_at = TRY(column_text(r, 17));
  rowid = TRY(column_integer(r, 18));
  return true;
}

std::expected<std::int64_t, DbError> read_number(sqlite3* db, std::string_view estimate_id) {
  auto row = TRY(db::Statement::prepare(db, "SELECT number FROM estimates WHERE id=?1", {estimate_id}));
  // Every revision must have its estimate header; a missing one is a database failure, not a
  // not-found.
  if (!TRY(row.step())) return std::unexpected(db::other_error("orçamento sem cabeçalho"));
  return column_integer(row.handle(), 0);
}

std::expected<std::vector<EstimateItem>, DbError> read_items(sqlite3* db, std::string_view id) {
  // ORDER BY position gives the items in their stored order; cost_cents and source_damage_id may
  // be NULL.
  auto rows = TRY(db::Statement::prepare(
      db,
      "SELECT category,description,unit,quantity_milli,price_cents,cost_cents,notes,category_label,id,"
      "source_damage_id FROM estimate_items WHERE revision_id=?1 ORDER BY position",
      {id}));
  std::vector<EstimateItem> items;
  while (TRY(rows.step())) {
    sqlite3_stmt* r = rows.handle();
    EstimateItem item;
    item.category = TRY(column_text(r, 0));
    item.description = TRY(column_text(r, 1));
    item.unit = TRY(column_text(r, 2));
    item.quantity_milli = TRY(column_integer(r, 3));
    item.price_cents = TRY(column_integer(r, 4));
    item.cost_cents = TRY(column_optional_integer(r, 5));
    item.notes = TRY(column_text(r, 6));
    item.category_label = TRY(column_text(r, 7));
    item.id = TRY(column_text(r, 8));
    item.source_damage_id = TRY(column_optional_text(r, 9));
    items.push_back(std::move(item));
  }
  return items;
}

std::expected<std::vector<RevisionEntry>, DbError> read_revisions(sqlite3* db, std::string_view estimate_id) {
  auto rows = TRY(db::Statement::prepare(
      db, "SELECT id,revision,status FROM estimate_revisions WHERE estimate_id=?1 ORDER BY revision DESC",
      {estimate_id}));
  std::vector<RevisionEntry> revisions;
  while (TRY(rows.step())) {
    sqlite3_stmt* r = rows.handle();
    // A braced list evaluates its elements left to right, so the three columns are read in index
    // order.
    revisions.push_back({TRY(column_text(r, 0)), TRY(column_integer(r, 1)), TRY(column_text(r, 2))});
  }
  return revisions;
}

// Steps 2 to 11, whose failures are all sentences of their own or database failures.
std::expected<EstimateDetail, std::string> load_in_transaction(sqlite3* db, std::string_view id) {
  // Deferred, so nothing is locked for writing, and all reads below see one consistent state.
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  EstimateDetail detail;
  std::optional<std::string> stored_snapshot;
  std::int64_t rowid = 0;
  // Found-or-not is the only sentence of this step; column type faults are database failures.
  if (!TRY(read_revision(db, id, detail, stored_snapshot, rowid))) return std::unexpected(kEstimateNotFound);
  std::optional<nlohmann::json> snapshot;
  // The snapshot is parsed before the other reads, so bad stored JSON refuses early.
  if (stored_snapshot) snapshot = TRY(parse_stored_json(*stored_snapshot));
  detail.number = TRY(read_number(db, detail.estimate_id));
  detail.data.items = TRY(read_items(db, id));
  // Totals are always computed from the items just read, even when a frozen snapshot holds its own
  // totals.
  detail.totals = TRY(compute_estimate_totals(detail.data.items, detail.data.discount_kind, detail.data.discount_value));
  if (snapshot) {
    const auto identity = snapshot->find("identity");
    // A snapshot without an identity member answers the literal "null"; one with that member
    // answers it in canonical text.
    detail.identity = identity == snapshot->end() ? "null" : TRY(canonical_text(*identity));
    detail.snapshot = TRY(canonical_text(*snapshot));
  } else {
    // With no stored snapshot, the identity is built live from the current references.
    detail.identity = TRY(estimate_identity_snapshot(db, detail.data));
  }
  // Events need the rowid and version, and decisions need the status and the events just read, so
  // these steps must stay in this order.
  detail.events = TRY(read_revision_events(db, id, rowid, detail.version));
  detail.decisions = TRY(read_revision_decisions(db, id, detail.status, detail.events));
  detail.revisions = TRY(read_revisions(db, detail.estimate_id));
  // The read transaction is committed only after every step succeeded; an earlier TRY return
  // leaves it to the Transaction object.
  TRY(transaction.commit());
  return detail;
}

}  // namespace

std::expected<EstimateDetail, std::string> load_estimate(sqlite3* db, std::string_view id) {
  // The id's shape is refused before any transaction opens.
  TRY(parse_record_id(id));
  return load_in_transaction(db, id);
}

std::expected<std::int64_t, std::string> highest_revision(sqlite3* db, std::string_view estimate_id) {
  auto row = TRY(db::Statement::prepare(db, "SELECT MAX(revision) FROM estimate_revisions WHERE estimate_id=?1",
                                        {estimate_id}));
  // An aggregate without GROUP BY always yields one row, so the step's true/false answer is not
  // looked at.
  TRY(row.step());
  return row.integer(0);
}

std::string estimate_detail_json(const EstimateDetail& detail) {
  std::string out;
  // Only a capacity hint; the text grows past it as needed.
  out.reserve(4096);
  // append_key with true opens the object with '{'; every later key adds ',' and the object is
  // closed by hand at the end.
  append_key(out, "id", true);
  append_text(out, detail.id);
  append_key(out, "estimate_id");
  append_text(out, detail.estimate_id);
  append_key(out, "number");
  json::append_json_integer(out, detail.number);
  append_key(out, "revision");
  json::append_json_integer(out, detail.revision);
  append_key(out, "status");
  append_text(out, detail.status);
  append_key(out, "version");
  json::append_json_integer(out, detail.version);
  append_key(out, "created_at");
  append_text(out, detail.created_at);
  append_key(out, "updated_at");
  append_text(out, detail.updated_at);
  append_key(out, "data");
  append_input_direct(out, detail.data);
  append_key(out, "totals");
  append_totals_direct(out, detail.totals);
  append_key(out, "identity");
  // identity is already JSON text, so it is appended raw, unlike event.detail below, which is
  // quoted as a string.
  out += detail.identity;
  append_key(out, "snapshot");
  // A missing snapshot is written as null.
  out += detail.snapshot ? *detail.snapshot : "null";
  append_key(out, "events");
  // Each element object is opened by its first append_key and closed by the lambda's '}'; keys
  // stay in byte order, so a new member goes at its sorted place.
  append_array(out, detail.events, [](std::string& o, const EstimateEvent& event) {
    append_key(o, "action", true);
    append_text(o, event.action);
    append_key(o, "created_at");
    append_text(o, event.created_at);
    append_key(o, "detail");
    append_text(o, event.detail);
    append_key(o, "sequence");
    json::append_json_integer(o, event.sequence);
    o += '}';
  });
  append_key(out, "decisions");
  append_array(out, detail.decisions, [](std::string& o, const EstimateDecision& decision) {
    append_key(o, "action", true);
    append_text(o, decision.action);
    append_key(o, "channel");
    append_text(o, decision.channel);
    append_key(o, "employee_id");
    append_text(o, decision.employee_id);
    append_key(o, "employee_name");
    append_text(o, decision.employee_name);
    append_key(o, "notes");
    append_text(o, decision.notes);
    append_key(o, "occurred_at");
    append_text(o, decision.occurred_at);
    append_key(o, "recorded_at");
    append_text(o, decision.recorded_at);
    append_key(o, "reference");
    append_text(o, decision.reference);
    append_key(o, "representative");
    append_text(o, decision.representative);
    o += '}';
  });
  append_key(out, "revisions");
  append_array(out, detail.revisions, [](std::string& o, const RevisionEntry& entry) {
    append_key(o, "id", true);
    append_text(o, entry.id);
    append_key(o, "revision");
    json::append_json_integer(o, entry.revision);
    append_key(o, "status");
    append_text(o, entry.status);
    o += '}';
  });
  out += '}';
  return out;
}

// load_estimate opens its own transaction, so this runs only after the caller's write transaction
// has been committed or ended.
std::expected<bridge::RawJson, std::string> answer_estimate(sqlite3* db, std::string_view id) {
  const auto detail = TRY(load_estimate(db, id));
  return bridge::RawJson{estimate_detail_json(detail)};
}

std::expected<bridge::RawJson, std::string> get_estimate(const bridge::RecordId& input, sqlite3* db) {
  // Gives the same answer an action gives after its commit, with no write.
  return answer_estimate(db, input.id);
}

}  // namespace velno::estimates
