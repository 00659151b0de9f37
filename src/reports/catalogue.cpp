// The report catalogue (see catalogue.hpp). Each kind's row source is assembled from its select
// list, fifteen derived-column fragments and its source; the fragments a kind leaves out take the
// neutral defaults below.
//
// Where a correlated subquery would run once per row over a table without an index for it (the
// latest approval decision of a revision, the first issue event of an estimate), the fragment
// joins a set aggregated once instead, bounded by the period where the kind always takes one;
// the rows are the same (the report tests compare every kind with the plain statements).
#include "reports/catalogue.hpp"

#include <array>

#include "reports/final_values.hpp"

namespace velno::reports {

namespace {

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

struct KindText {
  std::string_view kind;
  std::string_view title;
  std::string_view notes;
  PeriodBasis basis;
  std::string_view statuses;  // comma-separated
  std::optional<std::string_view> money_label;
  std::optional<std::string_view> employee_label;
  bool specialty;
  bool category;
  bool current;
  std::string_view select;
  std::string_view source;
  // The source in a join order the planner may choose, for reading a page's rows by id: a source
  // that forces its scan order for the period's ranges would walk them again for a few ids.
  // Empty when `source` serves.
  std::string_view keyed_source = "";
  // Whether the source reads `service_orders o` with no WHERE of its own, and its rows of the
  // statuses active, overdue and blocked all belong to unfinished orders.
  bool unfinished_bound = false;
  Fragments fragments;
  std::string_view columns;  // "key|label|format;…", the format "text" when left out
};

// --- agenda: the booked units' names in the order of their ids -----------------------------
#define VELNO_RESOURCE_NAMES                                                                     \
  "COALESCE((SELECT group_concat(resource_name,' · ') FROM (SELECT resource_name FROM "           \
  "appointment_resources WHERE appointment_id=a.id ORDER BY resource_id)),'')"

// --- tasks: a member of the task's production row, what the outer join on its key gives, read
// per row only where a statement uses it (a count of tasks then reads the order index alone)
#define VELNO_PRODUCTION(member) "(SELECT " member " FROM service_order_task_production WHERE task_id=t.id)"

// --- movements and cash: a member of the row's event ------------------------------------------
// Every stock movement and finance entry names its event (NOT NULL, a foreign key enforced on the
// application's connection, checked before a restored file is used), and events are never
// deleted or changed (their triggers refuse it), so joining the event can drop no row: its
// members are read per row only where a statement uses them, and a count or a sum never probes
// the event log (the report tests prove the guarantee).
#define VELNO_MOVEMENT_EVENT(member) "(SELECT " member " FROM inventory_events WHERE id=m.event_id)"
#define VELNO_ENTRY_EVENT(member) "(SELECT " member " FROM finance_events WHERE id=e.event_id)"

// --- titles: the situation, also read by the select list ------------------------------------
#define VELNO_TITLE_STATUS                                                                       \
  "CASE WHEN t.cancelled_at IS NOT NULL THEN 'cancelled' WHEN t.paid_cents=t.amount_cents THEN "  \
  "'paid' WHEN t.due_date<?11 THEN 'overdue' WHEN t.paid_cents>0 THEN 'partial' ELSE 'open' END"

// --- conversions: one cohort row per estimate, its first well-formed issue event -------------
// The first issue event (earliest instant, then lowest sequence) of each estimate whose first
// issue lies in the period; the kind always takes one. An estimate's first event is the least of
// its revisions' first events, kept with the connection (first_issues.hpp) as keys "instant in
// stored UTC text, zero-padded sequence" that order as the events do. Only estimates with a
// revision first issued in the period can qualify, so only their revisions are read, through the
// index on (estimate_id, revision).
#define VELNO_FIRST_ISSUE_KEY "min(velno_first_issue(er.id))"
#define VELNO_FIRST_ISSUES                                                                       \
  "(SELECT er.estimate_id,CAST(substr(" VELNO_FIRST_ISSUE_KEY ",25) AS INTEGER) AS sequence FROM (SELECT " \
  "DISTINCT c.estimate_id FROM json_each(velno_first_issue_revisions(?1,?2)) j CROSS JOIN estimate_revisions c ON " \
  "c.id=j.value) x CROSS JOIN estimate_revisions er ON er.estimate_id=x.estimate_id GROUP BY er.estimate_id HAVING " \
  "substr(" VELNO_FIRST_ISSUE_KEY ",1,24)>=?1 AND substr(" VELNO_FIRST_ISSUE_KEY ",1,24)<?2)"
// Both tests read indexes: revisions by (estimate_id, revision), orders by source revision. Once
// true they stay true, and are kept so (final_values.hpp).
#define VELNO_APPROVAL_TEST \
  "EXISTS(SELECT 1 FROM estimate_revisions ar WHERE ar.estimate_id=e.id AND ar.status='approved')"
#define VELNO_ORDER_TEST                                                                          \
  "EXISTS(SELECT 1 FROM service_orders o JOIN estimate_revisions ar ON ar.id=o.source_revision_id " \
  "WHERE ar.estimate_id=e.id AND ar.status='approved')"
#define VELNO_KEPT_ONCE_TRUE(kind, test) \
  "CASE WHEN velno_" kind "_kept(e.id) THEN 1 ELSE velno_keep_" kind "(e.id,(" test ")) END"

// --- approved: a revision's latest approval and its estimate; no later approved revision
#define VELNO_LATEST_APPROVAL \
  "estimate_decisions d ON d.id=velno_latest_approval(r.id) JOIN estimates e ON e.id=r.estimate_id"
#define VELNO_NO_LATER_APPROVAL                                                                   \
  "NOT EXISTS(SELECT 1 FROM estimate_revisions n WHERE n.estimate_id=r.estimate_id AND n.status='approved' AND " \
  "n.revision>r.revision)"

const std::array<KindText, 10> kKinds{{
    {.kind = "orders",
     .title = "Ordens de Serviço",
     .notes = "OS criadas no período; situação, equipe e prazo são os atuais. Sem filtro de período, consulta todo o "
              "histórico.",
     .basis = PeriodBasis::utc,
     .statuses = "draft,open,in_progress,waiting_parts,completed,delivered,cancelled,active,overdue",
     .money_label = std::nullopt,
     .employee_label = "Responsável atual da OS",
     .specialty = true,
     .category = false,
     .current = true,
     .select = "o.id,o.number,o.created_at,json_extract(o.identity,'$.customer.name') AS customer,json_extract("
               "o.identity,'$.vehicle.plate') AS plate,o.employee_name,o.status,o.due_date,o.notes",
     .source = "service_orders o",
     .unfinished_bound = true,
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
                           "o.due_date<?11"},
     .columns = "number|OS|integer;created_at|Abertura|timestamp;customer|Cliente;plate|Placa;employee_name|"
                "Responsável;status|Situação|order_status;due_date|Prazo|date;notes|Observações"},
    {.kind = "tasks",
     .title = "Tarefas e Produção",
     .notes = "Tarefas atuais das OS criadas no período, não horas trabalhadas. Prazo efetivo usa o prazo da tarefa "
              "e, se vazio, o da OS.",
     .basis = PeriodBasis::utc,
     .statuses = "pending,in_progress,paused,completed,cancelled,active,overdue,blocked",
     .money_label = std::nullopt,
     .employee_label = "Responsável atual da tarefa",
     .specialty = true,
     .category = false,
     .current = true,
     .select = "t.id,o.id AS order_id,o.number AS order_number,t.description,t.specialty,t.employee_name,t.status,"
               "t.priority,COALESCE(NULLIF(t.due_date,''),o.due_date) AS due_date," VELNO_PRODUCTION("stage_code")
               " AS stage_code," VELNO_PRODUCTION("block_reason") " AS block_reason," VELNO_PRODUCTION("block_notes")
               " AS block_notes,t.notes",
     // Orders first: the period bounds them, and their tasks follow through the order index.
     .source = "service_orders o CROSS JOIN service_order_tasks t ON t.order_id=o.id",
     .keyed_source = "service_order_tasks t JOIN service_orders o ON o.id=t.order_id",
     .unfinished_bound = true,
     .fragments = {.date = "o.created_at",
                   .employee = "t.employee_id",
                   .specialties = "json_array(t.specialty)",
                   .search = "CAST(o.number AS TEXT)||' '||t.description||' '||t.specialty||' '||t.employee_name||' '"
                             "||COALESCE(" VELNO_PRODUCTION("block_notes") ",'')||' '||t.notes",
                   .status = "t.status",
                   .active = "t.status NOT IN('completed','cancelled') AND o.status NOT "
                             "IN('completed','delivered','cancelled')",
                   .late = "t.status NOT IN('completed','cancelled') AND o.status NOT "
                           "IN('completed','delivered','cancelled') AND COALESCE(NULLIF(t.due_date,''),o.due_date)<>'' "
                           "AND COALESCE(NULLIF(t.due_date,''),o.due_date)<?11",
                   .blocked = "t.status NOT IN('completed','cancelled') AND o.status NOT "
                              "IN('completed','delivered','cancelled') AND " VELNO_PRODUCTION("block_reason")
                              " IS NOT NULL"},
     .columns = "order_number|OS|integer;description|Tarefa;specialty|Especialidade|specialty;employee_name|"
                "Responsável;priority|Prioridade|priority;status|Situação|task_status;stage_code|Etapa|stage;due_date|"
                "Prazo efetivo|date;block_reason|Bloqueio|block;block_notes|Motivo do bloqueio;notes|Observações"},
    {.kind = "agenda",
     .title = "Agenda Operacional",
     .notes = "Atendimentos cujo intervalo cruza o período local; cada atendimento é contado uma vez, mesmo "
              "atravessando dias.",
     .basis = PeriodBasis::interval,
     .statuses = "scheduled,arrived,in_progress,completed,cancelled,no_show,active",
     .money_label = std::nullopt,
     .employee_label = "Responsável do atendimento",
     .specialty = true,
     .category = false,
     .current = false,
     .select = "a.id,a.order_id,a.number,a.title,a.customer_name,a.vehicle_label,a.employee_name,a.specialty_label,"
               VELNO_RESOURCE_NAMES " AS resource_names,a.starts_at,a.ends_at,a.status,a.priority,a.overlap_reason,"
               "a.notes",
     .source = "appointments a",
     .fragments = {.date = "a.starts_at",
                   .employee = "a.employee_id",
                   .specialties = "json_array(a.specialty)",
                   .search = "CAST(a.number AS TEXT)||' '||a.title||' '||a.customer_name||' '||a.vehicle_label||' '||"
                             "COALESCE(a.employee_name,'')||' '||a.notes||' '||" VELNO_RESOURCE_NAMES,
                   .status = "a.status",
                   .active = "a.status IN('scheduled','arrived','in_progress')"},
     .columns = "number|Atendimento|integer;title|Título;customer_name|Cliente;vehicle_label|Veículo;employee_name|"
                "Responsável;specialty_label|Especialidade;resource_names|Recursos físicos;starts_at|Início|timestamp;"
                "ends_at|Fim|timestamp;status|Situação|appointment_status;priority|Prioridade|priority;"
                "overlap_reason|Sobreposição confirmada;notes|Observações"},
    {.kind = "stock",
     .title = "Saldos de Estoque",
     .notes = "Saldo atual por produto/unidade, independentemente do período. Não representa avaliação monetária de "
              "estoque.",
     .basis = PeriodBasis::none,
     .statuses = "active,archived,low_stock",
     .money_label = std::nullopt,
     .employee_label = std::nullopt,
     .specialty = false,
     .category = true,
     .current = true,
     .select = "p.id,p.sku,p.name,p.product_type,p.category,p.manufacturer_reference,p.location,"
               "p.acquisition_cost_cents,p.suggested_price_cents,p.unit,p.balance_milli,p.reserved_milli,"
               "p.available_milli,p.minimum_milli,CASE WHEN p.archived_at IS NULL THEN 'active' ELSE 'archived' END "
               "AS status",
     // The balances view's sums, kept with the connection (stock_balances.hpp): the engine
     // prepares them before it reads this source.
     .source = "(SELECT a.*,velno_product_balance(a.id) AS balance_milli,velno_product_reserved(a.id) AS "
               "reserved_milli,velno_product_balance(a.id)-velno_product_reserved(a.id) AS available_milli FROM "
               "inventory_products a) p",
     .fragments = {.date = "p.created_at",
                   .search = "p.sku||' '||p.name||' '||p.category||' '||p.manufacturer_reference||' '||p.location",
                   .category = "p.category",
                   .status = "CASE WHEN p.archived_at IS NULL THEN 'active' ELSE 'archived' END",
                   .active = "p.archived_at IS NULL",
                   .low = "p.archived_at IS NULL AND p.balance_milli<p.minimum_milli"},
     .columns = "sku|Código;name|Produto;product_type|Tipo|product_type;category|Categoria;manufacturer_reference|"
                "Ref. fabricante;location|Localização;unit|Unidade|unit;balance_milli|Físico|quantity;reserved_milli|"
                "Reservado|quantity;available_milli|Disponível|quantity;minimum_milli|Mínimo físico|quantity;"
                "acquisition_cost_cents|Custo referência (R$)|money;suggested_price_cents|Preço sugerido (R$)|money;"
                "status|Cadastro|archive"},
    {.kind = "movements",
     .title = "Movimentos de Estoque",
     .notes = "Data de registro do movimento, convertida de UTC para o horário deste computador. Quantidades são "
              "separadas por unidade.",
     .basis = PeriodBasis::utc,
     .statuses = "in,out,adjustment,return,purchase,reversal",
     .money_label = std::nullopt,
     .employee_label = "Quem registrou o movimento",
     .specialty = false,
     .category = false,
     .current = false,
     // The order's number is what the outer join on the orders' key gives: read per row only where
     // a statement shows it.
     .select = "m.id,m.created_at,p.sku,p.name,p.unit,m.quantity_milli,m.kind AS status,m.order_id,(SELECT number "
               "FROM service_orders WHERE id=m.order_id) AS order_number," VELNO_MOVEMENT_EVENT("employee_name")
               " AS employee_name,m.notes",
     // Products first: each product's movements of the period are one range of the index on
     // (product_id, created_at).
     .source = "inventory_products p CROSS JOIN inventory_movements m ON m.product_id=p.id",
     .keyed_source = "inventory_movements m JOIN inventory_products p ON p.id=m.product_id",
     .fragments = {.date = "m.created_at",
                   .employee = VELNO_MOVEMENT_EVENT("employee_id"),
                   .search = "p.sku||' '||p.name||' '||" VELNO_MOVEMENT_EVENT("employee_name") "||' '||m.notes",
                   .status = "m.kind"},
     .columns = "created_at|Registro|timestamp;sku|Código;name|Produto;unit|Unidade|unit;quantity_milli|Variação|"
                "quantity;status|Tipo|movement_kind;order_number|OS|integer;employee_name|Registrado por;notes|Motivo"},
    {.kind = "purchases",
     .title = "Compras",
     .notes = "Data de criação do pedido. Valor solicitado original, não pagamento nem valor restante a receber.",
     .basis = PeriodBasis::utc,
     .statuses = "draft,ordered,partial,received,cancelled,pending_purchase",
     .money_label = "Valor solicitado original (R$)",
     .employee_label = "Quem criou a compra",
     .specialty = false,
     .category = false,
     .current = true,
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
                   .pending = "p.status IN('ordered','partial')"},
     .columns = "number|Compra|integer;created_at|Criação|timestamp;supplier_name|Fornecedor;status|Situação|"
                "purchase_status;due_date|Entrega prevista|date;amount_cents|Valor original (R$)|money;employee_name|"
                "Criado por;notes|Observações"},
    {.kind = "titles",
     .title = "Títulos Financeiros",
     .notes = "Vencimento civil informado. Saldo e situação são atuais; não representam o saldo histórico em uma "
              "data passada.",
     .basis = PeriodBasis::civil,
     .statuses = "open,partial,overdue,paid,cancelled,open_balance",
     .money_label = "Saldo atual dos títulos filtrados (R$)",
     .employee_label = "Quem criou o título",
     .specialty = false,
     .category = true,
     .current = true,
     .select = "t.id,t.number,t.direction,t.description,t.party_name,t.category,t.due_date,t.amount_cents,"
               "t.paid_cents,CASE WHEN t.cancelled_at IS NULL THEN t.amount_cents-t.paid_cents ELSE 0 END AS "
               "remaining_cents," VELNO_TITLE_STATUS " AS status,t.source_kind,COALESCE((SELECT 'OS '||printf('%06d',"
               "json_extract(l.commercial_snapshot,'$.number'))||' · ' FROM finance_order_links l WHERE "
               "l.title_id=t.id),'')||COALESCE(json_extract(t.source_snapshot,'$.description'),'Manual') AS "
               "source_description,t.notes,velno_title_creator_name(t.id) AS employee_name",
     // The paid amounts are kept with the connection (entry_sums.hpp): the engine prepares them
     // before it reads this source.
     .source = "(SELECT a.*,velno_title_paid(a.id) AS paid_cents FROM finance_titles a) t",
     .fragments = {.date = "t.due_date",
                   // Who created each title: kept with the connection (title_creators.hpp).
                   .employee = "velno_title_creator_id(t.id)",
                   .search = "CAST(t.number AS TEXT)||' '||t.description||' '||t.party_name||' '||t.category||' '||"
                             "t.notes",
                   .category = "t.category",
                   .direction = "t.direction",
                   .amount = "CASE WHEN t.cancelled_at IS NULL THEN t.amount_cents-t.paid_cents ELSE 0 END",
                   .status = VELNO_TITLE_STATUS,
                   .active = "t.cancelled_at IS NULL AND t.paid_cents<t.amount_cents",
                   .late = "t.cancelled_at IS NULL AND t.paid_cents<t.amount_cents AND t.due_date<?11",
                   .open = "t.cancelled_at IS NULL AND t.paid_cents<t.amount_cents"},
     .columns = "number|Título|integer;direction|Tipo|direction;description|Descrição;party_name|Contraparte;"
                "category|Categoria;due_date|Vencimento|date;amount_cents|Valor (R$)|money;paid_cents|Liquidado (R$)|"
                "money;remaining_cents|Saldo atual (R$)|money;status|Situação|financial_status;source_kind|Origem|"
                "source;source_description|Referência;employee_name|Criado por;notes|Observações"},
    {.kind = "cash",
     .title = "Caixa Realizado",
     .notes = "Data efetiva civil informada pelo operador. Receitas/despesas só incluem liquidações e seus estornos; "
              "abertura, ajustes e transferências ficam separados.",
     .basis = PeriodBasis::civil,
     .statuses = "opening,adjustment,payment,payment_reversal,transfer,transfer_reversal",
     .money_label = "Variação de saldo dos lançamentos filtrados (R$)",
     .employee_label = "Quem registrou o lançamento",
     .specialty = false,
     .category = true,
     .current = true,
     .select = "e.id,e.entry_date,a.name AS account_name,e.kind AS status,t.number AS title_number,t.direction,"
               "t.description,t.party_name,t.category,e.signed_cents,e.notes," VELNO_ENTRY_EVENT("employee_name")
               " AS employee_name,e.account_id,e.title_id",
     // Accounts first: each account's entries of the period are one range of the index on
     // (account_id, entry_date).
     .source = "finance_accounts a CROSS JOIN finance_entries e ON e.account_id=a.id LEFT JOIN finance_titles t ON "
               "t.id=e.title_id",
     .keyed_source = "finance_entries e JOIN finance_accounts a ON a.id=e.account_id LEFT JOIN finance_titles t ON "
                     "t.id=e.title_id",
     .fragments = {.date = "e.entry_date",
                   .employee = VELNO_ENTRY_EVENT("employee_id"),
                   .search = "a.name||' '||COALESCE(t.description,'')||' '||COALESCE(t.party_name,'')||' '||"
                             "COALESCE(t.category,'')||' '||e.notes",
                   .category = "COALESCE(t.category,'')",
                   .account = "e.account_id",
                   .direction = "COALESCE(t.direction,'')",
                   .amount = "e.signed_cents",
                   .status = "e.kind"},
     .columns = "entry_date|Data efetiva|date;account_name|Conta;status|Tipo de lançamento|entry_kind;title_number|"
                "Título|integer;direction|Direção|direction;description|Descrição;party_name|Contraparte;category|"
                "Categoria;signed_cents|Variação (R$)|money;employee_name|Registrado por;notes|Observação"},
    {.kind = "approved",
     .title = "Últimas Revisões Aprovadas",
     .notes = "Última revisão aprovada por orçamento, pela data civil de aprovação informada. Não representa "
              "faturamento ou recebimento. Aprovações sem data registrada ficam fora do período e são informadas "
              "separadamente.",
     .basis = PeriodBasis::civil,
     .statuses = "",
     .money_label = "Valor conhecido das revisões aprovadas (R$)",
     .employee_label = "Quem registrou a aprovação",
     .specialty = true,
     .category = false,
     .current = false,
     .select = "r.id,e.number,r.revision,json_extract(r.snapshot,'$.identity.customer.name') AS customer,"
               "json_extract(r.snapshot,'$.identity.vehicle.plate') AS plate,d.occurred_at AS approval_at,"
               "d.employee_name,json_extract(r.snapshot,'$.totals.total') AS amount_cents",
     // The latest approved revision of each estimate, with its latest recorded approval (latest
     // recording instant, then lowest id), kept with the connection (latest_approvals.hpp): the
     // engine prepares it before it reads this source. A revision shows only when that
     // approval's date lies in the period, and the kind always takes one, so only revisions with
     // an approval in the period are read; the later-revision test reads the index on
     // (estimate_id, revision).
     .source = "(SELECT DISTINCT revision_id FROM estimate_decisions WHERE action='approved' AND "
               "substr(occurred_at,1,10)>=?1 AND substr(occurred_at,1,10)<=?2) x CROSS JOIN estimate_revisions r ON "
               "r.id=x.revision_id CROSS JOIN " VELNO_LATEST_APPROVAL " WHERE r.status='approved' AND "
               VELNO_NO_LATER_APPROVAL,
     // Unary plus keeps the planner off the status index, which would walk every approved revision.
     .keyed_source = "estimate_revisions r CROSS JOIN " VELNO_LATEST_APPROVAL " WHERE +r.status='approved' AND "
                     VELNO_NO_LATER_APPROVAL,
     .fragments = {.date = "substr(d.occurred_at,1,10)",
                   .employee = "d.employee_id",
                   .specialties = "(SELECT json_group_array(DISTINCT category) FROM estimate_items WHERE "
                                  "revision_id=r.id)",
                   .search = "CAST(e.number AS TEXT)||' '||COALESCE(json_extract(r.snapshot,'$.identity.customer."
                             "name'),'')||' '||COALESCE(json_extract(r.snapshot,'$.identity.vehicle.plate'),'')",
                   .amount = kApprovedTotal,
                   .status = "'approved'"},
     .columns = "number|Orçamento|integer;revision|Revisão|integer;approval_at|Aprovação informada|civil_datetime;"
                "customer|Cliente;plate|Placa;employee_name|Registrado por;amount_cents|Valor aprovado (R$)|money"},
    {.kind = "conversions",
     .title = "Conversão de Orçamentos",
     .notes = "Coorte: primeira emissão registrada por orçamento no período (horário local deste computador), uma vez por "
              "orçamento. Aprovação = alguma revisão aprovada até esta consulta; OS = alguma OS criada da revisão "
              "aprovada, inclusive OS depois cancelada. Percentuais usam os orçamentos emitidos filtrados como "
              "denominador, não revisões, faturamento ou recebimentos. Pesquisa restringe a coorte. Sem emissão "
              "registrada válida, o orçamento não entra no denominador.",
     .basis = PeriodBasis::utc,
     .statuses = "",
     .money_label = std::nullopt,
     .employee_label = std::nullopt,
     .specialty = false,
     .category = false,
     .current = false,
     .select = "r.id,e.id AS estimate_id,e.number,r.revision,ev.created_at AS first_issued_at,COALESCE(json_extract("
               "r.snapshot,'$.identity.customer.name'),'') AS customer,COALESCE(json_extract(r.snapshot,'$.identity."
               "vehicle.plate'),'') AS plate,(" VELNO_KEPT_ONCE_TRUE("estimate_approved", VELNO_APPROVAL_TEST)
               ") AS has_approval,(" VELNO_KEPT_ONCE_TRUE("estimate_ordered", VELNO_ORDER_TEST) ") AS has_order,CASE WHEN " VELNO_APPROVAL_TEST " THEN 'Sim' ELSE 'Não' END AS approved_label,CASE "
               "WHEN " VELNO_ORDER_TEST " THEN 'Sim' ELSE 'Não' END AS order_label",
     .source = VELNO_FIRST_ISSUES " f CROSS JOIN estimate_events ev ON ev.sequence=f.sequence JOIN estimates e ON "
               "e.id=f.estimate_id JOIN estimate_revisions r ON r.id=ev.revision_id",
     // A revision with its estimate's first issue event, when that event is the revision's own.
     .keyed_source = "estimate_revisions r JOIN estimates e ON e.id=r.estimate_id CROSS JOIN estimate_events ev ON "
                     "ev.sequence=(SELECT CAST(substr(min(velno_first_issue(er.id)),25) AS INTEGER) FROM "
                     "estimate_revisions er WHERE er.estimate_id=r.estimate_id) AND ev.revision_id=r.id",
     .fragments = {.date = "strftime('%Y-%m-%dT%H:%M:%fZ',ev.created_at)",
                   .search = "CAST(e.number AS TEXT)||' '||COALESCE(json_extract(r.snapshot,'$.identity.customer."
                             "name'),'')||' '||COALESCE(json_extract(r.snapshot,'$.identity.vehicle.plate'),'')",
                   .status = "''"},
     .columns = "number|Orçamento|integer;revision|Primeira revisão emitida|integer;first_issued_at|Primeiro registro "
                "de emissão|timestamp;customer|Cliente na emissão;plate|Placa na emissão;approved_label|Alguma "
                "aprovação registrada;order_label|Alguma OS vinculada à aprovação"},
}};

