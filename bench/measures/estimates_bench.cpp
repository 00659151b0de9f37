// Estimates: one revision of an estimate with 10 revisions × 200 items, the whole list, and
// saving a draft of 200 items, each beside the same rows done by SQLite alone.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/harness.hpp"

namespace velno::bench {
namespace {

// Items per draft, and so per revision of the estimate built by ten_revisions.
constexpr int kItems = 200;

// The revision detail as JSON by SQLite alone: the same rows (header, number, items in order,
// events, decisions, sibling revisions, the stored snapshot) with the totals summed in SQL.
constexpr auto kDetailJsonSql = R"sql(
SELECT json_object(
  'id', r.id, 'estimate_id', r.estimate_id, 'number', e.number, 'revision', r.revision, 'status', r.status,
  'version', r.version, 'created_at', r.created_at, 'updated_at', r.updated_at,
  'data', json_object('id', r.id, 'expected_version', r.version, 'customer_id', r.customer_id,
    'vehicle_id', r.vehicle_id, 'employee_id', r.employee_id, 'inspection_id', r.inspection_id,
    'issue_date', r.issue_date, 'valid_until', r.valid_until, 'notes', r.notes, 'conditions', r.conditions,
    'discount_kind', r.discount_kind, 'discount_value', r.discount_value,
    'items', (SELECT json_group_array(json_object('source_damage_id', source_damage_id, 'id', id,
        'category', category, 'category_label', category_label, 'description', description, 'unit', unit,
        'quantity_milli', quantity_milli, 'price_cents', price_cents, 'cost_cents', cost_cents, 'notes', notes))
      FROM (SELECT * FROM estimate_items WHERE revision_id = r.id ORDER BY position))),
  'totals', (SELECT json_object('lines', json_group_array((quantity_milli * price_cents + 500) / 1000),
      'subtotal', sum((quantity_milli * price_cents + 500) / 1000),
      'known_cost', sum((quantity_milli * cost_cents + 500) / 1000), 'partial_cost', max(cost_cents IS NULL))
    FROM (SELECT * FROM estimate_items WHERE revision_id = r.id ORDER BY position)),
  'identity', json_extract(r.snapshot, '$.identity'),
  'snapshot', json(r.snapshot),
  'events', (SELECT json_group_array(json_object('action', action, 'created_at', created_at, 'detail', detail,
      'sequence', sequence)) FROM (SELECT * FROM estimate_events WHERE revision_id = r.id ORDER BY sequence)),
  'decisions', (SELECT json_group_array(json_object('action', action, 'channel', channel, 'employee_id', employee_id,
      'employee_name', employee_name, 'notes', notes, 'occurred_at', occurred_at, 'recorded_at', recorded_at,
      'reference', reference, 'representative', representative))
    FROM (SELECT * FROM estimate_decisions WHERE revision_id = r.id ORDER BY recorded_at)),
  'revisions', (SELECT json_group_array(json_object('id', id, 'revision', revision, 'status', status))
    FROM (SELECT id, revision, status FROM estimate_revisions WHERE estimate_id = r.estimate_id ORDER BY revision DESC)))
FROM estimate_revisions r JOIN estimates e ON e.id = r.estimate_id WHERE r.id = ?1
)sql";

// Every estimate's latest revision as JSON by SQLite alone: the names from the snapshot or the
// registers, the items summed and the discount taken in SQL.
constexpr auto kListJsonSql = R"sql(
SELECT json_group_array(json_object('id', id, 'estimate_id', estimate_id, 'number', number, 'revision', revision,
  'status', status, 'customer', customer, 'vehicle', brand || ' ' || model, 'plate', plate,
  'issue_date', issue_date, 'valid_until', valid_until,
  'total', subtotal - CASE discount_kind WHEN 'fixed' THEN discount_value
                                         ELSE (subtotal * discount_value + 5000) / 10000 END))
FROM (
  SELECT r.id, r.estimate_id, e.number, r.revision, r.status, r.issue_date, r.valid_until, r.discount_kind,
         r.discount_value,
         CASE WHEN r.snapshot IS NULL THEN c.name ELSE coalesce(r.snapshot ->> '$.identity.customer.name', '') END
           AS customer,
         CASE WHEN r.snapshot IS NULL THEN v.brand ELSE coalesce(r.snapshot ->> '$.identity.vehicle.brand', '') END
           AS brand,
         CASE WHEN r.snapshot IS NULL THEN v.model ELSE coalesce(r.snapshot ->> '$.identity.vehicle.model', '') END
           AS model,
         CASE WHEN r.snapshot IS NULL THEN v.plate ELSE coalesce(r.snapshot ->> '$.identity.vehicle.plate', '') END
           AS plate,
         coalesce((SELECT sum((quantity_milli * price_cents + 500) / 1000) FROM estimate_items WHERE revision_id = r.id), 0)
           AS subtotal
  FROM estimate_revisions r
  JOIN estimates e ON e.id = r.estimate_id
  LEFT JOIN customers c ON r.snapshot IS NULL AND c.id = r.customer_id
  LEFT JOIN vehicles v ON r.snapshot IS NULL AND v.id = r.vehicle_id
  WHERE r.revision = (SELECT MAX(revision) FROM estimate_revisions WHERE estimate_id = r.estimate_id)
  ORDER BY r.created_at DESC, r.id)
)sql";

