// "Ordens de Serviço": the order list with its creation dialog and, with an order open, the
// order record. Every change goes through `change_service_order` from the record's operator and
// the record is replaced with the document the core answers.
import { useCallback, useEffect, useMemo, useState } from "react";
import { Button, ErrorBox, SuccessBox, useRefusal } from "../../kit";
import { errorText } from "../../lib/errors";
import { useOperation } from "../../lib/useOperation";
import { ChangeSender, newRequestId } from "../../lib/requests";
import type { ScreenProps } from "../../shell/screenContract";
import { estimatesApi } from "../estimates/api";
import { OrderFinancePanel } from "../finance/OrderFinancePanel";
import { inspectionsApi } from "../inspections/api";
import { personalizationApi } from "../personalization/api";
import { registryApi } from "../registers/api";
import { useReportedState } from "../agenda/useReportedState";
import { serviceOrdersApi } from "./api";
import { CreateOrderDialog, type ApprovedSource, type CreateMode, type InspectionRow } from "./CreateOrderDialog";
import type { PdfOptions } from "./DocumentsTab";
import { HeaderDialog, type HeaderDraft } from "./HeaderDialog";
import { checkedMaterial, MaterialDialog, materialDraft, type MaterialDraft } from "./MaterialDialog";
import { OrderList, type ListFilters } from "./OrderList";
import { OrderRecord, type RecordTab } from "./OrderRecord";
import type { Employee, OrderDocument } from "./orderDocument";
import { StatusDialog, statusPayload, type StatusDraft } from "./StatusDialog";
import { TaskDialog, type TaskDraft } from "./TaskDialog";
import {
  checked,
  createOrderSchema,
  isClosedStatus,
  orderTaskSchema,
  pickMaterialPayload,
  pickTaskPayload,
  type CreateOrder,
  type OrderListRow,
} from "./vocabulary";
import "./service_orders.css";

export interface ServiceOrdersProps extends ScreenProps {
  initialOrderId: string | null;
  /** Clears `initialOrderId` once the order is open. */
  onInitialOrderOpened: () => void;
}

type OpenDialog =
  | { kind: "create"; mode: CreateMode; draft: CreateOrder }
  | { kind: "task"; draft: TaskDraft }
  | { kind: "material"; draft: MaterialDraft }
  | { kind: "header"; draft: HeaderDraft }
  | { kind: "status"; draft: StatusDraft };

/** `change_service_order`'s input. */
interface OrderChange {
  id: string;
  expected_version: number;
  employee_id: string;
  action: string;
  payload: unknown;
  request_id: string;
  source: string;
}

export const operatorRequired = "Informe o funcionário que registra a operação. Isso não constitui autenticação.";
const changeSaved = "Operação registrada no SQLite e no histórico da OS.";
const answerOpen = "Resposta não confirmada. A mesma chave será reutilizada para evitar duplicação.";
const discardQuestion = "Descartar os campos ainda não salvos?";

const noRevisions: ReadonlySet<string> = new Set();

const newCreateDraft = (): CreateOrder => ({
  request_id: newRequestId(),
  source_revision_id: null,
  customer_id: "",
  vehicle_id: "",
  employee_id: null,
  inspection_id: null,
  due_date: "",
  notes: "",
});

