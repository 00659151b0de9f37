// "Estoque e compras": the figures, the five tabs with their filters and pages, the purchase
// panel, one confirmation dialog per change (with the retry of an unconfirmed one) and the
// history of a record.
import { PackageSearch, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Button, EmptyState, ErrorBox, LabelOptions, Loader, Notice, SuccessBox, useRefusal } from "../../kit";
import type { ChangeEnvelope } from "../../lib/envelope";
import { errorText } from "../../lib/errors";
import { countOf } from "../../lib/text";
import { searchPause } from "../../lib/usePausedText";
import { useEditedSinceOpen } from "../../lib/unsavedEdits";
import type { ScreenProps } from "../../shell/screenContract";
import type { InventoryTab } from "../../shell/startTargets";
import { registryApi } from "../registers/api";
import { serviceOrdersApi } from "../service_orders/api";
import { useReportedState } from "../agenda/useReportedState";
import { inventoryApi } from "./api";
import { ChangeDialog } from "./ChangeDialog";
import { HistoryDialog } from "./HistoryDialog";
import {
  buildEnvelope,
  clampPage,
  defaultFields,
  fieldsFor,
  figures,
  hasNextPage,
  keptRows,
  loadRequest,
  pageRows,
  pagedByCore,
  purchaseStatusLabels,
  reservableOrder,
  tabTotal,
  tabs,
  unlistedOrderText,
  type Dialog,
  type Employee,
  type Fields,
  type LineDraft,
  type LoadRequest,
  type Movement,
  type OrderMaterial,
  type OrderSummary,
  type Product,
  type Purchase,
  type Reservation,
  type Supplier,
  type Tab,
  type Workspace,
} from "./inventoryModel";
import { OrderPicker } from "./Pickers";
import {
  MovementsTable,
  ProductsTable,
  PurchasePanel,
  PurchasesTable,
  ReservationsTable,
  SuppliersTable,
  type RowActions,
} from "./InventoryTables";
import "./inventory.css";

export interface InventoryProps extends ScreenProps {
  initialArchived: boolean;
  initialTab: InventoryTab;
  initialPurchaseId: string | null;
  /** A service order preselected for reservations. */
  initialOrderId: string | null;
}

const loadDelay = 120;
const savedText = "Operação registrada e preservada no histórico local.";
const noEmployee = "Selecione o funcionário que registra. A seleção não constitui autenticação.";