// A draft input of 200 items for the workshop's first active customer, vehicle and employee.
nlohmann::json draft_input(Bench& bench) {
  // The active vehicle with the highest rowid whose customer is also active, fetched in one query
  // as "vehicle id|customer id".
  const auto vehicle = bench.scalar(
      "SELECT v.id||'|'||v.customer_id FROM vehicles v JOIN customers c ON c.id=v.customer_id "
      "WHERE v.archived_at IS NULL AND c.archived_at IS NULL ORDER BY v.rowid DESC LIMIT 1");
  // Splits the pair at the bar: the vehicle id before it, the customer id after it.
  const auto bar = vehicle.find('|');
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < kItems; ++i) {
    // Items 0, 3, 6… are labor and the rest parts, and every fourth item has no cost; item 4, for
    // example, is parts with quantity_milli 1004, price_cents 1148 and a null cost, a line of
    // (1004 × 1148 + 500) / 1000 = 1153 cents in the SQL baselines.
    items.push_back({{"category", i % 3 == 0 ? "labor" : "parts"}, {"description", "Item de medida " + std::to_string(i)},
                     {"unit", "unit"}, {"quantity_milli", 1000 + i}, {"price_cents", 1000 + 37 * i},
                     {"cost_cents", i % 4 == 0 ? nlohmann::json(nullptr) : nlohmann::json(600 + i)}, {"notes", ""}});
  }
  // Null id and expected_version, as for a first save; the 500 percent discount is taken in
  // kListJsonSql as (subtotal × 500 + 5000) / 10000, so a 100000-cent subtotal loses 5000.
  return {{"id", nullptr}, {"expected_version", nullptr}, {"customer_id", vehicle.substr(bar + 1)},
          {"vehicle_id", vehicle.substr(0, bar)},
          {"employee_id", bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY rowid LIMIT 1")},
          {"inspection_id", nullptr}, {"issue_date", "2026-03-02"}, {"valid_until", "2026-03-17"},
          {"notes", "Orçamento de medida"}, {"conditions", "Validade de 15 dias."}, {"discount_kind", "percent"},
          {"discount_value", 500}, {"items", items}};
}

// Calls `command` with {"input": input}; the parsed answer, or null with `error` set.
nlohmann::json call(Bench& bench, const char* command, const nlohmann::json& input, std::string& error) {
  // The input is wrapped as {"input": …} and sent as text, the shape the page uses.
  const auto answer = bench.workshop().caller().call(command, nlohmann::json{{"input", input}}.dump());
  if (!answer.resolved) {
    // The command's name is put before its answer so a failure in a chain of calls shows which
    // step failed.
    error = std::string(command) + ": " + answer.text;
    return nullptr;
  }
  // A resolved answer is parsed as JSON; nlohmann throws if the text is not valid JSON.
  return nlohmann::json::parse(answer.text);
}

nlohmann::json act(const nlohmann::json& detail, const nlohmann::json& employee, const char* action) {
  // The id and current version come from the last detail returned, so each act names the version
  // the previous call left; the other fields are fixed values.
  return {{"id", detail["id"]}, {"expected_version", detail["version"]}, {"action", action},
          {"employee_id", employee}, {"occurred_at", "2026-03-03T10:00"}, {"representative", "Cliente"},
          {"channel", "phone"}, {"notes", "Revisão pedida"}, {"reference", ""}};
}

