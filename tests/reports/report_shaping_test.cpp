// The report engine's queries against the plain statements they replace, on a generated
// workshop: for every kind and several filter combinations, the row source, the page, the summary
// and the whole-database estimate counts answer exactly what the plain statements answer.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/db_test_support.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "reports/catalogue.hpp"
#include "reports/dashboard.hpp"
#include "reports/engine.hpp"
#include "reports/request.hpp"
#include "reports/shared_counts.hpp"
#include "support/scoped_time_zone.hpp"
#include "workshop/generator.hpp"

namespace velno::test {
namespace {

using nlohmann::json;
using reports::PeriodBasis;
using reports::ReportRead;

// ---- the plain statements ------------------------------------------------------------------

#define PART_RESOURCE_NAMES                                                                      \
  "COALESCE((SELECT group_concat(resource_name,' · ') FROM (SELECT resource_name FROM "           \
  "appointment_resources WHERE appointment_id=a.id ORDER BY resource_id)),'')"
// Order matters: cancellation beats payment and payment beats lateness; ?11 is today, compared as
// text, which orders YYYY-MM-DD dates correctly. Example: 1000 due yesterday with 1000 paid is
// paid, with 400 paid overdue; due tomorrow with 400 paid it is partial.
#define PART_TITLE_STATUS                                                                        \
  "CASE WHEN t.cancelled_at IS NOT NULL THEN 'cancelled' WHEN t.paid_cents=t.amount_cents THEN "  \
  "'paid' WHEN t.due_date<?11 THEN 'overdue' WHEN t.paid_cents>0 THEN 'partial' ELSE 'open' END"
// True when any revision of the estimate is approved, not only the revision in the row.
#define PART_APPROVAL_TEST \
  "EXISTS(SELECT 1 FROM estimate_revisions ar WHERE ar.estimate_id=e.id AND ar.status='approved')"
// True when an order was opened from an approved revision of the estimate.
#define PART_ORDER_TEST                                                                           \
  "EXISTS(SELECT 1 FROM service_orders o JOIN estimate_revisions ar ON ar.id=o.source_revision_id " \
  "WHERE ar.estimate_id=e.id AND ar.status='approved')"

// The derived columns a plain row source exposes, each an SQL expression over the kind's aliases,
// appended as _date, _employee and so on. The defaults neutralise a filter: with _employee NULL
// any chosen employee matches nothing, '[]' holds no specialty, and flags at 0 never meet a status
// shortcut. Every kind sets date, search and status, which have no default.
struct Fragments {
  std::string_view date;
  std::string_view employee = "NULL";
  std::string_view specialties = "'[]'";
  std::string_view search;
  std::string_view category = "''";
  std::string_view account = "NULL";
  std::string_view direction = "''";
  std::string_view amount = "NULL";
  std::string_view status;
  std::string_view active = "0";
  std::string_view late = "0";
  std::string_view blocked = "0";
  std::string_view low = "0";
  std::string_view open = "0";
  std::string_view pending = "0";
};

// One kind's plain statement: the columns its rows show, its FROM clause with aliases, and its
// derived expressions.
struct PlainKind {
  std::string_view kind;
  std::string_view select;
  std::string_view source;
  Fragments fragments;
};

// Ten plain statements, matched to report kinds by name. Purchases round each line half up,
// (quantity_milli × unit_cost_cents + 500) / 1000, so 1500 at 333 gives 500; titles take
// paid_cents as the sum of their entries, reversals included; approved keeps only each estimate's
// highest approved revision with its latest recorded decision; conversions date each estimate by
// its earliest well-formed issue, rewritten as Z text.
const PlainKind kPlainKinds[] = {
    {.kind = "orders",
     .select = "o.id,o.number,o.created_at,json_extract(o.identity,'$.customer.name') AS customer,json_extract("
               "o.identity,'$.vehicle.plate') AS plate,o.employee_name,o.status,o.due_date,o.notes",
     .source = "service_orders o",
     .fragments = {.date = "o.created_at",
                   .employee = "o.employee_id",
                   .specialties = "(SELECT json_group_array(DISTINCT specialty) FROM service_order_tasks WHERE "
                                  "order_id=o.id)",
                   .search = "CAST(o.number AS TEXT)||' '||COALESCE(json_extract(o.identity,'$.customer.name'),'')||"
                             "' '||COALESCE(json_extract(o.identity,'$.vehicle.plate'),'')||' '||o.employee_name||' '"
                             "||o.notes",
                   .status = "o.status",
                   .active = "o.status NOT IN('completed','delivered','cancelled')",
                   .late = "o.status NOT IN('completed','delivered','cancelled') AND o.due_date<>'' AND "
                           "o.due_date<?11"}},
    {.kind = "tasks",
     .select = "t.id,o.id AS order_id,o.number AS order_number,t.description,t.specialty,t.employee_name,t.status,"
               "t.priority,COALESCE(NULLIF(t.due_date,''),o.due_date) AS due_date,p.stage_code,p.block_reason,"
               "p.block_notes,t.notes",
     .source = "service_order_tasks t JOIN service_orders o ON o.id=t.order_id LEFT JOIN "
               "service_order_task_production p ON p.task_id=t.id",
     .fragments = {.date = "o.created_at",
                   .employee = "t.employee_id",
                   .specialties = "json_array(t.specialty)",
                   .search = "CAST(o.number AS TEXT)||' '||t.description||' '||t.specialty||' '||t.employee_name||' '"
                             "||COALESCE(p.block_notes,'')||' '||t.notes",
                   .status = "t.status",
                   .active = "t.status NOT IN('completed','cancelled') AND o.status NOT "
                             "IN('completed','delivered','cancelled')",
                   .late = "t.status NOT IN('completed','cancelled') AND o.status NOT "
                           "IN('completed','delivered','cancelled') AND COALESCE(NULLIF(t.due_date,''),o.due_date)<>'' "
                           "AND COALESCE(NULLIF(t.due_date,''),o.due_date)<?11",
                   .blocked = "p.block_reason IS NOT NULL AND t.status NOT IN('completed','cancelled') AND o.status "
                              "NOT IN('completed','delivered','cancelled')"}},
    {.kind = "agenda",
     .select = "a.id,a.order_id,a.number,a.title,a.customer_name,a.vehicle_label,a.employee_name,a.specialty_label,"
               PART_RESOURCE_NAMES " AS resource_names,a.starts_at,a.ends_at,a.status,a.priority,a.overlap_reason,"
               "a.notes",
     .source = "appointments a",
     .fragments = {.date = "a.starts_at",
                   .employee = "a.employee_id",
                   .specialties = "json_array(a.specialty)",
                   .search = "CAST(a.number AS TEXT)||' '||a.title||' '||a.customer_name||' '||a.vehicle_label||' '||"
                             "COALESCE(a.employee_name,'')||' '||a.notes||' '||" PART_RESOURCE_NAMES,
                   .status = "a.status",
                   .active = "a.status IN('scheduled','arrived','in_progress')"}},
    {.kind = "stock",
     .select = "p.id,p.sku,p.name,p.product_type,p.category,p.manufacturer_reference,p.location,"
               "p.acquisition_cost_cents,p.suggested_price_cents,p.unit,p.balance_milli,p.reserved_milli,"
               "p.available_milli,p.minimum_milli,CASE WHEN p.archived_at IS NULL THEN 'active' ELSE 'archived' END "
               "AS status",
     .source = "(SELECT a.*,b.balance_milli,b.reserved_milli,b.balance_milli-b.reserved_milli AS available_milli FROM "
               "inventory_products a JOIN inventory_product_balances b ON b.id=a.id) p",
     .fragments = {.date = "p.created_at",
                   .search = "p.sku||' '||p.name||' '||p.category||' '||p.manufacturer_reference||' '||p.location",
                   .category = "p.category",
                   .status = "CASE WHEN p.archived_at IS NULL THEN 'active' ELSE 'archived' END",
                   .active = "p.archived_at IS NULL",
                   .low = "p.archived_at IS NULL AND p.balance_milli<p.minimum_milli"}},
    {.kind = "movements",
     .select = "m.id,m.created_at,p.sku,p.name,p.unit,m.quantity_milli,m.kind AS status,m.order_id,o.number AS "
               "order_number,e.employee_name,m.notes",
     .source = "inventory_movements m JOIN inventory_products p ON p.id=m.product_id JOIN inventory_events e ON "
               "e.id=m.event_id LEFT JOIN service_orders o ON o.id=m.order_id",
     .fragments = {.date = "m.created_at",
                   .employee = "e.employee_id",
                   .search = "p.sku||' '||p.name||' '||e.employee_name||' '||m.notes",
                   .status = "m.kind"}},
    {.kind = "purchases",
     .select = "p.id,p.number,p.created_at,p.supplier_name,p.status,p.due_date,p.notes,COALESCE((SELECT "
               "sum((i.quantity_milli*i.unit_cost_cents+500)/1000) FROM purchase_items i WHERE i.purchase_id=p.id),0) "
               "AS amount_cents,(SELECT employee_name FROM inventory_events WHERE entity_id=p.id AND "
               "action='purchase_save' ORDER BY sequence LIMIT 1) AS employee_name",
     .source = "purchase_orders p",
     .fragments = {.date = "p.created_at",
                   .employee = "(SELECT employee_id FROM inventory_events WHERE entity_id=p.id AND "
                               "action='purchase_save' ORDER BY sequence LIMIT 1)",
                   .search = "CAST(p.number AS TEXT)||' '||p.supplier_name||' '||p.notes",
                   .amount = "COALESCE((SELECT sum((i.quantity_milli*i.unit_cost_cents+500)/1000) FROM purchase_items "
                             "i WHERE i.purchase_id=p.id),0)",
                   .status = "p.status",
                   .active = "p.status IN('ordered','partial')",
                   .pending = "p.status IN('ordered','partial')"}},
    {.kind = "titles",
     .select = "t.id,t.number,t.direction,t.description,t.party_name,t.category,t.due_date,t.amount_cents,"
               "t.paid_cents,CASE WHEN t.cancelled_at IS NULL THEN t.amount_cents-t.paid_cents ELSE 0 END AS "
               "remaining_cents," PART_TITLE_STATUS " AS status,t.source_kind,COALESCE((SELECT 'OS '||printf('%06d',"
               "json_extract(l.commercial_snapshot,'$.number'))||' · ' FROM finance_order_links l WHERE "
               "l.title_id=t.id),'')||COALESCE(json_extract(t.source_snapshot,'$.description'),'Manual') AS "
               "source_description,t.notes,(SELECT employee_name FROM finance_events WHERE entity_id=t.id AND "
               "action IN('title_create','order_charge') ORDER BY sequence LIMIT 1) AS employee_name",
     .source = "(SELECT a.*,COALESCE((SELECT sum(amount_cents) FROM finance_entries WHERE title_id=a.id),0) AS "
               "paid_cents FROM finance_titles a) t",
     .fragments = {.date = "t.due_date",
                   .employee = "(SELECT employee_id FROM finance_events WHERE entity_id=t.id AND action "
                               "IN('title_create','order_charge') ORDER BY sequence LIMIT 1)",
                   .search = "CAST(t.number AS TEXT)||' '||t.description||' '||t.party_name||' '||t.category||' '||"
                             "t.notes",
                   .category = "t.category",
                   .direction = "t.direction",
                   .amount = "CASE WHEN t.cancelled_at IS NULL THEN t.amount_cents-t.paid_cents ELSE 0 END",
                   .status = PART_TITLE_STATUS,
                   .active = "t.cancelled_at IS NULL AND t.paid_cents<t.amount_cents",
                   .late = "t.cancelled_at IS NULL AND t.paid_cents<t.amount_cents AND t.due_date<?11",
                   .open = "t.cancelled_at IS NULL AND t.paid_cents<t.amount_cents"}},
    {.kind = "cash",
     .select = "e.id,e.entry_date,a.name AS account_name,e.kind AS status,t.number AS title_number,t.direction,"
               "t.description,t.party_name,t.category,e.signed_cents,e.notes,f.employee_name,e.account_id,e.title_id",
     .source = "finance_entries e JOIN finance_accounts a ON a.id=e.account_id JOIN finance_events f ON "
               "f.id=e.event_id LEFT JOIN finance_titles t ON t.id=e.title_id",
     .fragments = {.date = "e.entry_date",
                   .employee = "f.employee_id",
                   .search = "a.name||' '||COALESCE(t.description,'')||' '||COALESCE(t.party_name,'')||' '||"
                             "COALESCE(t.category,'')||' '||e.notes",
                   .category = "COALESCE(t.category,'')",
                   .account = "e.account_id",
                   .direction = "COALESCE(t.direction,'')",
                   .amount = "e.signed_cents",
                   .status = "e.kind"}},
    {.kind = "approved",
     .select = "r.id,e.number,r.revision,json_extract(r.snapshot,'$.identity.customer.name') AS customer,"
               "json_extract(r.snapshot,'$.identity.vehicle.plate') AS plate,d.occurred_at AS approval_at,"
               "d.employee_name,json_extract(r.snapshot,'$.totals.total') AS amount_cents",
     .source = "estimate_revisions r JOIN estimates e ON e.id=r.estimate_id LEFT JOIN estimate_decisions d ON "
               "d.id=(SELECT id FROM estimate_decisions WHERE revision_id=r.id AND action='approved' ORDER BY "
               "recorded_at DESC,id LIMIT 1) WHERE r.status='approved' AND NOT EXISTS(SELECT 1 FROM "
               "estimate_revisions n WHERE n.estimate_id=r.estimate_id AND n.status='approved' AND "
               "n.revision>r.revision)",
     .fragments = {.date = "substr(d.occurred_at,1,10)",
                   .employee = "d.employee_id",
                   .specialties = "(SELECT json_group_array(DISTINCT category) FROM estimate_items WHERE "
                                  "revision_id=r.id)",
                   .search = "CAST(e.number AS TEXT)||' '||COALESCE(json_extract(r.snapshot,'$.identity.customer."
                             "name'),'')||' '||COALESCE(json_extract(r.snapshot,'$.identity.vehicle.plate'),'')",
                   .amount = "json_extract(r.snapshot,'$.totals.total')",
                   .status = "'approved'"}},
    {.kind = "conversions",
     .select = "r.id,e.id AS estimate_id,e.number,r.revision,ev.created_at AS first_issued_at,COALESCE(json_extract("
               "r.snapshot,'$.identity.customer.name'),'') AS customer,COALESCE(json_extract(r.snapshot,'$.identity."
               "vehicle.plate'),'') AS plate,(" PART_APPROVAL_TEST ") AS has_approval,(" PART_ORDER_TEST
               ") AS has_order,CASE WHEN " PART_APPROVAL_TEST " THEN 'Sim' ELSE 'Não' END AS approved_label,CASE "
               "WHEN " PART_ORDER_TEST " THEN 'Sim' ELSE 'Não' END AS order_label",
     .source = "estimates e JOIN estimate_events ev ON ev.sequence=(SELECT ee.sequence FROM estimate_events ee JOIN "
               "estimate_revisions er ON er.id=ee.revision_id WHERE er.estimate_id=e.id AND ee.action='issued' AND "
               "julianday(ee.created_at) IS NOT NULL AND length(ee.created_at)>=20 AND substr(ee.created_at,11,1)='T' "
               "AND (substr(ee.created_at,-1)='Z' OR (substr(ee.created_at,-6,1) IN('+','-') AND "
               "substr(ee.created_at,-3,1)=':')) ORDER BY julianday(ee.created_at),ee.sequence LIMIT 1) JOIN "
               "estimate_revisions r ON r.id=ev.revision_id",
     .fragments = {.date = "strftime('%Y-%m-%dT%H:%M:%fZ',ev.created_at)",
                   .search = "CAST(e.number AS TEXT)||' '||COALESCE(json_extract(r.snapshot,'$.identity.customer."
                             "name'),'')||' '||COALESCE(json_extract(r.snapshot,'$.identity.vehicle.plate'),'')",
                   .status = "''"}},};

// ?1 and ?2 bound the period; ?3 employee, ?4 specialty, ?5 a status or shortcut name, ?6 a LIKE
// pattern over velno_search of the search text with backslash escapes, ?7 category, ?8 account, ?9
// direction; ?10 must be 0 or 1 and ?11 non-null. An empty text or null in ?3 to ?9 disables its
// filter. Since ?11 always appears, the statement takes eleven parameters whatever the period
// clause.
constexpr auto kPlainFilters =
    " AND (?3 IS NULL OR r._employee=?3) AND (?4='' OR EXISTS(SELECT 1 FROM json_each(r._specialties) WHERE "
    "value=?4)) AND (?5='' OR r._status=?5 OR (?5='active' AND r._active=1) OR (?5='overdue' AND r._late=1) OR "
    "(?5='blocked' AND r._blocked=1) OR (?5='low_stock' AND r._low=1) OR (?5='open_balance' AND r._open=1) OR "
    "(?5='pending_purchase' AND r._pending=1)) AND velno_search(r._search) LIKE ?6 ESCAPE '\\' AND (?7='' OR "
    "r._category=?7) AND (?8 IS NULL OR r._account=?8) AND (?9='' OR r._direction=?9) AND ?10 IN(0,1) AND ?11 IS "
    "NOT NULL";

// Builds "SELECT <columns>,<expr> AS _date,… FROM <source>" with the derived columns in this fixed
// order, so every kind's rows carry the same fifteen underscore columns beside its own.
std::string plain_row_source(const PlainKind& kind) {
  const Fragments& f = kind.fragments;
  const std::pair<std::string_view, std::string_view> derived[] = {
      {f.date, "_date"},         {f.employee, "_employee"}, {f.specialties, "_specialties"}, {f.search, "_search"},
      {f.category, "_category"}, {f.account, "_account"},   {f.direction, "_direction"},     {f.amount, "_amount"},
      {f.status, "_status"},     {f.active, "_active"},     {f.late, "_late"},               {f.blocked, "_blocked"},
      {f.low, "_low"},           {f.open, "_open"},         {f.pending, "_pending"},
  };
  std::string sql = "SELECT " + std::string(kind.select);
  for (const auto& [fragment, name] : derived) sql += "," + std::string(fragment) + " AS " + std::string(name);
  return sql + " FROM " + std::string(kind.source);
}

// Chooses the period clause: none when the current state is asked or the basis is none; inclusive
// at both ends for civil dates, so 2026-03-05 to 2026-03-06 keeps both days; overlap of starts_at
// and ends_at with the bounds for interval; otherwise half-open on instants, ?1 ≤ _date < ?2, as
// 03:00Z to the next day's 03:00Z.
std::string plain_filtered(const PlainKind& kind, const ReportRead& request, PeriodBasis basis) {
  std::string period = "r._date>=?1 AND r._date<?2";
  if (request.current || basis == PeriodBasis::none) {
    period = "1=1";
  } else if (basis == PeriodBasis::civil) {
    period = "r._date>=?1 AND r._date<=?2";
  } else if (basis == PeriodBasis::interval) {
    period = "r.starts_at<?2 AND r.ends_at>?1";
  }
  return "(" + plain_row_source(kind) + ") r WHERE (" + period + ")" + kPlainFilters;
}

// Count, amount as the sum of _amount, and kind-specific sums that stay constant 0 for other
// kinds, so every kind answers the same keys. Cash income adds settlements on receivable titles as
// signed and expense negates those on payable ones; titles add originals not cancelled and
// remaining balances by direction. unknown_amounts counts null amounts, COALESCE turning an empty
// set's null into 0.
std::string plain_summary(std::string_view kind, const std::string& filtered) {
  std::string income = "0", expense = "0", original = "0", receivable = "0", payable = "0";
  if (kind == "cash") {
    income = "CASE WHEN r._status IN('payment','payment_reversal') AND r._direction='receivable' THEN r._amount ELSE 0 END";
    expense = "CASE WHEN r._status IN('payment','payment_reversal') AND r._direction='payable' THEN -r._amount ELSE 0 END";
  } else if (kind == "titles") {
    original = "CASE WHEN r._status<>'cancelled' THEN r.amount_cents ELSE 0 END";
    receivable = "CASE WHEN r._direction='receivable' THEN r._amount ELSE 0 END";
    payable = "CASE WHEN r._direction='payable' THEN r._amount ELSE 0 END";
  }
  return "SELECT count(*) AS count,velno_sum128(r._amount) AS amount_cents,velno_sum128(" + income +
         ") AS income_cents,velno_sum128(" + expense + ") AS expense_cents,velno_sum128(" + original +
         ") AS original_cents,velno_sum128(" + receivable + ") AS receivable_cents,velno_sum128(" + payable +
         ") AS payable_cents,COALESCE(sum(CASE WHEN r._amount IS NULL THEN 1 ELSE 0 END),0) AS unknown_amounts FROM " +
         filtered;
}

// The dashboard's own three queries.
constexpr auto kPlainBalance =
    "SELECT velno_sum128(balance) AS balance FROM(SELECT a.id,COALESCE(sum(e.signed_cents),0) AS balance FROM "
    "finance_accounts a LEFT JOIN finance_entries e ON e.account_id=a.id WHERE a.archived_at IS NULL GROUP BY a.id)";
// Settlement totals per day over an inclusive range of entry dates; the inner join to titles drops
// entries without a title, as the cash summary's empty direction does.
constexpr auto kPlainDaily =
    "SELECT e.entry_date,velno_sum128(CASE WHEN t.direction='receivable' THEN e.signed_cents ELSE 0 END) AS "
    "income_cents,velno_sum128(CASE WHEN t.direction='payable' THEN -e.signed_cents ELSE 0 END) AS expense_cents FROM "
    "finance_entries e JOIN finance_titles t ON t.id=e.title_id WHERE e.kind IN('payment','payment_reversal') AND "
    "e.entry_date>=?1 AND e.entry_date<=?2 GROUP BY e.entry_date ORDER BY e.entry_date";
// Counts per order status over the whole table, whatever the period.
constexpr auto kPlainOrderStatuses = "SELECT status,count(*) AS count FROM service_orders GROUP BY status ORDER BY status";
// Not a statement on its own: the filtered conversions source is appended, giving emitted,
// approved and converted counts, with COALESCE making an empty cohort 0.
constexpr auto kPlainCohort =
    "SELECT count(*) emitted,COALESCE(sum(has_approval),0) approved,COALESCE(sum(has_order),0) converted FROM ";

// Counts current approvals, each estimate's highest approved revision, that have no approval
// decision whose occurred_at holds at least ten characters.
constexpr auto kPlainUndatedApprovals =
    "SELECT count(*) FROM estimate_revisions r WHERE r.status='approved' AND NOT EXISTS(SELECT 1 FROM estimate_revisions "
    "n WHERE n.estimate_id=r.estimate_id AND n.status='approved' AND n.revision>r.revision) AND NOT EXISTS(SELECT 1 FROM "
    "estimate_decisions WHERE revision_id=r.id AND action='approved' AND length(occurred_at)>=10)";
// Counts estimates with a revision holding a snapshot but no issue event in the shape the
// conversions source accepts, so they can never join a cohort.
constexpr auto kPlainUntrackedEmissions =
    "SELECT count(*) FROM estimates e WHERE EXISTS(SELECT 1 FROM estimate_revisions r WHERE r.estimate_id=e.id AND "
    "r.snapshot IS NOT NULL) AND NOT EXISTS(SELECT 1 FROM estimate_events ev JOIN estimate_revisions r ON "
    "r.id=ev.revision_id WHERE r.estimate_id=e.id AND ev.action='issued' AND julianday(ev.created_at) IS NOT NULL AND "
    "length(ev.created_at)>=20 AND substr(ev.created_at,11,1)='T' AND (substr(ev.created_at,-1)='Z' OR "
    "(substr(ev.created_at,-6,1) IN('+','-') AND substr(ev.created_at,-3,1)=':')))";

// ---- the generated workshop ------------------------------------------------------------------

constexpr auto kToday = "2026-03-02";

// The database is generated once for the whole suite and edited in SetUpTestSuite; every test
// reads the same static connection.
class ShapedReports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    auto generated = workshop::generate_workshop(folder_->path(), {.factor = 0.004});
    ASSERT_TRUE(generated) << generated.error();
    ASSERT_EQ(sqlite3_open(generated->database.c_str(), &db_), SQLITE_OK);
    // Registers the connection's own SQL functions, which the plain statements call as
    // velno_search and velno_sum128.
    ASSERT_TRUE(db::register_sql_functions(db_));
    add_estimate_edge_rows();
    // Titles named again by later creating events, by someone else: the first one still names
    // who created them.
    exec("INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) SELECT "
         "'again-'||id,'again-'||request_id,command,entity_id,'title_create',detail,employee_id,'Outra pessoa' FROM "
         "finance_events WHERE action='order_charge' ORDER BY sequence DESC LIMIT 40");
    // Titles and orders due after any real today, so that the dashboard's overdue figures (read
    // against the clock's today) differ from its open ones.
    for (const auto* direction : {"receivable", "payable"}) {
      // Twenty manual titles per direction are copied with numbers raised by 1000000 and due dates
      // 2099-01-01 to 2099-01-09, number % 9 + 1 giving one digit; having no entries, they stay
      // open yet not overdue.
      exec("INSERT INTO finance_titles(id,number,direction,category,description,amount_cents,due_date,party_kind,"
           "customer_id,supplier_id,party_name,notes) SELECT 'future-'||id,number+1000000,direction,category,"
           "description,amount_cents,'2099-01-0'||(number%9+1),party_kind,customer_id,supplier_id,party_name,notes FROM "
           "finance_titles WHERE source_kind='manual' AND direction='" + std::string(direction) +
           "' ORDER BY number LIMIT 20");
    }
    // Two active orders due far ahead, with two past due below, make the late count a strict part
    // of the active count, as the final checks need.
    exec("UPDATE service_orders SET due_date='2099-01-01' WHERE id IN(SELECT id FROM service_orders WHERE status NOT "
         "IN('completed','delivered','cancelled') ORDER BY number LIMIT 2)");
    exec("UPDATE service_orders SET due_date='2020-01-01' WHERE id IN(SELECT id FROM service_orders WHERE status NOT "
         "IN('completed','delivered','cancelled') ORDER BY number DESC LIMIT 2)");
    // An order of every status created in the year: the generator writes none in draft and few
    // cancelled ones.
    exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,employee_id,"
         "employee_name,identity,status,due_date,notes,delivered_at,delivered_by,delivered_name,created_at,updated_at) "
         "SELECT 'status-'||s.value||'-'||o.id,o.number+3000000+s.key,'status-'||s.value||'-'||o.request_id,"
         "o.request_payload,o.customer_id,o.vehicle_id,o.employee_id,o.employee_name,o.identity,s.value,o.due_date,"
         "o.notes,o.delivered_at,o.delivered_by,o.delivered_name,'2026-01-1'||s.key||'T12:00:00.000Z',o.updated_at FROM "
         "json_each('[\"draft\",\"open\",\"in_progress\",\"waiting_parts\",\"completed\",\"delivered\",\"cancelled\"]') s "
         "CROSS JOIN (SELECT * FROM service_orders WHERE status='delivered' ORDER BY number DESC LIMIT 1) o");
  }
  // The connection is closed before the folder holding its file is deleted.
  static void TearDownTestSuite() {
    sqlite3_close(db_);
    delete folder_;
  }

  // Rows the generator does not write (the history tables take inserts only): approval
  // decisions recorded at the same instant as an existing one, with ids sorting before and after
  // it; later approvals without an informed date; malformed issue events earlier than the real
  // ones; and an issued estimate whose only issue event is malformed.
  static void add_estimate_edge_rows() {
    // Copies up to six approval decisions, the batch chosen by offset in id order, under a new id
    // prefix with the given occurred and recorded expressions; ids with five or more hyphens are
    // left out of the source set.
    const auto copy_decisions = [](std::string_view prefix, std::string_view occurred, std::string_view recorded,
                                   int offset) {
      exec("INSERT INTO estimate_decisions(id,revision_id,action,occurred_at,employee_id,employee_name,representative,"
           "channel,recorded_at) SELECT '" + std::string(prefix) + "'||id,revision_id,'approved'," + std::string(occurred) +
           ",employee_id,employee_name,representative,channel," + std::string(recorded) +
           " FROM estimate_decisions WHERE action='approved' AND id NOT LIKE '%-%-%-%-%-%' ORDER BY id LIMIT 6 OFFSET " +
           std::to_string(offset));
    };
    // The 00- and zz- copies keep the originals' recorded_at, so three decisions tie; in id order
    // the 00- copy decides, dating those approvals 2025-06-01T10:00.
    copy_decisions("00-", "'2025-06-01T10:00'", "recorded_at", 0);
    copy_decisions("zz-", "'2025-07-01T10:00'", "recorded_at", 0);
    // The un- copies are recorded a day later with an empty occurred_at, so they decide and their
    // date, the substring of '', falls in no period; the originals' dated decisions keep these
    // revisions out of the undated count.
    copy_decisions("un-", "''", "strftime('%Y-%m-%dT%H:%M:%fZ',recorded_at,'+1 day')", 20);
    // Copies of real issues at the same instant with a space for the T: julianday reads them, but
    // the eleventh-character test rejects them.
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT revision_id,'issued','{}',"
         "replace(created_at,'T',' ') FROM estimate_events WHERE action='issued' ORDER BY sequence LIMIT 5");
    // With no zone and only 19 characters this fails both the length and the suffix tests;
    // accepting it would move these estimates' first issue to 2016 and out of the period.
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT revision_id,'issued','{}',"
         "'2016-01-01T10:00:00' FROM estimate_events WHERE action='issued' ORDER BY sequence LIMIT 5 OFFSET 40");
    // The edge revision gets a snapshot while its only issue has a space for the T, making an
    // untracked emission; approved with no decision, it is also an undated approval, so both
    // whole-database counts exceed 0.
    exec("INSERT INTO estimates(id,number) VALUES('edge-estimate',(SELECT max(number)+1 FROM estimates))");
    exec("INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,issue_date,valid_until,"
         "discount_kind,discount_value) SELECT 'edge-revision','edge-estimate',1,customer_id,vehicle_id,'2026-01-02',"
         "'2026-01-17','fixed',0 FROM estimate_revisions LIMIT 1");
    exec("UPDATE estimate_revisions SET status='issued',snapshot='{}' WHERE id='edge-revision'");
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) VALUES('edge-revision','issued','{}',"
         "'2026-01-02 10:00:00.000Z')");
    exec("UPDATE estimate_revisions SET status='approved' WHERE id='edge-revision'");  // approved, no decision

    // Approvals of the period later recorded again with a date before it: the latest one counts.
    copy_decisions("old-", "'2016-02-01T10:00'", "strftime('%Y-%m-%dT%H:%M:%fZ',recorded_at,'+1 day')", 30);
    // Four approvals dated from 2025-06 gain a later-recorded decision dated 2016-02-01, which
    // takes them out of the period; the change count confirms all four were written.
    exec("INSERT INTO estimate_decisions(id,revision_id,action,occurred_at,employee_id,employee_name,representative,"
         "channel,recorded_at) SELECT 'again-'||id,revision_id,'approved','2016-02-01T10:00',employee_id,employee_name,"
         "representative,channel,strftime('%Y-%m-%dT%H:%M:%fZ',recorded_at,'+1 day') FROM estimate_decisions WHERE "
         "action='approved' AND id NOT LIKE '%-%-%-%-%-%' AND occurred_at>='2025-06' ORDER BY id LIMIT 4");
    EXPECT_EQ(sqlite3_changes(db_), 4);
    // Estimates issued in the period that already had a well-formed issue long before it; issues
    // written with an offset on both sides of the period's first local midnight; and a second
    // revision issued at the very instant of the first issue (the lower sequence stays first).
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT revision_id,'issued','{}',"
         "'2016-01-01T10:00:00.000Z' FROM estimate_events WHERE action='issued' AND created_at>='2025-06' ORDER BY "
         "sequence LIMIT 4");
    // At −03:00 this is 2025-03-02T02:59:59.999Z, one millisecond before a 03:00Z midnight, while
    // the next insert, 2025-03-02T00:00:00-03:00, is exactly 03:00Z; the cohort rewrites both as Z
    // text before comparing.
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT revision_id,'issued','{}',"
         "'2025-03-01T23:59:59.999-03:00' FROM estimate_events WHERE action='issued' AND created_at>='2025-07' ORDER "
         "BY sequence LIMIT 3");
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT revision_id,'issued','{}',"
         "'2025-03-02T00:00:00-03:00' FROM estimate_events WHERE action='issued' AND created_at>='2025-08' ORDER BY "
         "sequence LIMIT 3");
    // An instant in stored shape naming no real day, which SQLite reads as the 3rd of March.
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT revision_id,'issued','{}',"
         "'2025-02-31T10:00:00.000Z' FROM estimate_events WHERE action='issued' AND created_at>='2025-05' ORDER BY "
         "sequence LIMIT 3");
    // The next revision gets an issue at the same instant as the first one's; its event has the
    // higher sequence, so ordering by julianday then sequence keeps the first revision's issue
    // first.
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT r2.id,'issued','{}',ev.created_at "
         "FROM estimate_events ev JOIN estimate_revisions r1 ON r1.id=ev.revision_id JOIN estimate_revisions r2 ON "
         "r2.estimate_id=r1.estimate_id AND r2.revision=r1.revision+1 WHERE ev.action='issued' AND "
         "ev.created_at>='2025-09' ORDER BY ev.sequence LIMIT 4");
    // Later revisions first issued in the period, of estimates first issued long before it.
    exec("INSERT INTO estimate_revisions(id,estimate_id,revision,status,customer_id,vehicle_id,issue_date,valid_until,"
         "discount_kind,discount_value) SELECT 'late-'||id,estimate_id,99,'cancelled',customer_id,vehicle_id,"
         "'2025-04-01','2025-04-16','fixed',0 FROM estimate_revisions WHERE id IN(SELECT revision_id FROM "
         "estimate_events WHERE action='issued' AND created_at<'2025') ORDER BY id LIMIT 3");
    // These revisions are issued on 2025-04-01, but their estimates were first issued before 2025,
    // and a cohort dates an estimate by its earliest issue, so these stay out of the period.
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT id,'issued','{}',"
         "'2025-04-01T10:00:00.000Z' FROM estimate_revisions WHERE id LIKE 'late-%'");
    // Three late revisions were inserted above, each receiving one issue event here.
    EXPECT_EQ(sqlite3_changes(db_), 3);
    // Revisions issued again later in the period: their first issue stays first.
    exec("INSERT INTO estimate_events(revision_id,action,detail,created_at) SELECT revision_id,'issued','{}',"
         "'2026-02-20T10:00:00.000Z' FROM estimate_events WHERE action='issued' AND created_at>='2025-10' ORDER BY "
         "sequence LIMIT 4");
  }

  // Failures are recorded without stopping, so the rest of the setup still runs; sqlite3_free
  // accepts the null message a success leaves.
  static void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) ADD_FAILURE() << message << " in " << sql;
    sqlite3_free(message);
  }

  // On a query error the failure is recorded and an empty array returned, so the comparison that
  // follows fails rather than reading an error value.
  static json rows(const std::string& sql, const std::vector<db::SqlValue>& parameters) {
    auto answer = db::query_rows_json(db_, sql, parameters);
    EXPECT_TRUE(answer) << (answer ? "" : answer.error()) << " in " << sql;
    return answer ? *answer : json::array();
  }

  // A value of `column` of the kind's plain rows, to filter by something that exists.
  static std::optional<std::string> some_value(const PlainKind& kind, std::string_view column) {
    const auto source = plain_row_source(kind);
    std::vector<db::SqlValue> today;  // the row sources take ?11 alone, when they take any
    // Parameters bind by position, so ten empty texts fill ?1 to ?10 and kToday lands at ?11.
    if (source.find("?11") != std::string::npos) today = {"", "", "", "", "", "", "", "", "", "", kToday};
    // Takes the third non-empty value in id order, OFFSET 2; when there is none, or it is not
    // text, nullopt comes back and the request is not tried.
    const auto found = rows("SELECT r." + std::string(column) + " FROM (" + source + ") r WHERE r." +
                                std::string(column) + " IS NOT NULL AND r." + std::string(column) +
                                "<>'' ORDER BY r.id LIMIT 1 OFFSET 2",
                            today);
    if (found.empty() || !found[0][std::string(column)].is_string()) return std::nullopt;
    return found[0][std::string(column)].get<std::string>();
  }

  // The requests tried for one kind: the year's period, the current state, every status, a search,
  // each filter the kind takes, and a page further on.
  static std::vector<ReportRead> requests_for(const PlainKind& plain, const reports::ReportDefinition& definition) {
    // The base period, 2025-03-02 through 2026-03-02, is 366 days counted inclusively, the longest
    // span accepted.
    ReportRead base;
    base.kind = std::string(plain.kind);
    base.from = "2025-03-02";
    base.until = kToday;
    std::vector<ReportRead> requests{base};
    const auto with = [&](auto change) {
      ReportRead request = base;
      change(request);
      requests.push_back(request);
    };
    // Current is set only where the kind supports it, since other kinds refuse it as not
    // applicable.
    if (definition.supports_current) with([](ReportRead& r) { r.current = true; });
    for (const auto status : definition.statuses) with([&](ReportRead& r) { r.status = status; r.current = definition.supports_current; });
    with([](ReportRead& r) { r.query = "a"; });
    // A search ending in a space, paired with a page of five rows at offset 3.
    with([](ReportRead& r) { r.query = "1 "; r.offset = 3; r.limit = 5; });
    with([](ReportRead& r) { r.offset = 7; r.limit = 3; });
    // Employee, specialty and category are tried only where the definition offers them, as
    // applicability refuses them elsewhere.
    if (definition.employee_label) {
      if (const auto employee = some_value(plain, "_employee")) with([&](ReportRead& r) { r.employee_id = employee; });
    }
    if (definition.supports_specialty) {
      with([](ReportRead& r) { r.specialty = "mechanical"; });
      with([&](ReportRead& r) {
        r.specialty = "paint";
        r.current = definition.supports_current;
        // With current set, from moves to 2016-01-01, a span beyond 366 days that the current
        // state must accept.
        if (r.current) r.from = "2016-01-01";
      });
    }
    if (definition.supports_category) {
      if (const auto category = some_value(plain, "_category")) with([&](ReportRead& r) { r.category = *category; });
    }
    if (definition.kind == "cash" || definition.kind == "titles") {
      with([](ReportRead& r) { r.direction = "receivable"; });
      // The payable case pairs the direction with a status: payment for cash, overdue for titles.
      with([](ReportRead& r) { r.direction = "payable"; r.status = r.kind == "cash" ? "payment" : "overdue"; });
    }
    if (definition.kind == "cash") {
      if (const auto account = some_value(plain, "_account")) with([&](ReportRead& r) { r.account_id = account; });
    }
    return requests;
  }

  static inline TempFolder* folder_ = nullptr;
  static inline sqlite3* db_ = nullptr;
  ScopedTimeZone zone_{"America/Sao_Paulo"};
};