// The statuses an order may hold besides completed, delivered and cancelled (the schema allows
// no other), as a list the orders' status index can take.
constexpr auto kUnfinishedOrder = "o.status IN('draft','open','in_progress','waiting_parts')";
// Every status an order may hold: true of every order, it lets a period's range of creation
// instants be read through the orders' (status, created_at) index instead of a scan of all of them.
constexpr auto kAnyOrder =
    "o.status IN('draft','open','in_progress','waiting_parts','completed','delivered','cancelled')";

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  for (std::size_t start = 0;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string row_source(const KindText& kind, std::string_view source) {
  const Fragments& f = kind.fragments;
  const std::pair<std::string_view, std::string_view> derived[] = {
      {f.date, "_date"},       {f.employee, "_employee"}, {f.specialties, "_specialties"}, {f.search, "_search"},
      {f.category, "_category"}, {f.account, "_account"}, {f.direction, "_direction"},   {f.amount, "_amount"},
      {f.status, "_status"},   {f.active, "_active"},     {f.late, "_late"},             {f.blocked, "_blocked"},
      {f.low, "_low"},         {f.open, "_open"},         {f.pending, "_pending"},
  };
  std::string sql;
  sql += "SELECT ";
  sql += kind.select;
  for (const auto& [fragment, name] : derived) {
    sql += ',';
    sql += fragment;
    sql += " AS ";
    sql += name;
  }
  sql += " FROM ";
  sql += source;
  return sql;
}

}  // namespace

