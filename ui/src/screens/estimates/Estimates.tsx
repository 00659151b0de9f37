// "Orçamentos": the list of estimates and the editor of one revision (items, page totals, save,
// issue, the customer's decisions, revisions, damages lent by an inspection and the PDF
// proposal). One operation runs at a time; answers that arrive after the screen was left or
// the watched value changed are dropped.
import { ArrowLeft } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Button, ErrorBox, Notice, SuccessBox, useRefusal } from "../../kit";
import { nowLocalInput } from "../../lib/dates";
import { errorText } from "../../lib/errors";
import { useEditedSinceOpen } from "../../lib/unsavedEdits";
import { isDesktop } from "../../lib/invoke";
import { useOperation } from "../../lib/useOperation";
import { labelOf, revisionStatusLabels } from "../../lib/labels";
import type { ScreenProps } from "../../shell/screenContract";
import { useReportedState } from "../agenda/useReportedState";
import { inspectionsApi } from "../inspections/api";
import type { PersonalizationSettings } from "../personalization/personalization";
import { registryApi } from "../registers/api";
import { ActionDialog, emptyDecision, isDecision, recorderField, recorderMissing, type DecisionForm, type DialogKind } from "./ActionDialog";
import { estimatesApi } from "./api";
import { DamageDialog } from "./DamageDialog";
import { EstimateList } from "./EstimateList";
import { newEstimateForm, toEstimateForm, toEstimateInput, type EstimateForm, type ItemForm } from "./estimateForm";
import {
  editorButtons,
  orderedServiceSuggestions,
  sixDigits,
  type EditorButton,
  type Employee,
  type EstimateDetail,
  type EstimateSummary,
  type InspectionDetail,
  type InspectionSummary,
  type ListFilters,
} from "./estimateModel";
import { estimateTotals, type EstimateTotals } from "./estimateTotals";
import { IdentificationSection, InspectionBox } from "./IdentificationSection";
import { ItemsSection } from "./ItemsSection";
import { RevisionRecords } from "./RevisionRecords";
import { SummaryColumn } from "./SummaryColumn";
import "./estimates.css";

export interface EstimatesProps extends ScreenProps {
  /** The personalization settings. */
  preferences: PersonalizationSettings | null;
  initialRevisionId: string | null;
}

const listNotReloaded = " A lista não foi atualizada; volte e tente novamente.";

/** The page totals of a form, or the sentence that keeps them hidden. */
function formTotals(form: EstimateForm | null): { totals: EstimateTotals | null; failure: string } {
  if (!form) return { totals: null, failure: "" };
  try {
    const input = toEstimateInput(form);
    return { totals: estimateTotals(input.items, input.discount_kind, input.discount_value), failure: "" };
  } catch (failure) {
    return { totals: null, failure: errorText(failure) };
  }
}

/** Asks the web view to confirm leaving the page while edits or an operation would be lost. */
function useBeforeUnload(active: boolean) {
  useEffect(() => {
    if (!active) return;
    const prevent = (event: BeforeUnloadEvent) => event.preventDefault();
    window.addEventListener("beforeunload", prevent);
    return () => window.removeEventListener("beforeunload", prevent);
  }, [active]);
}

