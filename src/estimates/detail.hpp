// The estimate loader: one revision whole (header, data and items, totals computed now,
// identity, stored snapshot, events, decisions and the estimate's revisions), the one shape in
// which the area hands a revision to the page and to the commands that act on it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/answer.hpp"
#include "bridge/record_id.hpp"
#include "estimates/records.hpp"
#include "estimates/totals.hpp"

namespace velno::estimates {

inline constexpr auto kEstimateNotFound = "Orçamento não encontrado.";

struct EstimateEvent {
  std::int64_t sequence = 0;
  std::string action;
  std::string detail;  // the stored JSON text, answered as a string
  std::string created_at;
};

struct EstimateDecision {
  std::string action;
  std::string occurred_at;
  std::string employee_id;
  std::string employee_name;
  std::string representative;
  std::string channel;
  std::string notes;
  std::string reference;
  std::string recorded_at;
};

struct RevisionEntry {
  std::string id;
  std::int64_t revision = 0;
  std::string status;
};

struct EstimateDetail {
  std::string id;
  std::string estimate_id;
  std::int64_t number = 0;
  std::int64_t revision = 0;
  std::string status;
  std::int64_t version = 0;
  std::string created_at;
  std::string updated_at;
  EstimateInput data;  // `id` the id as given, `expected_version` the stored version
  EstimateTotals totals;
  std::string identity;                 // JSON text: the frozen identity, or the live one of a draft; "null"
  std::optional<std::string> snapshot;  // the stored snapshot rewritten in the value form
  std::vector<EstimateEvent> events;        // oldest first
  std::vector<EstimateDecision> decisions;  // earliest recorded first
  std::vector<RevisionEntry> revisions;     // highest revision first
};

// Loads revision `id` inside a read transaction of its own, so it runs only while no
// transaction is open on `db`. Refusals: "Identificador inválido." (before any read),
// "Orçamento não encontrado.", a refusal of compute_estimate_totals or of the live identity,
// and db_error_message's sentence for any read failure (a stored snapshot that is not JSON
// among them). Writes nothing.
std::expected<EstimateDetail, std::string> load_estimate(sqlite3* db, std::string_view id);

// The highest revision number of the estimate: only that revision may be acted on or copied.
std::expected<std::int64_t, std::string> highest_revision(sqlite3* db, std::string_view estimate_id);

// The detail as the page receives it: header, `data` and `totals` in declared order, the
// other objects with their members in byte order.
std::string estimate_detail_json(const EstimateDetail& detail);

// The loader's answer for revision `id`, as every estimate command answers after its commit.
std::expected<bridge::RawJson, std::string> answer_estimate(sqlite3* db, std::string_view id);

// Command `get_estimate`: the answer for the revision `input.id`.
std::expected<bridge::RawJson, std::string> get_estimate(const bridge::RecordId& input, sqlite3* db);

}  // namespace velno::estimates