export function ServiceOrders({ query, onDirty, onBusy, open, workspace, initialOrderId, onInitialOrderOpened }: ServiceOrdersProps) {
  const [rows, setRows] = useState<OrderListRow[]>(() => serviceOrdersApi.keptList<OrderListRow[]>() ?? []);
  const [employees, setEmployees] = useState<Employee[]>([]);
  const [sources, setSources] = useState<ApprovedSource[]>([]);
  const [inspections, setInspections] = useState<InspectionRow[]>([]);
  const [readingChoices, setReadingChoices] = useState(false);
  const [specialties, setSpecialties] = useState<string[]>([]);
  const [loaded, setLoaded] = useState(() => serviceOrdersApi.keptList() !== undefined);
  /** The list is being read again while the kept one is shown. */
  const [reading, setReading] = useState(false);
  const [error, setError] = useState("");
  const refusal = useRefusal();
  const [notice, setNotice] = useState("");
  const [working, setWorking] = useState(false);
  const [actor, setActor] = useState("");
  const [filters, setFilters] = useState<ListFilters>({ status: "all", from: "", until: "" });
  const [order, setOrder] = useState<OrderDocument | null>(null);
  const [tab, setTab] = useState<RecordTab>("overview");
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const [note, setNote] = useState("");
  const [pending, setPending] = useState(false);
  const [financeDirty, setFinanceDirty] = useState(false);
  const [financeBusy, setFinanceBusy] = useState(false);
  const [pdfOptions, setPdfOptions] = useState<PdfOptions>({ internal: false, signatures: true });
  const sender = useMemo(
    () =>
      new ChangeSender<OrderChange, OrderDocument>((change) =>
        serviceOrdersApi.change<OrderDocument>(
          change.id,
          change.expected_version,
          change.employee_id,
          change.action,
          change.payload,
          change.request_id,
          change.source,
        ),
      ),
    [],
  );

  const dirty = dialog !== null || note !== "" || pending || financeDirty;
  const busy = working || financeBusy;
  useReportedState(dirty, busy, onDirty, onBusy);

  const run = useOperation({ setBusy: setWorking, clear: [setError, setNotice], fail: setError });

  const reloadList = useCallback(async () => setRows(await serviceOrdersApi.list<OrderListRow[]>()), []);

  // The kept list is shown at once and replaced by the core's answer; each list is drawn as it arrives.
  useEffect(() => {
    const fail = (failure: unknown) => setError(errorText(failure));
    setReading(true);
    serviceOrdersApi
      .list<OrderListRow[]>(true)
      .then((list) => {
        setRows(list);
        setLoaded(true);
      }, fail)
      .finally(() => setReading(false));
    registryApi.employees<Employee[]>().then(setEmployees, fail);
    personalizationApi.load<{ specialties: string[] }>().then(
      (loadedSettings) => setSpecialties(loadedSettings.specialties),
      fail,
    );
  }, []);

  // Only the creation dialog uses the approved revisions and the inspections: read as it opens.
  const creating = dialog?.kind === "create";
  useEffect(() => {
    if (!creating) return;
    const fail = (failure: unknown) => setError(errorText(failure));
    setReadingChoices(true);
    void Promise.allSettled([
      serviceOrdersApi.approvedSources<ApprovedSource[]>().then(setSources, fail),
      inspectionsApi.list<InspectionRow[]>().then(setInspections, fail),
    ]).then(() => setReadingChoices(false));
  }, [creating]);

  const showOrder = useCallback((document: OrderDocument) => {
    setOrder(document);
    setTab("overview");
  }, []);

  // An order opened with no operator chosen proposes its responsible, once the employees are known.
  const openedId = order?.id;
  const responsibleId = order?.employee_id;
  useEffect(() => {
    if (!openedId || !responsibleId) return;
    const responsible = employees.find((employee) => employee.id === responsibleId && !employee.archived_at);
    if (responsible) setActor((current) => current || responsible.id);
  }, [openedId, responsibleId, employees]);

  const openOrder = (id: string) => run(async () => showOrder(await serviceOrdersApi.get<OrderDocument>(id)));

  useEffect(() => {
    if (!initialOrderId) return;
    void run(async () => {
      showOrder(await serviceOrdersApi.get<OrderDocument>(initialOrderId));
      onInitialOrderOpened();
    });
  }, [initialOrderId, onInitialOrderOpened, run, showOrder]);

  /**
   * Sends one change of the open order. After a lost answer the held request is sent again
   * unchanged, whatever was edited since, so the core answers its first outcome.
   */
  const saveChange = async (action: string, payload: unknown, afterSave?: () => void) => {
    if (!order) return;
    const held = sender.pending;
    if (!held && !actor) throw new Error(operatorRequired);
    const body: Omit<OrderChange, "request_id"> = held
      ? (({ request_id: _id, ...rest }) => rest)(held)
      : { id: order.id, expected_version: order.version, employee_id: actor, action, payload, source: "order_form" };
    let answer: OrderDocument;
    try {
      answer = await sender.send(body);
    } catch (failure) {
      setPending(sender.pending !== null);
      throw sender.pending ? new Error(`${errorText(failure)} ${answerOpen}`) : failure;
    }
    setPending(false);
    setOrder(answer);
    setDialog(null);
    afterSave?.();
    try {
      await reloadList();
      setNotice(changeSaved);
    } catch (failure) {
      // The change is committed: say so, and never invite the user to send it again.
      setNotice(changeSaved);
      setError(`A lista de OS não foi atualizada: ${errorText(failure)} Reabra a lista para conferir.`);
    }
  };

  const change = (action: string, payload: () => unknown, afterSave?: () => void) =>
    run(async () => {
      refusal.clear();
      let body: unknown;
      try {
        body = payload();
      } catch (failure) {
        if (refusal.take(failure)) return;
        throw failure;
      }
      await saveChange(action, body, afterSave);
    });

  // Every way out of a dialog lands here and asks this one question, typed values or not (an
  // open dialog counts as unsaved); the kit's leave question stays out, so nothing asks twice.
  const closeDialog = () => {
    if (busy || pending) return;
    if (dirty && !window.confirm(discardQuestion)) return;
    setDialog(null);
    setError("");
    refusal.clear();
  };

  // ---- Creation -------------------------------------------------------------------------

  // Only the creation dialog asks which revisions already have an order: gathered from every
  // order (six figures on a long-used workshop) while it is open, not with each new list.
  const orderedRevisions = useMemo<ReadonlySet<string>>(() => {
    if (!creating) return noRevisions;
    const ids = new Set<string>();
    for (const row of rows) if (row.source_revision_id) ids.add(row.source_revision_id);
    return ids;
  }, [rows, creating]);

  const chooseRevision = (id: string) => {
    if (dialog?.kind !== "create") return;
    const base = { ...dialog.draft, source_revision_id: null, customer_id: "", vehicle_id: "", inspection_id: null };
    if (!id) {
      setDialog({ ...dialog, draft: base });
      return;
    }
    void run(async () => {
      const revision = await estimatesApi.get<{
        data: { customer_id: string; vehicle_id: string; inspection_id: string | null; employee_id: string | null };
      }>(id);
      const { customer_id, vehicle_id, inspection_id, employee_id } = revision.data;
      const active = employees.some((employee) => employee.id === employee_id && !employee.archived_at);
      setDialog((current) =>
        current?.kind === "create"
          ? {
              ...current,
              draft: {
                ...current.draft,
                source_revision_id: id,
                customer_id,
                vehicle_id,
                inspection_id,
                employee_id: active ? employee_id : null,
              },
            }
          : current,
      );
    });
  };

  const submitCreate = () => {
    if (dialog?.kind !== "create") return;
    const { mode, draft } = dialog;
    void run(async () => {
      if (mode === "estimate" && !draft.source_revision_id) throw new Error("Selecione uma revisão aprovada.");
      const record = checked(createOrderSchema, draft);
      const existed = record.source_revision_id !== null && orderedRevisions.has(record.source_revision_id);
      const created = await serviceOrdersApi.create<OrderDocument>(record);
      setOrder(created);
      setTab("overview");
      setDialog(null);
      setActor(record.employee_id ?? "");
      await reloadList();
      setNotice(
        existed
          ? "Esta revisão já possui OS. A ficha existente foi aberta; nenhum serviço adicional foi presumido."
          : "OS registrada no SQLite.",
      );
    });
  };

  // ---- Record actions -------------------------------------------------------------------

  const newTask = (description: string, specialty: string | null) => {
    if (!order) return;
    setError("");
    setDialog({
      kind: "task",
      draft: {
        start: "pending",
        task: {
          id: newRequestId(),
          description,
          specialty: specialty ?? specialties[0] ?? "multiservice",
          employee_id: null,
          priority: "normal",
          status: "pending",
          due_date: order.due_date,
          notes: "",
        },
      },
    });
  };

  const savePdf = () =>
    run(async () => {
      if (!order) return;
      const { createServiceOrderPdf } = await import("./serviceOrderPdf");
      const bytes = await createServiceOrderPdf(order, pdfOptions.internal, pdfOptions.signatures);
      const path = await serviceOrdersApi.export(bytes, order.number);
      setNotice(path === null ? "Exportação cancelada." : `PDF salvo em ${path}`);
    });

  const hasOperator = actor !== "";
  const dialogError = dialog ? error : "";

  return (
    <section className="so-module" aria-label="Ordens de Serviço">
      {error && !dialog ? (
        <ErrorBox
          actions={
            pending ? (
              <Button type="button" variant="outline" size="sm" disabled={busy} onClick={() => void change("", () => null)}>
                Conferir operação pendente
              </Button>
            ) : null
          }
        >
          {error}
        </ErrorBox>
      ) : null}
      {notice ? <SuccessBox>{notice}</SuccessBox> : null}

      {order ? (
        <OrderRecord
          order={order}
          employees={employees}
          specialties={specialties}
          actor={actor}
          tab={tab}
          busy={busy || pending}
          note={note}
          pdfOptions={pdfOptions}
          finance={
            <OrderFinancePanel
              key={order.id}
              order={order}
              employees={employees}
              onSaved={setOrder}
              onDirty={setFinanceDirty}
              onBusy={setFinanceBusy}
              onOpenFinance={(id) => open({ kind: "finance_title", id })}
            />
          }
          actions={{
            onBack: () => {
              setOrder(null);
              setNote("");
              setError("");
              setNotice("");
            },
            onActor: setActor,
            onTab: setTab,
            onStatus: (target) =>
              setDialog({ kind: "status", draft: { target, confirmed: false, notes: "", deliveredLocal: "" } }),
            onEditHeader: () =>
              setDialog({
                kind: "header",
                draft: { employee_id: order.employee_id, due_date: order.due_date, notes: order.notes },
              }),
            onNewTask: newTask,
            onEditTask: (task) => setDialog({ kind: "task", draft: { start: task.status, task: pickTaskPayload(task) } }),
            onNewMaterial: () =>
              setDialog({
                kind: "material",
                draft: materialDraft({
                  id: newRequestId(),
                  description: "",
                  quantity_milli: 1000,
                  unit: "unit",
                  status: "planned",
                  notes: "",
                }),
              }),
            onEditMaterial: (material) =>
              setDialog({ kind: "material", draft: materialDraft(pickMaterialPayload(material)) }),
            onNote: setNote,
            onSubmitNote: () =>
              void change(isClosedStatus(order.status) ? "correction" : "note", () => ({ notes: note }), () => setNote("")),
            onPdfOptions: setPdfOptions,
            onSavePdf: () => void savePdf(),
            onOpenInspection: (id) => open({ kind: "inspection", id }),
            onOpenInventory: () => open({ kind: "order_inventory", id: order.id }),
          }}
        />
      ) : (
        <OrderList
          rows={rows}
          loaded={loaded}
          reading={reading}
          busy={busy}
          query={query}
          filters={filters}
          onFilters={setFilters}
          onCreate={() => {
            setError("");
            setDialog({ kind: "create", mode: "estimate", draft: newCreateDraft() });
          }}
          onOpen={(id) => void openOrder(id)}
        />
      )}

      {dialog?.kind === "create" ? (
        <CreateOrderDialog
          draft={dialog.draft}
          mode={dialog.mode}
          choices={{
            sources,
            customers: workspace?.customers ?? [],
            vehicles: workspace?.vehicles ?? [],
            inspections,
            employees,
            orderedRevisions,
          }}
          busy={busy}
          reading={readingChoices}
          error={dialogError}
          onDraft={(patch) => setDialog({ ...dialog, draft: { ...dialog.draft, ...patch } })}
          onMode={(mode) =>
            setDialog({
              kind: "create",
              mode,
              draft: { ...dialog.draft, source_revision_id: null, customer_id: "", vehicle_id: "", inspection_id: null },
            })
          }
          onRevision={chooseRevision}
          onSubmit={submitCreate}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === "task" ? (
        <TaskDialog
          draft={dialog.draft}
          employees={employees}
          busy={busy}
          hasOperator={hasOperator}
          error={dialogError}
          onDraft={(patch) => setDialog({ ...dialog, draft: { ...dialog.draft, task: { ...dialog.draft.task, ...patch } } })}
          onSubmit={() => void change("task", () => checked(orderTaskSchema, dialog.draft.task))}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === "material" ? (
        <MaterialDialog
          draft={dialog.draft}
          busy={busy}
          hasOperator={hasOperator}
          error={dialogError}
          refusal={refusal}
          onDraft={(draft) => setDialog({ kind: "material", draft })}
          onSubmit={() => void change("material", () => checkedMaterial(dialog.draft))}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === "header" ? (
        <HeaderDialog
          draft={dialog.draft}
          employees={employees}
          busy={busy}
          hasOperator={hasOperator}
          error={dialogError}
          onDraft={(patch) => setDialog({ kind: "header", draft: { ...dialog.draft, ...patch } })}
          onSubmit={() => void change("header", () => dialog.draft)}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === "status" ? (
        <StatusDialog
          draft={dialog.draft}
          busy={busy}
          hasOperator={hasOperator}
          error={dialogError}
          onDraft={(patch) => setDialog({ kind: "status", draft: { ...dialog.draft, ...patch } })}
          onSubmit={() => void change("status", () => statusPayload(dialog.draft))}
          onClose={closeDialog}
        />
      ) : null}
    </section>
  );
}
