// SQL texts of the record history (see history_sql.hpp). They are assembled once from fixed
// pieces; no input ever enters them.
#include "record_history/history_sql.hpp"

namespace velno::record_history {
namespace {

// The customer id frozen in an inspection's snapshot. The column carries no JSON check, so a
// damaged snapshot counts as one without a customer id instead of failing every history.
constexpr auto kInspectionCustomer =
    "CASE WHEN json_valid(i.snapshot,2) THEN json_extract(i.snapshot,'$.customer.id') END";

// A customer title's vehicle: that of the service order it is linked to, else that of the
// estimate revision it was issued from.
constexpr auto kTitleVehicle =
    "COALESCE((SELECT o.vehicle_id FROM finance_order_links l JOIN service_orders o ON o.id=l.order_id "
    "WHERE l.title_id=t.id),CASE WHEN t.source_kind='estimate' THEN (SELECT r.vehicle_id FROM "
    "estimate_revisions r WHERE r.id=json_extract(t.source_snapshot,'$.revision_id')) END)";

// Key rows (kind, id, created_at) of a customer's history. No table has an index on its
// customer, so each branch reads its table once with the cheapest test it can make.
std::string customer_keys() {
  return std::string("SELECT 'inspection' AS kind,i.id AS id,i.created_at AS created_at FROM inspections i "
                     "WHERE (?2='' OR ?2='inspection') AND i.snapshot IS NOT NULL AND ") +
         kInspectionCustomer +
         "=?1 "
         "UNION ALL SELECT 'estimate',r.id,r.created_at FROM estimate_revisions r JOIN estimates e ON "
         "e.id=r.estimate_id WHERE (?2='' OR ?2='estimate') AND r.customer_id=?1 "
         "UNION ALL SELECT 'order',o.id,o.created_at FROM service_orders o "
         "WHERE (?2='' OR ?2='order') AND o.customer_id=?1 "
         "UNION ALL SELECT 'appointment',a.id,a.created_at FROM appointments a "
         "WHERE (?2='' OR ?2='appointment') AND a.customer_id=?1 "
         "UNION ALL SELECT 'finance',t.id,t.created_at FROM finance_titles t "
         "WHERE (?2='' OR ?2='finance') AND t.party_kind='customer' AND t.customer_id=?1";
}

// Key rows of a vehicle's history: inspections, orders and appointments through their vehicle
// indexes; titles through the vehicle's orders and the estimates it was quoted in, and then
// held to the exact vehicle rule.
std::string vehicle_keys() {
  return std::string(
             "SELECT 'inspection' AS kind,i.id AS id,i.created_at AS created_at FROM inspections i "
             "WHERE (?2='' OR ?2='inspection') AND i.vehicle_id=?1 "
             "UNION ALL SELECT 'estimate',r.id,r.created_at FROM estimate_revisions r JOIN estimates e ON "
             "e.id=r.estimate_id WHERE (?2='' OR ?2='estimate') AND r.vehicle_id=?1 "
             "UNION ALL SELECT 'order',o.id,o.created_at FROM service_orders o "
             "WHERE (?2='' OR ?2='order') AND o.vehicle_id=?1 "
             "UNION ALL SELECT 'appointment',a.id,a.created_at FROM appointments a "
             "WHERE (?2='' OR ?2='appointment') AND a.vehicle_id=?1 "
             "UNION ALL SELECT 'finance',t.id,t.created_at FROM finance_titles t "
             "WHERE (?2='' OR ?2='finance') AND t.party_kind='customer' AND t.id IN ("
             "SELECT l.title_id FROM service_orders o JOIN finance_order_links l ON l.order_id=o.id "
             "WHERE o.vehicle_id=?1 "
             "UNION ALL SELECT t2.id FROM finance_titles t2 WHERE t2.source_kind='estimate' AND t2.source_id IN "
             "(SELECT r.estimate_id FROM estimate_revisions r WHERE r.vehicle_id=?1)) AND ") +
         kTitleVehicle + "=?1";
}

// The page: the keys ordered and cut first, then the full rows of those keys alone.
std::string page_sql(const std::string& keys) {
  return "WITH page(kind,id) AS MATERIALIZED (SELECT kind,id FROM (" + keys +
         ") ORDER BY julianday(created_at) DESC,kind,id LIMIT ?3 OFFSET ?4) "
         "SELECT kind AS kind,id AS id,record_id AS record_id,number AS number,revision AS revision,"
         "created_at AS created_at,status AS status,description AS description,provenance AS provenance,"
         "starts_at AS starts_at,direction AS direction FROM ("
         "SELECT 'inspection' AS kind,i.id AS id,i.id AS record_id,i.number AS number,NULL AS revision,"
         "i.created_at AS created_at,i.status AS status,"
         "'Vistoria do veículo; cliente histórico somente quando identificado no snapshot' AS description,"
         "CASE WHEN " +
         std::string(kInspectionCustomer) +
         " IS NULL THEN 'Somente veículo; cliente histórico sem ID' "
         "ELSE 'Cliente registrado no snapshot da conclusão' END AS provenance,"
         "NULL AS starts_at,NULL AS direction "
         "FROM page p CROSS JOIN inspections i ON i.id=p.id WHERE p.kind='inspection' "
         "UNION ALL SELECT 'estimate',r.id,r.id,e.number,r.revision,r.created_at,r.status,"
         "COALESCE(json_extract(r.snapshot,'$.identity.customer.name'),'Rascunho — cadastro atual'),"
         "'Cliente e veículo da revisão',NULL,NULL "
         "FROM page p CROSS JOIN estimate_revisions r ON r.id=p.id CROSS JOIN estimates e ON e.id=r.estimate_id "
         "WHERE p.kind='estimate' "
         "UNION ALL SELECT 'order',o.id,o.id,o.number,NULL,o.created_at,o.status,"
         "COALESCE(json_extract(o.identity,'$.customer.name'),''),'Cliente e veículo da OS',NULL,NULL "
         "FROM page p CROSS JOIN service_orders o ON o.id=p.id WHERE p.kind='order' "
         "UNION ALL SELECT 'appointment',a.id,a.id,a.number,NULL,a.created_at,a.status,a.title,"
         "'Cliente e veículo do atendimento',a.starts_at,NULL "
         "FROM page p CROSS JOIN appointments a ON a.id=p.id WHERE p.kind='appointment' "
         "UNION ALL SELECT 'finance',t.id,t.id,t.number,NULL,t.created_at,"
         "CASE WHEN t.cancelled_at IS NOT NULL THEN 'cancelled' "
         "WHEN COALESCE((SELECT sum(f.amount_cents) FROM finance_entries f WHERE f.title_id=t.id),0)=t.amount_cents "
         "THEN 'paid' "
         "WHEN t.due_date<date('now','localtime') THEN 'overdue' "
         "WHEN COALESCE((SELECT sum(f.amount_cents) FROM finance_entries f WHERE f.title_id=t.id),0)>0 "
         "THEN 'partial' "
         "ELSE 'open' END,"
         "t.description,'Título vinculado por ID; consulte liquidações e estornos no financeiro',NULL,t.direction "
         "FROM page p CROSS JOIN finance_titles t ON t.id=p.id WHERE p.kind='finance'"
         ") ORDER BY julianday(created_at) DESC,kind,id";
}

HistorySql build(Subject subject) {
  const std::string keys = subject == Subject::customer ? customer_keys() : vehicle_keys();
  return HistorySql{
      .subject = subject == Subject::customer
                     ? "SELECT name,archived_at FROM customers WHERE id=?1"
                     : "SELECT plate||' · '||brand||' '||model,archived_at FROM vehicles WHERE id=?1",
      .count = "SELECT count(*) FROM (" + keys + ")",
      .page = page_sql(keys),
  };
}

}  // namespace

const HistorySql& history_sql(Subject subject) {
  static const HistorySql customer = build(Subject::customer);
  static const HistorySql vehicle = build(Subject::vehicle);
  return subject == Subject::customer ? customer : vehicle;
}

}  // namespace velno::record_history