const std::vector<std::string_view>& report_kinds() {
  static const std::vector<std::string_view> kinds = [] {
    std::vector<std::string_view> all;
    for (const auto& kind : kKinds) all.push_back(kind.kind);
    return all;
  }();
  return kinds;
}

std::expected<ReportDefinition, std::string> report_definition(std::string_view kind) {
  for (const auto& text : kKinds) {
    if (text.kind != kind) continue;
    ReportDefinition definition{
        .kind = text.kind,
        .title = text.title,
        .notes = text.notes,
        .basis = text.basis,
        .statuses = split(text.statuses, ','),
        .money_label = text.money_label,
        .employee_label = text.employee_label,
        .supports_specialty = text.specialty,
        .supports_category = text.category,
        .supports_current = text.current,
        .row_source = row_source(text, text.source),
        .unfinished_row_source = text.unfinished_bound ? row_source(text, text.source) + " WHERE " + kUnfinishedOrder : "",
        .dated_row_source = text.unfinished_bound ? row_source(text, text.source) + " WHERE " + kAnyOrder : "",
        .keyed_row_source = row_source(text, text.keyed_source.empty() ? text.source : text.keyed_source),
        .columns = {},
    };
    for (const auto piece : split(text.columns, ';')) {
      const auto parts = split(piece, '|');
      definition.columns.push_back(
          {std::string(parts[0]), std::string(parts[1]), parts.size() > 2 ? std::string(parts[2]) : "text"});
    }
    return definition;
  }
  return std::unexpected(kUnknownReport);
}

}  // namespace velno::reports