// An estimate of 10 revisions of 200 items each (nine refused, the tenth issued): its tenth
// revision's id, or empty with `error` set.
std::string ten_revisions(Bench& bench, std::string& error) {
  // One draft is saved, then issued; each of the first nine revisions is then refused and revised
  // into the next one, and the tenth stays issued.
  auto input = draft_input(bench);
  auto detail = call(bench, "save_estimate", input, error);
  // The loop also stops at once when the first save failed and returned null.
  for (int revision = 1; !detail.is_null(); ++revision) {
    detail = call(bench, "act_estimate", act(detail, input["employee_id"], "issued"), error);
    // After the tenth issue the loop ends with `detail` holding the issued tenth revision.
    if (detail.is_null() || revision == 10) break;
    detail = call(bench, "act_estimate", act(detail, input["employee_id"], "refused"), error);
    if (detail.is_null()) break;
    // Revising the refused revision returns the detail of the new one, which the next round
    // issues.
    detail = call(bench, "revise_estimate", {{"id", detail["id"]}, {"expected_version", detail["version"]}}, error);
  }
  // Any failed call leaves `detail` null, and the empty id tells the caller which error to print.
  return detail.is_null() ? "" : detail["id"].get<std::string>();
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_estimates) {
  std::string error;
  // The estimate is built once, at registration, before any measure runs.
  const auto revision = ten_revisions(bench, error);
  // On failure the error is only printed; the measures below are still registered, with an empty
  // id.
  if (revision.empty()) std::fprintf(stderr, "estimates: %s\n", error.c_str());
  // The revision id is both the command's input and ?1 of kDetailJsonSql.
  bench.read("estimates/get_estimate 10 revisions x 200 items", Goal::within_ms(10), "get_estimate",
             R"({"input":{"id":")" + revision + R"("}})", kDetailJsonSql, {revision});
  // No input text and no binds: the list takes every estimate's latest revision.
  bench.read("estimates/list_estimates", Goal::ratio_at_most(2), "list_estimates", "", kListJsonSql);
  // Registered again through cold_read with the same name, goal, command and SQL.
  bench.cold_read("estimates/list_estimates", Goal::ratio_at_most(2), "list_estimates", "", kListJsonSql);

  // Saving a draft of 200 items again (its data and every item rewritten in place, one event)
  // against a bare transaction writing the same rows into another draft of 200 items.
  auto saved = call(bench, "save_estimate", draft_input(bench), error);
  // A second draft, written only by the baseline, so the command and the bare transaction never
  // touch the same rows.
  auto other = call(bench, "save_estimate", draft_input(bench), error);
  if (saved.is_null() || other.is_null()) std::fprintf(stderr, "estimates: %s\n", error.c_str());
  // Shared by every copy of the measured closure, so the version written back after one run is the
  // one the next run sends; it is null if the first save failed.
  auto input = std::make_shared<nlohmann::json>(saved.is_null() ? nlohmann::json() : saved["data"]);
  std::vector<std::pair<std::string, std::vector<std::string>>> statements;
  if (!other.is_null()) {
    const std::string id = other["id"];
    // Columns set to themselves still rewrite the header row, as a save that changes nothing
    // would; the version is raised by one.
    statements.push_back({"UPDATE estimate_revisions SET customer_id=customer_id,vehicle_id=vehicle_id,employee_id=employee_id,"
                          "inspection_id=inspection_id,issue_date='2026-03-02',valid_until='2026-03-17',notes=notes,"
                          "conditions=conditions,discount_kind='percent',discount_value=500,version=version+1,"
                          "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1", {id}});
    for (const auto& item : other["data"]["items"]) {
      // The header UPDATE is already in `statements`, so the first item gets position 0, the
      // second 1, and so on to 199; numbers are inlined with dump(), so a null cost becomes SQL
      // NULL.
      statements.push_back({"UPDATE estimate_items SET position=" + std::to_string(statements.size() - 1) +
                                ",category=?2,description=?3,unit='unit',quantity_milli=" + item["quantity_milli"].dump() +
                                ",price_cents=" + item["price_cents"].dump() + ",cost_cents=" + item["cost_cents"].dump() +
                                ",notes='',category_label='',source_damage_id=NULL WHERE id=?1",
                            {item["id"].get<std::string>(), item["category"].get<std::string>(),
                             item["description"].get<std::string>()}});
    }
    // One event whose detail holds the saved input, matching the one event a save writes.
    statements.push_back({"INSERT INTO estimate_events(revision_id,action,detail) VALUES(?1,'saved',?2)",
                          {id, nlohmann::json{{"authentication", false}, {"input", other["data"]}}.dump()}});
  }
  bench.add({.name = "estimates/save_estimate 200 items",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&bench, input](std::string& failure) {
               // Saves the same data again; a failed call ends the run with `failure` set.
               const auto detail = call(bench, "save_estimate", *input, failure);
               if (detail.is_null()) return false;
               (*input)["expected_version"] = detail["version"];
               // The version from the answer was stored in the input, so the next run saves
               // against the current version.
               return true;
             }),
             .baseline = timed(bench.bare_transaction_on_application(statements))});
}

}  // namespace velno::bench
