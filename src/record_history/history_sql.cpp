// SQL texts of the record history (see history_sql.hpp). Fixed texts; no input enters them.
#include "record_history/history_sql.hpp"

namespace velno::record_history {
namespace {

// The customer id frozen in an inspection's snapshot. The column carries no JSON check, so a
// damaged snapshot counts as one without a customer id instead of failing every history.
#define VELNO_INSPECTION_CUSTOMER \
  "CASE WHEN json_valid(i.snapshot,2) THEN json_extract(i.snapshot,'$.customer.id') END"

// Whether an inspection's snapshot names customer ?1, tested on the text before any snapshot is
// parsed. The id passed the identifier check, so it is made of characters that a JSON text holds
// as themselves (only a \u-escaped spelling of plain letters and digits would escape the text
// tests, and no snapshot writer produces one). The writer puts the customer first: a snapshot
// opening with another customer's id is not this customer's (a JSON path reads the first of
// repeated keys), so only the few that open with this id, or open otherwise and contain it,
// are parsed.
#define VELNO_INSPECTION_NAMES_CUSTOMER                                                             \
  "CASE WHEN substr(i.snapshot,1,19)='{\"customer\":{\"id\":\"' THEN substr(i.snapshot,20,length(?1)+1)=?1||'\"' " \
  "ELSE instr(i.snapshot,?1)>0 END AND " VELNO_INSPECTION_CUSTOMER "=?1"

// A customer title's vehicle: that of the service order it is linked to, else that of the
// estimate revision it was issued from.
#define VELNO_TITLE_VEHICLE                                                                                 \
  "COALESCE((SELECT o.vehicle_id FROM finance_order_links l JOIN service_orders o ON o.id=l.order_id "      \
  "WHERE l.title_id=t.id),CASE WHEN t.source_kind='estimate' THEN (SELECT r.vehicle_id FROM "              \
  "estimate_revisions r WHERE r.id=json_extract(t.source_snapshot,'$.revision_id')) END)"

// A customer's keys. No table holding a customer's documents has an index on the customer, and
// a vehicle's owner can change, so the customer's vehicles do not lead to all of them: every
// branch reads its whole table with the cheapest test it can make.
constexpr auto kCustomerKeys =
    "SELECT kind,id,julianday(created_at) FROM ("
    "SELECT 'inspection' AS kind,i.id AS id,i.created_at AS created_at FROM inspections i "
    "WHERE (?2='' OR ?2='inspection') AND " VELNO_INSPECTION_NAMES_CUSTOMER " "
    "UNION ALL SELECT 'estimate',r.id,r.created_at FROM estimate_revisions r JOIN estimates e ON "
    "e.id=r.estimate_id WHERE (?2='' OR ?2='estimate') AND r.customer_id=?1 "
    "UNION ALL SELECT 'order',o.id,o.created_at FROM service_orders o "
    "WHERE (?2='' OR ?2='order') AND o.customer_id=?1 "
    "UNION ALL SELECT 'appointment',a.id,a.created_at FROM appointments a "
    "WHERE (?2='' OR ?2='appointment') AND a.customer_id=?1 "
    "UNION ALL SELECT 'finance',t.id,t.created_at FROM finance_titles t "
    "WHERE (?2='' OR ?2='finance') AND t.party_kind='customer' AND t.customer_id=?1)";

// A vehicle's keys: inspections, orders and appointments through their vehicle indexes; its
// revisions by one scan (they have no vehicle index), shared by the estimate and finance
// branches. Titles are narrowed to those linked to the vehicle's orders or issued from one of
// its estimates (a title's source_id is the estimate of the revision its snapshot names, which
// the schema checks on insert and keeps immutable), then held to the exact vehicle rule: the
// narrowing reads plain columns, so no other title's snapshot is parsed.
constexpr auto kVehicleKeys =
    "WITH vehicle_revisions AS MATERIALIZED (SELECT r.id AS id,r.estimate_id AS estimate_id,"
    "r.created_at AS created_at FROM estimate_revisions r WHERE r.vehicle_id=?1) "
    "SELECT kind,id,julianday(created_at) FROM ("
    "SELECT 'inspection' AS kind,i.id AS id,i.created_at AS created_at FROM inspections i "
    "WHERE (?2='' OR ?2='inspection') AND i.vehicle_id=?1 "
    "UNION ALL SELECT 'estimate',r.id,r.created_at FROM vehicle_revisions r JOIN estimates e ON "
    "e.id=r.estimate_id WHERE (?2='' OR ?2='estimate') "
    "UNION ALL SELECT 'order',o.id,o.created_at FROM service_orders o "
    "WHERE (?2='' OR ?2='order') AND o.vehicle_id=?1 "
    "UNION ALL SELECT 'appointment',a.id,a.created_at FROM appointments a "
    "WHERE (?2='' OR ?2='appointment') AND a.vehicle_id=?1 "
    "UNION ALL SELECT 'finance',t.id,t.created_at FROM finance_titles t "
    "WHERE (?2='' OR ?2='finance') AND t.party_kind='customer' AND ((t.source_kind='estimate' AND "
    "t.source_id IN (SELECT estimate_id FROM vehicle_revisions)) OR t.id IN ("
    "SELECT l.title_id FROM service_orders o JOIN finance_order_links l ON l.order_id=o.id "
    "WHERE o.vehicle_id=?1)) AND " VELNO_TITLE_VEHICLE "=?1)";

constexpr auto kInspectionRow =
    "SELECT 'inspection' AS kind,i.id AS id,i.id AS record_id,i.number AS number,NULL AS revision,"
    "i.created_at AS created_at,i.status AS status,"
    "'Vistoria do veículo; cliente histórico somente quando identificado no snapshot' AS description,"
    "CASE WHEN " VELNO_INSPECTION_CUSTOMER " IS NULL THEN 'Somente veículo; cliente histórico sem ID' "
    "ELSE 'Cliente registrado no snapshot da conclusão' END AS provenance,"
    "NULL AS starts_at,NULL AS direction FROM inspections i WHERE i.id=?1";

constexpr auto kEstimateRow =
    "SELECT 'estimate' AS kind,r.id AS id,r.id AS record_id,e.number AS number,r.revision AS revision,"
    "r.created_at AS created_at,r.status AS status,"
    "COALESCE(json_extract(r.snapshot,'$.identity.customer.name'),'Rascunho — cadastro atual') AS description,"
    "'Cliente e veículo da revisão' AS provenance,NULL AS starts_at,NULL AS direction "
    "FROM estimate_revisions r JOIN estimates e ON e.id=r.estimate_id WHERE r.id=?1";

constexpr auto kOrderRow =
    "SELECT 'order' AS kind,o.id AS id,o.id AS record_id,o.number AS number,NULL AS revision,"
    "o.created_at AS created_at,o.status AS status,"
    "COALESCE(json_extract(o.identity,'$.customer.name'),'') AS description,"
    "'Cliente e veículo da OS' AS provenance,NULL AS starts_at,NULL AS direction "
    "FROM service_orders o WHERE o.id=?1";

constexpr auto kAppointmentRow =
    "SELECT 'appointment' AS kind,a.id AS id,a.id AS record_id,a.number AS number,NULL AS revision,"
    "a.created_at AS created_at,a.status AS status,a.title AS description,"
    "'Cliente e veículo do atendimento' AS provenance,a.starts_at AS starts_at,NULL AS direction "
    "FROM appointments a WHERE a.id=?1";

// A title's status: cancelled, paid (its entries settle the whole amount), overdue (due before
// today's local date), partial (something settled), open; the first that applies.
constexpr auto kFinanceRow =
    "SELECT 'finance' AS kind,t.id AS id,t.id AS record_id,t.number AS number,NULL AS revision,"
    "t.created_at AS created_at,"
    "CASE WHEN t.cancelled_at IS NOT NULL THEN 'cancelled' "
    "WHEN p.paid=t.amount_cents THEN 'paid' "
    "WHEN t.due_date<date('now','localtime') THEN 'overdue' "
    "WHEN p.paid>0 THEN 'partial' ELSE 'open' END AS status,"
    "t.description AS description,"
    "'Título vinculado por ID; consulte liquidações e estornos no financeiro' AS provenance,"
    "NULL AS starts_at,t.direction AS direction "
    "FROM finance_titles t,(SELECT COALESCE(sum(f.amount_cents),0) AS paid FROM finance_entries f "
    "WHERE f.title_id=?1) p WHERE t.id=?1";

#undef VELNO_INSPECTION_CUSTOMER
#undef VELNO_INSPECTION_NAMES_CUSTOMER
#undef VELNO_TITLE_VEHICLE

}  // namespace

const SubjectSql& subject_sql(Subject subject) {
  static const SubjectSql customer{.subject = "SELECT name,archived_at FROM customers WHERE id=?1",
                                   .keys = kCustomerKeys};
  static const SubjectSql vehicle{
      .subject = "SELECT plate||' · '||brand||' '||model,archived_at FROM vehicles WHERE id=?1",
      .keys = kVehicleKeys};
  return subject == Subject::customer ? customer : vehicle;
}

std::string_view row_sql(std::string_view kind) {
  if (kind == "inspection") return kInspectionRow;
  if (kind == "estimate") return kEstimateRow;
  if (kind == "order") return kOrderRow;
  if (kind == "appointment") return kAppointmentRow;
  if (kind == "finance") return kFinanceRow;
  return {};
}

}  // namespace velno::record_history