export function Estimates({ query, onDirty, onBusy, open, workspace, preferences, initialRevisionId }: EstimatesProps) {
  const [rows, setRows] = useState<EstimateSummary[]>(() => estimatesApi.keptList<EstimateSummary[]>() ?? []);
  const [loaded, setLoaded] = useState(() => estimatesApi.keptList() !== undefined);
  const [reading, setReading] = useState(false);
  const [employees, setEmployees] = useState<Employee[]>([]);
  const [inspections, setInspections] = useState<InspectionSummary[]>([]);
  const [detail, setDetail] = useState<EstimateDetail | null>(null);
  const [form, setForm] = useState<EstimateForm | null>(null);
  const [baseline, setBaseline] = useState("");
  const [linked, setLinked] = useState<InspectionDetail | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [filters, setFilters] = useState<Omit<ListFilters, "query">>({ status: "all", from: "", until: "" });
  const [includeAcceptance, setIncludeAcceptance] = useState(true);
  const [dialog, setDialog] = useState<DialogKind | null>(null);
  const [decision, setDecision] = useState<DecisionForm>(() => emptyDecision(nowLocalInput()));
  const [damagesOpen, setDamagesOpen] = useState(false);
  const listReads = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const frozen = detail !== null && detail.status !== "draft";
  const dirty = form !== null && !frozen && JSON.stringify(form) !== baseline;
  const latest = !detail || detail.id === detail.revisions[0]?.id;
  const { totals, failure: totalsFailure } = useMemo(() => formTotals(form), [form]);
  const identity = frozen ? detail.identity : null;
  const activeEmployees = useMemo(() => employees.filter((employee) => !employee.archived_at), [employees]);
  const suggestions = useMemo(() => orderedServiceSuggestions(preferences), [preferences]);
  useReportedState(dirty, busy, onDirty, onBusy);
  const decisionTyped = useEditedSinceOpen(dialog ? decision : null);
  useBeforeUnload(dirty || busy);

  /** Reads the list (fresh when asked); only the latest read's answer is kept. */
  const loadList = useCallback(async (fresh = false) => {
    const read = ++listReads.current;
    const list = await estimatesApi.list<EstimateSummary[]>(fresh);
    if (!mounted.current || read !== listReads.current) return;
    setRows(list);
    setLoaded(true);
  }, []);

  // The kept list is shown at once and replaced by the core's answer; the team arrives on its own.
  useEffect(() => {
    // Outside the desktop the wrapper refuses the read with the sentence that says where to go.
    if (!workspace && isDesktop()) return;
    const fail = (failure: unknown) => {
      if (mounted.current) setError(errorText(failure));
    };
    setReading(true);
    loadList(true)
      .catch(fail)
      .finally(() => {
        if (mounted.current) setReading(false);
      });
    registryApi.employees<Employee[]>().then((team) => {
      if (mounted.current) setEmployees(team);
    }, fail);
  }, [workspace, loadList]);

  // Only the form offers the inspections: read once, when a form first opens.
  const formOpen = form !== null;
  const inspectionsRead = useRef(false);
  useEffect(() => {
    if (!formOpen || inspectionsRead.current) return;
    inspectionsRead.current = true;
    inspectionsApi.list<InspectionSummary[]>().then(
      (found) => {
        if (mounted.current) setInspections(found);
      },
      (failure: unknown) => {
        inspectionsRead.current = false;
        if (mounted.current) setError(errorText(failure));
      },
    );
  }, [formOpen]);

  const openDetail = useCallback((next: EstimateDetail) => {
    const nextForm = toEstimateForm(next.data);
    setDetail(next);
    setForm(nextForm);
    setBaseline(JSON.stringify(nextForm));
  }, []);

  useEffect(() => {
    if (!initialRevisionId) return;
    let current = true;
    estimatesApi.get<EstimateDetail>(initialRevisionId).then(
      (answer) => {
        if (current && mounted.current) openDetail(answer);
      },
      (failure: unknown) => {
        if (current && mounted.current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [initialRevisionId, openDetail]);

  const inspectionId = form?.inspection_id ?? null;
  useEffect(() => {
    setLinked(null);
    if (!inspectionId) return;
    let current = true;
    inspectionsApi.get<InspectionDetail>(inspectionId).then(
      (answer) => {
        if (current && mounted.current) setLinked(answer);
      },
      (failure: unknown) => {
        if (current && mounted.current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [inspectionId]);

  const refusal = useRefusal();
  const run = useOperation({ setBusy, clear: [setError, setSuccess], fail: setError });

  /** After a change: the answered revision, the message, and the list read again. */
  const succeed = async (answer: EstimateDetail, message: string) => {
    openDetail(answer);
    setSuccess(message);
    try {
      await loadList();
    } catch {
      if (mounted.current) setSuccess(message + listNotReloaded);
    }
  };

  const leaveEditor = () => {
    setForm(null);
    setDetail(null);
    setError("");
  };

  const startNew = () => {
    const fresh = toEstimateForm(newEstimateForm());
    setDetail(null);
    setForm(fresh);
    setBaseline(JSON.stringify(fresh));
    setError("");
    setSuccess("");
  };

  const openRevision = (id: string) =>
    run(async () => {
      const answer = await estimatesApi.get<EstimateDetail>(id);
      if (mounted.current) openDetail(answer);
    });

  const save = () =>
    run(async () => {
      if (!form) return;
      refusal.clear();
      let input: ReturnType<typeof toEstimateInput>;
      try {
        input = toEstimateInput(form);
      } catch (failure) {
        if (refusal.take(failure)) return;
        throw failure;
      }
      const answer = await estimatesApi.save<EstimateDetail>(input);
      await succeed(answer, "Orçamento salvo no SQLite local.");
    });

  const exportPdf = () =>
    run(async () => {
      if (!detail || dirty) throw new Error("Salve o rascunho antes de exportar.");
      const { createEstimatePdf } = await import("./estimatePdf");
      const bytes = await createEstimatePdf(detail, includeAcceptance);
      const path = await estimatesApi.export(bytes, detail.number, detail.revision);
      setSuccess(path === null ? "Exportação cancelada. Nenhum arquivo foi gravado." : `PDF exportado para ${path}`);
    });

  const openDialog = (button: EditorButton) => {
    refusal.clear();
    setDialog(button);
    setDecision(emptyDecision(nowLocalInput()));
    setError("");
  };

  const confirmDialog = () => {
    if (!dialog) return;
    if (dialog === "back") {
      leaveEditor();
      setDialog(null);
      return;
    }
    void run(async () => {
      if (!detail) return;
      if (dialog === "revision") {
        const answer = await estimatesApi.revise<EstimateDetail>(detail.id, detail.version);
        setDialog(null);
        await succeed(answer, "Nova revisão criada. Atualize emissão e validade antes de emitir.");
        return;
      }
      refusal.clear();
      if (isDecision(dialog) && decision.employee_id === "") {
        refusal.refuse(recorderField, recorderMissing);
        return;
      }
      const answer = await estimatesApi.act<EstimateDetail>({
        id: detail.id,
        expected_version: detail.version,
        action: dialog,
        ...decision,
        employee_id: decision.employee_id || null,
      });
      setDialog(null);
      await succeed(answer, dialog === "issued" ? "Revisão emitida e preservada." : "Decisão manual registrada.");
    });
  };

  const changeForm = (patch: Partial<EstimateForm>) => setForm((current) => (current ? { ...current, ...patch } : current));
  const changeItems = (items: ItemForm[]) => changeForm({ items });

  const messages = (
    <>
      {error && !dialog ? <ErrorBox>{error}</ErrorBox> : null}
      {success ? <SuccessBox>{success}</SuccessBox> : null}
    </>
  );

  if (!form) {
    return (
      <section className="estimates-module" aria-label="Orçamentos">
        {messages}
        <EstimateList
          rows={rows}
          loaded={loaded}
          reading={reading}
          filters={{ ...filters, query }}
          onFilters={({ query: _query, ...rest }) => setFilters(rest)}
          busy={busy}
          canStart={workspace !== null}
          onNew={startNew}
          onReload={() => void run(() => loadList(true))}
          onOpen={(id) => void openRevision(id)}
        />
      </section>
    );
  }

  const title = detail
    ? `#${sixDigits(detail.number)} · Revisão ${detail.revision} · ${labelOf(revisionStatusLabels, detail.status)}`
    : "Novo orçamento · Rascunho";
  const boxInspection = form.inspection_id ? (detail?.snapshot ? detail.snapshot.identity.inspection : linked) : null;

  return (
    <section className="estimates-module" aria-label="Orçamentos">
      <div className="estimates-toolbar">
        <Button type="button" variant="ghost" disabled={busy} onClick={() => (dirty ? setDialog("back") : leaveEditor())}>
          <ArrowLeft size={16} aria-hidden="true" />
          Todos os orçamentos
        </Button>
        <h2>{title}</h2>
      </div>
      {messages}
      {frozen ? (
        <Notice>
          Revisão preservada. Alterações de valores exigem uma nova revisão. Aprovações anteriores valem somente para a revisão registrada.
        </Notice>
      ) : null}
      <div className="estimates-editor">
        <div className="estimates-main">
          <IdentificationSection
            form={form}
            detail={detail}
            identity={identity}
            workspace={workspace}
            employees={activeEmployees}
            inspections={inspections}
            frozen={frozen}
            busy={busy}
            onForm={changeForm}
          />
          {boxInspection ? (
            <InspectionBox
              inspection={boxInspection}
              frozen={frozen}
              busy={busy}
              dirty={dirty}
              importable={linked?.damages.length ?? 0}
              itemCount={form.items.length}
              onOpenInspection={(id) => open({ kind: "inspection", id })}
              onImport={() => setDamagesOpen(true)}
            />
          ) : null}
          <ItemsSection
            items={form.items}
            totals={totals}
            frozen={frozen}
            busy={busy}
            suggestions={suggestions}
            refusal={refusal}
            onItems={changeItems}
          />
          {detail ? <RevisionRecords detail={detail} busy={busy} dirty={dirty} onOpenRevision={(id) => void openRevision(id)} /> : null}
        </div>
        <SummaryColumn
          itemCount={form.items.length}
          totals={totals}
          totalsFailed={totalsFailure !== ""}
          discountKind={form.discount_kind}
          discountText={form.discount_text}
          refusal={refusal}
          onDiscount={(kind, text) => changeForm({ discount_kind: kind, discount_text: text })}
          frozen={frozen}
          stored={detail !== null}
          dirty={dirty}
          busy={busy}
          canSave={workspace !== null}
          buttons={detail ? editorButtons(detail.status, latest) : []}
          includeAcceptance={includeAcceptance}
          onIncludeAcceptance={setIncludeAcceptance}
          onSave={() => void save()}
          onPdf={() => void exportPdf()}
          onButton={openDialog}
        />
      </div>
      {dialog ? (
        <ActionDialog
          kind={dialog}
          decision={decision}
          onDecision={(patch) => setDecision((current) => ({ ...current, ...patch }))}
          employees={activeEmployees}
          busy={busy}
          error={error}
          refusal={refusal}
          onConfirm={confirmDialog}
          onClose={() => {
            refusal.clear();
            setDialog(null);
            setError("");
          }}
          dirty={decisionTyped}
        />
      ) : null}
      {damagesOpen && linked ? (
        <DamageDialog damages={linked.damages} items={form.items} busy={busy} onItems={changeItems} onClose={() => setDamagesOpen(false)} />
      ) : null}
    </section>
  );
}