// The request's JSON form, printed by SCOPED_TRACE with any failure inside the loop.
std::string describe(const ReportRead& r) { return reports::report_read_to_value(r).dump(); }

// Money and quantity cells as the engine sends them: decimal texts.
json as_sent(json rows, const reports::ReportDefinition& definition) {
  for (auto& row : rows) {
    for (const auto& column : definition.columns) {
      // The plain statements give integers in money and quantity columns while the engine sends
      // decimal text, so only integer cells become text; nulls stay null.
      if ((column.format == "money" || column.format == "quantity") && row[column.key].is_number_integer()) {
        row[column.key] = std::to_string(row[column.key].get<std::int64_t>());
      }
    }
  }
  return rows;
}

// For each kind and each of its requests, the filtered rows, the page, the total, the summary and
// the unit totals are compared with the plain statements.
TEST_F(ShapedReports, EveryKindAnswersThePlainRowsPageAndSummary) {
  for (const auto& plain : kPlainKinds) {
    const auto definition = reports::report_definition(plain.kind);
    ASSERT_TRUE(definition) << plain.kind;
    std::size_t answered_rows = 0;
    for (const auto& request : requests_for(plain, *definition)) {
      SCOPED_TRACE(describe(request));
      const auto query = reports::validate_report_filters(request, *definition, kToday);
      ASSERT_TRUE(query) << query.error();
      // The engine's own parameter list binds both statements, so each ?n of the plain text must
      // mean what it means to the engine.
      const auto parameters = query->parameters(request);
      const auto plain_filtered_source = plain_filtered(plain, request, definition->basis);
      for (const auto* kind : {"titles", "stock", "conversions", "approved"}) {
        ASSERT_TRUE(reports::prepare_kept_sources(db_, kind, true));
      }
      // Both sides sort by date descending, then id descending, so equal arrays mean the same rows
      // in the same order.
      const auto expected = rows("SELECT r.* FROM " + plain_filtered_source + " ORDER BY r._date DESC,r.id DESC", parameters);
      EXPECT_EQ(rows("SELECT r.* FROM " + query->filtered_source + " ORDER BY r._date DESC,r.id DESC", parameters), expected);
      answered_rows += expected.size();

      const auto answer = reports::report_summary(db_, request, kToday);
      ASSERT_TRUE(answer) << answer.error();
      // A limit of 0 stands for 50; the expected page is sliced from the plain rows, so offset 7
      // with limit 3 takes indices 7, 8 and 9.
      const auto limit = request.limit == 0 ? 50 : request.limit;
      json page = json::array();
      for (std::size_t i = request.offset; i < expected.size() && i < request.offset + limit; ++i) page.push_back(expected[i]);
      EXPECT_EQ((*answer)["rows"], as_sent(page, *definition));
      // The total counts every filtered row, not just the page.
      EXPECT_EQ((*answer)["total"], expected.size());
      // at(0) throws when the summary gives no row, failing the test instead of comparing null.
      EXPECT_EQ((*answer)["summary"], rows(plain_summary(plain.kind, plain_filtered_source), parameters).at(0));
      json unit_totals = json::array();
      // Only movements and stock total by unit, summing quantity_milli or balance_milli per unit
      // in unit order; every other kind must answer an empty array.
      if (plain.kind == "movements" || plain.kind == "stock") {
        unit_totals = rows("SELECT r.unit,velno_sum128(r." +
                               std::string(plain.kind == "movements" ? "quantity_milli" : "balance_milli") +
                               ") AS quantity_milli FROM " + plain_filtered_source + " GROUP BY r.unit ORDER BY r.unit",
                           parameters);
      }
      EXPECT_EQ((*answer)["unit_totals"], unit_totals);
    }
    // Empty results would compare equal and prove nothing, so each kind must yield rows over its
    // requests.
    EXPECT_GT(answered_rows, 0u) << plain.kind << ": the fixtures must give rows to compare";
  }
}