export function Inventory({ query, onDirty, onBusy, open, initialArchived, initialTab, initialPurchaseId, initialOrderId }: InventoryProps) {
  const [working, setWorking] = useState<Workspace | null>(
    () => inventoryApi.kept<Workspace>(loadRequest(query, initialTab, 0, initialOrderId ?? "")) ?? null,
  );
  const [employees, setEmployees] = useState<Employee[]>([]);
  const [orders, setOrders] = useState<OrderSummary[]>([]);
  const [materials, setMaterials] = useState<OrderMaterial[]>([]);
  const [tab, setTab] = useState<Tab>(initialTab);
  const [showArchived, setShowArchived] = useState(initialArchived);
  const [belowMinimum, setBelowMinimum] = useState(false);
  const [purchaseStatus, setPurchaseStatus] = useState("");
  const [orderFilter, setOrderFilter] = useState(initialOrderId ?? "");
  const [page, setPage] = useState(0);
  const [selectedPurchase, setSelectedPurchase] = useState<string | null>(null);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [employee, setEmployee] = useState("");
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [fields, setFields] = useState<Fields>(defaultFields);
  const [lines, setLines] = useState<LineDraft[]>([]);
  const [receipt, setReceipt] = useState<Record<string, string>>({});
  const [unconfirmed, setUnconfirmed] = useState(false);
  const [sending, setSending] = useState(false);
  const [historyOf, setHistoryOf] = useState<string | null>(null);
  const pending = useRef<ChangeEnvelope | null>(null);
  const sendingRef = useRef(false);
  const loads = useRef(0);

  useReportedState(dialog !== null, sending, onDirty, onBusy);
  const refusal = useRefusal();
  const typed = useEditedSinceOpen(dialog ? { fields, lines, receipt } : null);

  const request = loadRequest(query, tab, page, orderFilter);
  const requestKey = JSON.stringify(request);
  const requestRef = useRef<LoadRequest>(request);
  requestRef.current = request;
  /** The read that the working set on screen answers. */
  const shownRead = useRef(working ? requestKey : null);

  /** One load of the working set; false when it did not apply. */
  const load = useCallback(async (read: LoadRequest, clear: boolean): Promise<boolean> => {
    const count = ++loads.current;
    if (clear) {
      setWorking(null);
      shownRead.current = null;
    }
    try {
      const set = await inventoryApi.load<Workspace>(read);
      if (count !== loads.current) return false;
      setWorking(set);
      shownRead.current = JSON.stringify(read);
      setError("");
      return true;
    } catch (failure) {
      if (count === loads.current) setError(errorText(failure));
      return false;
    }
  }, []);

  // A server page or order filter starts a load 120 ms later, a new search once the keys pause;
  // each supersedes the last. A working set that already answers the read (the one the page
  // kept) stays until replaced.
  const loadedQuery = useRef(request.query);
  useEffect(() => {
    const clear = shownRead.current !== requestKey;
    const read = requestRef.current;
    const delay = read.query === loadedQuery.current ? loadDelay : searchPause;
    const timer = window.setTimeout(() => {
      loadedQuery.current = read.query;
      void load(read, clear);
    }, delay);
    return () => {
      window.clearTimeout(timer);
      loads.current += 1;
    };
  }, [requestKey, load]);

  // The employees, read once; the orders only once the reservations or a movement need them.
  useEffect(() => {
    registryApi.employees<Employee[]>().then(setEmployees, (failure) => setError(errorText(failure)));
  }, []);
  const needsOrders =
    tab === "reservations" || orderFilter !== "" || dialog?.kind === "movement" || dialog?.kind === "reserve";
  const ordersRead = useRef(false);
  useEffect(() => {
    if (!needsOrders || ordersRead.current) return;
    ordersRead.current = true;
    serviceOrdersApi.list<OrderSummary[]>().then(setOrders, (failure) => {
      ordersRead.current = false;
      setError(errorText(failure));
    });
  }, [needsOrders]);

  // What is shown changed: back to the first page.
  useEffect(() => setPage(0), [query, tab, showArchived, belowMinimum, purchaseStatus, orderFilter]);

  // A purchase opened from another screen.
  useEffect(() => {
    if (!initialPurchaseId) return;
    setTab("purchases");
    setSelectedPurchase(initialPurchaseId);
  }, [initialPurchaseId]);

  // Worked out once per answer and filter, not at every render: the lists run to thousands of rows.
  const kept = useMemo(
    () => (working ? keptRows(working, tab, { query, showArchived, belowMinimum, purchaseStatus }) : []),
    [working, tab, query, showArchived, belowMinimum, purchaseStatus],
  );
  const total = working ? tabTotal(working, tab, kept) : 0;

  // A working set whose list ends before the page: the last page.
  useEffect(() => {
    if (working) setPage((current) => clampPage(current, total));
  }, [working, total]);

  // A reservation proposes the filter's order, but only an operational one among the orders read
  // counts: the dialog shows and sends that, so a closed order is neither shown nor sent.
  const dialogFields = useMemo(
    () => (dialog?.kind === "reserve" ? { ...fields, order_id: reservableOrder(fields.order_id, orders) } : fields),
    [dialog?.kind, fields, orders],
  );

  // The materials of the order chosen in the open dialog.
  const dialogOrder = dialog && (dialog.kind === "movement" || dialog.kind === "reserve") ? dialogFields.order_id : "";
  useEffect(() => {
    setMaterials([]);
    if (!dialogOrder) return;
    let current = true;
    serviceOrdersApi.get<{ materials: OrderMaterial[] }>(dialogOrder).then(
      (order) => {
        if (current) setMaterials(order.materials);
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [dialogOrder]);

  const openDialog = (next: Dialog) => {
    if (!working || sendingRef.current) return;
    pending.current = null;
    setUnconfirmed(false);
    setError("");
    setSuccess("");
    setReceipt({});
    refusal.clear();
    const opened = fieldsFor(next, orderFilter);
    setFields(opened.fields);
    setLines(opened.lines);
    setDialog(next);
  };

  const closeDialog = () => {
    if (sendingRef.current) return;
    pending.current = null;
    setUnconfirmed(false);
    setDialog(null);
  };

  const confirm = async () => {
    if (!dialog || sendingRef.current || !working) return;
    sendingRef.current = true;
    setSending(true);
    setError("");
    refusal.clear();
    try {
      if (!employee) throw new Error(noEmployee);
      if (!pending.current) pending.current = buildEnvelope({ dialog, fields: dialogFields, lines, receipt, workspace: working, employeeId: employee });
      const envelope = pending.current;
      try {
        const answer = await inventoryApi.change<{ changed_id: string; workspace?: Workspace }>(envelope);
        if (envelope.action === "purchase_save") setSelectedPurchase(answer.changed_id);
        pending.current = null;
        setUnconfirmed(false);
        setDialog(null);
        // The answer carries the default working set: shown at once when that is what is read.
        const read = requestRef.current;
        if (answer.workspace && read.query === "" && read.offset === 0 && read.reservation_order_id === null) {
          setWorking(answer.workspace);
          shownRead.current = JSON.stringify(read);
        }
        await load(read, false);
        setSuccess(savedText);
      } catch (failure) {
        const text = errorText(failure);
        if (typeof failure === "string") {
          pending.current = null;
          setUnconfirmed(false);
          setError(text);
          if (failure.includes("Registro alterado")) {
            setDialog(null);
            await load(requestRef.current, true);
            setError(text);
          }
        } else {
          setError(text);
          setUnconfirmed(true);
        }
      }
    } catch (failure) {
      if (!refusal.take(failure)) setError(errorText(failure));
    } finally {
      sendingRef.current = false;
      setSending(false);
    }
  };

  const actions: RowActions = {
    onDialog: openDialog,
    onHistory: setHistoryOf,
    onOpenPurchase: setSelectedPurchase,
    onOpenOrder: (id) => open({ kind: "service_order", id }),
    locked: sending,
  };
  const numbers = useMemo(() => figures(working), [working]);
  const orderFilterText = unlistedOrderText(orderFilter, working?.reservations ?? []);
  const purchase = working && selectedPurchase ? working.purchases.find((row) => row.id === selectedPurchase) : undefined;
  const rows = pagedByCore(tab) ? kept : pageRows(kept, page);
  const newRecord: Partial<Record<Tab, { text: string; dialog: Dialog }>> = {
    products: { text: "Novo produto", dialog: { kind: "product", record: null } },
    suppliers: { text: "Novo fornecedor", dialog: { kind: "supplier", record: null } },
    purchases: { text: "Novo pedido", dialog: { kind: "purchase", record: null } },
  };
  const creating = newRecord[tab];

  return (
    <div className="inventory-module">
      <div className="inventory-metrics">
        <div className="inventory-metric">
          <span>Produtos abaixo do mínimo</span>
          <strong>{numbers.lowStock}</strong>
        </div>
        <div className="inventory-metric">
          <span>Compras aguardando recebimento</span>
          <strong>{numbers.awaiting}</strong>
        </div>
      </div>

      <section className="panel">
        <div className="inventory-toolbar inventory-tabs-bar">
          <div role="tablist" aria-label="Estoque e compras" className="inventory-tabs">
            {tabs.map((item) => (
              <button
                key={item.id}
                type="button"
                role="tab"
                aria-selected={tab === item.id}
                className={tab === item.id ? "is-active" : undefined}
                disabled={sending}
                onClick={() => {
                  setTab(item.id);
                  setSelectedPurchase(null);
                }}
              >
                {item.label}
              </button>
            ))}
          </div>
          <div className="inventory-actions">
            <Button type="button" variant="outline" disabled={sending} onClick={() => void load(requestRef.current, true)}>
              <RefreshCw size={15} aria-hidden="true" />
              Atualizar
            </Button>
            {creating ? (
              <Button type="button" disabled={!working || sending} onClick={() => openDialog(creating.dialog)}>
                {creating.text}
              </Button>
            ) : null}
          </div>
        </div>

        <Filters
          tab={tab}
          orders={orders}
          orderFilter={orderFilter}
          orderFilterText={orderFilterText}
          onOrderFilter={setOrderFilter}
          showArchived={showArchived}
          onShowArchived={setShowArchived}
          belowMinimum={belowMinimum}
          onBelowMinimum={setBelowMinimum}
          purchaseStatus={purchaseStatus}
          onPurchaseStatus={setPurchaseStatus}
        />

        <div className="inventory-notices">
          {error && !dialog ? <ErrorBox>{error}</ErrorBox> : null}
          {success ? <SuccessBox onDismiss={() => setSuccess("")}>{success}</SuccessBox> : null}
          {!working && !error ? <Notice icon={<Loader />}>Consultando estoque local…</Notice> : null}
        </div>

        {working ? (
          <>
            {rows.length === 0 ? (
              <EmptyState
                icon={PackageSearch}
                title="Nenhum registro nesta consulta"
                description="Os dados aparecem após serem cadastrados ou movimentados."
              />
            ) : tab === "products" ? (
              <ProductsTable rows={rows as Product[]} actions={actions} />
            ) : tab === "purchases" ? (
              <PurchasesTable rows={rows as Purchase[]} actions={actions} />
            ) : tab === "suppliers" ? (
              <SuppliersTable rows={rows as Supplier[]} actions={actions} />
            ) : tab === "movements" ? (
              <MovementsTable rows={rows as Movement[]} actions={actions} />
            ) : (
              <ReservationsTable rows={rows as Reservation[]} actions={actions} />
            )}
            <div className="inventory-pagination">
              <Button type="button" variant="outline" size="sm" disabled={page === 0} onClick={() => setPage(page - 1)}>
                Anterior
              </Button>
              <span>
                Página {page + 1} · {countOf(total, "registro", "registros")}
              </span>
              <Button type="button" variant="outline" size="sm" disabled={!hasNextPage(page, total)} onClick={() => setPage(page + 1)}>
                Próxima
              </Button>
            </div>
          </>
        ) : null}
      </section>

      {purchase ? <PurchasePanel purchase={purchase} actions={actions} onClose={() => setSelectedPurchase(null)} /> : null}

      {dialog && working ? (
        <ChangeDialog
          dialog={dialog}
          workspace={working}
          fields={dialogFields}
          onField={(name, value) => setFields((current) => ({ ...current, [name]: value }))}
          lines={lines}
          onLines={setLines}
          receipt={receipt}
          onReceipt={setReceipt}
          employees={employees}
          employee={employee}
          onEmployee={setEmployee}
          orders={orders}
          materials={materials}
          sending={sending}
          unconfirmed={unconfirmed}
          error={error}
          dirty={typed}
          refusal={refusal}
          onSubmit={() => void confirm()}
          onClose={closeDialog}
        />
      ) : null}
      {historyOf ? <HistoryDialog recordId={historyOf} onClose={() => setHistoryOf(null)} /> : null}
    </div>
  );
}

interface FiltersProps {
  tab: Tab;
  orders: OrderSummary[];
  orderFilter: string;
  /** The filter's text while its order is not among the orders read. */
  orderFilterText: string;
  onOrderFilter: (id: string) => void;
  showArchived: boolean;
  onShowArchived: (on: boolean) => void;
  belowMinimum: boolean;
  onBelowMinimum: (on: boolean) => void;
  purchaseStatus: string;
  onPurchaseStatus: (status: string) => void;
}

function Filters(props: FiltersProps) {
  const { tab } = props;
  if (tab === "movements") return null;
  return (
    <div className="inventory-filters">
      {tab === "reservations" ? (
        <OrderPicker
          label="Filtrar reservas por OS"
          orders={props.orders}
          offer="all"
          none="Todas as OS"
          value={props.orderFilter}
          displayValue={props.orderFilterText}
          onChange={props.onOrderFilter}
        />
      ) : null}
      {tab === "products" || tab === "suppliers" ? (
        <label className="inventory-check">
          <input type="checkbox" checked={props.showArchived} onChange={(event) => props.onShowArchived(event.target.checked)} />
          Exibir arquivados
        </label>
      ) : null}
      {tab === "products" ? (
        <label className="inventory-check">
          <input type="checkbox" checked={props.belowMinimum} onChange={(event) => props.onBelowMinimum(event.target.checked)} />
          Abaixo do mínimo
        </label>
      ) : null}
      {tab === "purchases" ? (
        <label className="inventory-field">
          <span>Situação</span>
          <select value={props.purchaseStatus} onChange={(event) => props.onPurchaseStatus(event.target.value)}>
            <option value="">Todas</option>
            <LabelOptions labels={purchaseStatusLabels} />
          </select>
        </label>
      ) : null}
    </div>
  );
}