// Both whole-database counts are compared with their plain statements and must be positive, which
// the edge rows provide.
TEST_F(ShapedReports, WholeDatabaseEstimateCountsAreThePlainCounts) {
  const auto undated = rows(kPlainUndatedApprovals, {});
  const auto untracked = rows(kPlainUntrackedEmissions, {});
  EXPECT_EQ(reports::count_undated_approvals(db_), undated.at(0).front().get<std::int64_t>());
  EXPECT_EQ(reports::count_untracked_emissions(db_), untracked.at(0).front().get<std::int64_t>());
  EXPECT_GT(undated.at(0).front().get<std::int64_t>(), 0);
  EXPECT_GT(untracked.at(0).front().get<std::int64_t>(), 0);
}

// Every figure of the dashboard against the plain summary of the report request it stands for,
// and its own queries against their plain text.
TEST_F(ShapedReports, DashboardAnswersThePlainFigures) {
  const std::string from = "2025-03-02", until = kToday;
  // The dashboard over the same year as the shaped requests.
  const auto answer = reports::load_operations_dashboard({.from = from, .until = until}, db_);
  ASSERT_TRUE(answer) << answer.error();
  // The dashboard reports the clock's today; each plain request below uses it as its today and,
  // for today-only figures, as its period.
  const auto today = (*answer)["today"].get<std::string>();
  // Builds the report request a dashboard figure stands for, validates it to get the engine's
  // parameters, and runs either the plain summary or the given head over the plain filtered
  // source.
  const auto plain = [&](std::string_view kind, std::string status, std::string direction, bool current,
                         bool today_only = false, std::string_view head = "") {
    ReportRead request;
    request.kind = std::string(kind);
    request.status = std::move(status);
    request.direction = std::move(direction);
    request.current = current;
    request.from = today_only ? today : from;
    request.until = today_only ? today : until;
    const auto definition = reports::report_definition(kind);
    const auto query = reports::validate_report_filters(request, *definition, today);
    EXPECT_TRUE(query) << kind;
    const PlainKind* found = nullptr;
    // The loop keeps the matching kind; the ten names are distinct, so at most one matches.
    for (const auto& k : kPlainKinds) found = k.kind == kind ? &k : found;
    const auto filtered = plain_filtered(*found, request, definition->basis);
    const auto sql = head.empty() ? plain_summary(kind, filtered) : std::string(head) + filtered;
    return rows(sql, query->parameters(request)).at(0);
  };
  const auto titles_late_receivable = plain("titles", "overdue", "receivable", true);
  const auto titles_late_payable = plain("titles", "overdue", "payable", true);
  const auto cash = plain("cash", "", "", false);
  const auto approved = plain("approved", "", "", false);
  const auto titled = plain("titles", "", "receivable", false);
  // Portfolio figures are counts of current-state requests under a status shortcut, except
  // agenda_today, which counts active appointments over today's period.
  const json portfolio{{"orders", plain("orders", "active", "", true)["count"]},
                       {"ready_orders", plain("orders", "completed", "", true)["count"]},
                       {"late_orders", plain("orders", "overdue", "", true)["count"]},
                       {"late_tasks", plain("tasks", "overdue", "", true)["count"]},
                       {"blocked_tasks", plain("tasks", "blocked", "", true)["count"]},
                       {"low_products", plain("stock", "low_stock", "", true)["count"]},
                       {"pending_purchases", plain("purchases", "pending_purchase", "", true)["count"]},
                       {"receivable_late", titles_late_receivable["count"]},
                       {"payable_late", titles_late_payable["count"]},
                       {"agenda_today", plain("agenda", "active", "", false, true)["count"]}};
  // Net is computed here from the text sums, income minus expense, and written back as text.
  const auto income = std::stoll(cash["income_cents"].get<std::string>());
  const auto expense = std::stoll(cash["expense_cents"].get<std::string>());
  // balance_cents sums the balances of accounts not archived; open and late balances come from
  // titles by direction; titled and forecast are the period's original and remaining receivable
  // amounts.
  const json money{{"balance_cents", rows(kPlainBalance, {}).at(0)["balance"]},
                   {"receivable_cents", plain("titles", "open_balance", "receivable", true)["amount_cents"]},
                   {"payable_cents", plain("titles", "open_balance", "payable", true)["amount_cents"]},
                   {"receivable_late_cents", titles_late_receivable["amount_cents"]},
                   {"payable_late_cents", titles_late_payable["amount_cents"]},
                   {"income_cents", cash["income_cents"]},
                   {"expense_cents", cash["expense_cents"]},
                   {"net_cents", std::to_string(income - expense)},
                   {"approved_cents", approved["amount_cents"]},
                   {"approved_unknown", approved["unknown_amounts"]},
                   {"undated_approved", rows(kPlainUndatedApprovals, {}).at(0).front()},
                   {"titled_cents", titled["original_cents"]},
                   {"forecast_cents", titled["amount_cents"]}};
  EXPECT_EQ((*answer)["portfolio"], portfolio);
  EXPECT_EQ((*answer)["money"], money);
  // The conversions figures use kPlainCohort as head in place of the plain summary.
  const auto cohort = plain("conversions", "", "", false, false, kPlainCohort);
  for (const auto* key : {"emitted", "approved", "converted"}) EXPECT_EQ((*answer)["conversion"][key], cohort[key]) << key;
  EXPECT_EQ((*answer)["conversion"]["untracked_emissions"], rows(kPlainUntrackedEmissions, {}).at(0).front());
  // The daily list binds from and until as ?1 and ?2, both inclusive.
  EXPECT_EQ((*answer)["daily"], rows(kPlainDaily, {from, until}));
  EXPECT_EQ((*answer)["order_statuses"], rows(kPlainOrderStatuses, {}));

  // The fixtures must give figures to compare.
  for (const auto* key : {"orders", "late_orders", "late_tasks", "blocked_tasks", "low_products", "receivable_late",
                          "payable_late"}) {
    EXPECT_GT(portfolio[key].get<std::int64_t>(), 0) << key;
  }
  EXPECT_GT(cohort["emitted"].get<std::int64_t>(), 0);
  // The future titles and orders make open and late figures differ, showing that lateness is read
  // against today.
  EXPECT_NE(money["receivable_cents"], money["receivable_late_cents"]);
  EXPECT_NE(money["payable_cents"], money["payable_late_cents"]);
  EXPECT_NE(portfolio["orders"], portfolio["late_orders"]);
  EXPECT_NE(money["income_cents"], "0");
  EXPECT_NE(money["approved_cents"], "0");
}

}  // namespace
}  // namespace velno::test
