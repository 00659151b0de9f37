// "Vistorias": the workshop's inspections as a list, and one inspection at a time in a form of
// five tabs where a draft is filled in, saved, given photographs, completed or cancelled, and
// printed. The draft lives here until a command confirms it; every confirming command answers
// the whole inspection, which replaces the screen's copy.
import { ArrowLeft, CarFront, Download, Save } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AppDialog, Button, DialogCancel, ErrorBox, Field, SuccessBox } from "../../kit";
import { errorText } from "../../lib/errors";
import { useOperation } from "../../lib/useOperation";
import type { ScreenProps } from "../../shell/screenContract";
import { useReportedState } from "../agenda/useReportedState";
import { EmployeeForm } from "../employees/EmployeeForm";
import { blankEmployee, type Employee } from "../employees/employeeRules";
import type { PersonalizationSettings } from "../personalization/personalization";
import { registryApi } from "../registers/api";
import { inspectionsApi } from "./api";
import { ChecklistTab } from "./ChecklistTab";
import { DamageWorkspace } from "./DamageWorkspace";
import { HistoryTab } from "./HistoryTab";
import { InspectionList } from "./InspectionList";
import {
  checkInspectionForm,
  detailToForm,
  filterInspections,
  inspectionNumber,
  localDateTime,
  newInspectionDraft,
  templateItems,
  type InspectionDetail,
  type InspectionForm,
  type InspectionIdentity,
  type InspectionSummary,
} from "./inspectionModel";
import { OverviewTab } from "./OverviewTab";
import { PhotosTab, type PhotoImport } from "./PhotosTab";
import { StatusBadge } from "./StatusBadge";
import "./inspections.css";

export interface InspectionsProps extends ScreenProps {
  /** The personalization settings (preferred checklist, map first). */
  preferences: PersonalizationSettings | null;
  /** Only this vehicle's inspections, when set. */
  vehicleId: string | null;
  initialInspectionId: string | null;
}

type Tab = "overview" | "checklist" | "damages" | "photos" | "history";
type Confirmation = "back" | "completed" | "cancelled" | null;

const tabs: Array<[Tab, string]> = [
  ["overview", "Visão geral"],
  ["checklist", "Checklist"],
  ["damages", "Avarias"],
  ["photos", "Fotografias"],
  ["history", "Histórico"],
];

const photoTypes = ["image/jpeg", "image/png", "image/webp"];
const photoMaxBytes = 10 * 1024 * 1024;

export function Inspections({ query, onDirty, onBusy, open, workspace, preferences, vehicleId, initialInspectionId }: InspectionsProps) {
  const [rows, setRows] = useState<InspectionSummary[]>(() => inspectionsApi.keptList<InspectionSummary[]>() ?? []);
  const [loaded, setLoaded] = useState(() => inspectionsApi.keptList() !== undefined);
  const [reading, setReading] = useState(false);
  const [statusFilter, setStatusFilter] = useState("all");
  const [detail, setDetail] = useState<InspectionDetail | null>(null);
  const [form, setForm] = useState<InspectionForm | null>(null);
  const [tab, setTab] = useState<Tab>("overview");
  const [dirty, setDirty] = useState(false);
  const [busy, setBusy] = useState(false);
  const [employees, setEmployees] = useState<Employee[]>([]);
  const [employeesError, setEmployeesError] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [confirmation, setConfirmation] = useState<Confirmation>(null);
  const [reason, setReason] = useState("");
  const [photoToRemove, setPhotoToRemove] = useState<string | null>(null);
  const [viewerUrl, setViewerUrl] = useState<string | null>(null);
  const [signatures, setSignatures] = useState(true);
  const [newPhotoRegion, setNewPhotoRegion] = useState("Frente");
  const [newPhotoDamage, setNewPhotoDamage] = useState("");
  const [importing, setImporting] = useState<PhotoImport | null>(null);
  // The PDF being laid out before the save dialog opens: photos read so far of all.
  const [preparing, setPreparing] = useState<{ read: number; photos: number } | null>(null);
  const [employeeFormOpen, setEmployeeFormOpen] = useState(false);

  useReportedState(dirty || busy, busy, onDirty, onBusy);
  // The strip's waiting cards last as long as the import, however it ends.
  useEffect(() => {
    if (!busy) setImporting(null);
  }, [busy]);

  const openingTab: Tab = preferences?.map_first ? "damages" : "overview";
  // The opening effect reads the preference without re-running (and re-reading the inspection) when it changes.
  const openingTabRef = useRef(openingTab);
  openingTabRef.current = openingTab;
  const locked = detail !== null && detail.status !== "draft";

  const applyAnswer = useCallback((answer: InspectionDetail) => {
    const next = detailToForm(answer);
    setDetail(answer);
    setForm(next);
    setDirty(false);
  }, []);

  const reloadList = useCallback(
    () =>
      inspectionsApi.list<InspectionSummary[]>().then(
        (list) => {
          setRows(list);
          setLoaded(true);
        },
        (failure) => setError(errorText(failure)),
      ),
    [],
  );

  const loadEmployees = useCallback(
    () =>
      registryApi.employees<Employee[]>().then((list) => {
        setEmployees(list);
        setEmployeesError("");
        return list;
      }),
    [],
  );

  const run = useOperation({ setBusy, clear: [setError, setSuccess], fail: setError });

  // The employees and the list, whenever the shell hands over a workspace (the list the page
  // kept is shown meanwhile); answers arriving after the view was left are dropped.
  useEffect(() => {
    if (!workspace) return;
    let live = true;
    registryApi.employees<Employee[]>().then(
      (list) => {
        if (!live) return;
        setEmployees(list);
        setEmployeesError("");
      },
      (failure) => live && setEmployeesError(errorText(failure)),
    );
    setReading(true);
    inspectionsApi
      .list<InspectionSummary[]>(true)
      .then(
        (list) => {
          if (!live) return;
          setRows(list);
          setLoaded(true);
        },
        (failure) => live && setError(errorText(failure)),
      )
      .finally(() => live && setReading(false));
    return () => {
      live = false;
    };
  }, [workspace]);

  // An inspection the shell asked to open.
  useEffect(() => {
    if (!initialInspectionId || !workspace) return;
    let live = true;
    setBusy(true);
    inspectionsApi
      .get<InspectionDetail>(initialInspectionId)
      .then((answer) => {
        if (!live) return;
        applyAnswer(answer);
        setTab(openingTabRef.current);
      })
      .catch((failure) => live && setError(errorText(failure)))
      .finally(() => live && setBusy(false));
    return () => {
      live = false;
    };
  }, [initialInspectionId, workspace, applyAnswer]);

  const identity = useMemo<InspectionIdentity | null>(() => {
    if (detail?.snapshot) return detail.snapshot;
    const vehicle = workspace?.vehicles.find((candidate) => candidate.id === form?.vehicle_id);
    const customer = vehicle && workspace?.customers.find((candidate) => candidate.id === vehicle.customer_id);
    return workspace && vehicle && customer ? { workshop: workspace.workshop, vehicle, customer } : null;
  }, [detail, form?.vehicle_id, workspace]);

  const shown = useMemo(
    () =>
      filterInspections(rows, query).filter(
        (row) => (statusFilter === "all" || row.status === statusFilter) && (!vehicleId || row.vehicle_id === vehicleId),
      ),
    [rows, query, statusFilter, vehicleId],
  );

  const edit = (patch: Partial<InspectionForm>) => {
    setForm((current) => (current ? { ...current, ...patch } : current));
    setDirty(true);
    setSuccess("");
  };

  const closeForm = () => {
    setForm(null);
    setDetail(null);
    setDirty(false);
    setError("");
    setSuccess("");
    setConfirmation(null);
  };

  const saveDraft = async (): Promise<InspectionDetail> => {
    if (!form) throw new Error("Vistoria não selecionada.");
    const checked = checkInspectionForm(form);
    if (!checked.ok) throw new Error(checked.message);
    const answer = await inspectionsApi.save<InspectionDetail>(checked.form);
    applyAnswer(answer);
    void reloadList();
    setSuccess("Rascunho salvo no banco local.");
    return answer;
  };

  const importPhotos = (files: File[]) =>
    run(async () => {
      if (!form || files.length === 0) return;
      if (form.photos.length + files.length > 30) throw new Error("Limite de 30 fotografias por vistoria.");
      if (files.some((file) => file.size > photoMaxBytes || !photoTypes.includes(file.type)))
        throw new Error("Use PNG, JPEG ou WebP de até 10 MB por arquivo.");
      const names = files.map((file) => file.name);
      setImporting({ names, done: 0 });
      let current = await saveDraft();
      let added = 0;
      for (const file of files) {
        try {
          const bytes = new Uint8Array(await file.arrayBuffer());
          current = await inspectionsApi.addPhoto<InspectionDetail>(
            current.id,
            current.version,
            newPhotoRegion,
            newPhotoDamage || null,
            "",
            bytes,
          );
          applyAnswer(current);
          added += 1;
          setImporting({ names, done: added });
        } catch (failure) {
          throw new Error(`${added} foto(s) adicionada(s). ${errorText(failure)} As fotos confirmadas foram preservadas.`);
        }
      }
      setSuccess(`${added} foto(s) copiada(s) para o armazenamento local.`);
    });

  const transition = (status: "completed" | "cancelled") =>
    run(async () => {
      if (!detail || !form) return;
      if (status === "completed" && !employees.some((employee) => employee.id === form.employee_id && !employee.archived_at))
        throw new Error("Selecione um funcionário ativo, salve o rascunho e tente concluir novamente.");
      const answer = await inspectionsApi.transition<InspectionDetail>(detail.id, detail.version, status, form.responsible ?? "", reason);
      applyAnswer(answer);
      void reloadList();
      setConfirmation(null);
      setSuccess(answer.status === "completed" ? "Vistoria concluída e protegida contra edição." : "Vistoria cancelada. Informações preservadas.");
    });

  const exportPdf = () =>
    run(async () => {
      const { createInspectionPdf } = await import("./inspectionPdf");
      if (!detail || !identity) throw new Error("Identificação indisponível.");
      const photos = detail.photos.length;
      setPreparing({ read: 0, photos });
      let read = 0;
      const loadPhoto = async (photoId: string) => {
        const url = await inspectionsApi.photo(photoId, false);
        read += 1;
        setPreparing({ read, photos });
        return url;
      };
      let bytes: Uint8Array;
      try {
        bytes = await createInspectionPdf(detail, identity.workshop, identity.vehicle, identity.customer, loadPhoto, signatures);
      } finally {
        setPreparing(null);
      }
      const path = await inspectionsApi.exportPdf(bytes, detail.number);
      setSuccess(path === null ? "Exportação cancelada." : `PDF salvo em ${path}`);
    });

  const showPhoto = (photoId: string) =>
    run(async () => {
      setViewerUrl(await inspectionsApi.photo(photoId, false));
    });

  const removePhoto = () =>
    run(async () => {
      if (!detail || !photoToRemove) return;
      applyAnswer(await inspectionsApi.removePhoto<InspectionDetail>(detail.id, detail.version, photoToRemove));
      setPhotoToRemove(null);
      setSuccess("Foto removida do rascunho.");
    });

  const openRow = (row: InspectionSummary) =>
    run(async () => {
      applyAnswer(await inspectionsApi.get<InspectionDetail>(row.id));
      setTab(openingTab);
    });

  const startDraft = () => {
    setDetail(null);
    setForm(newInspectionDraft(vehicleId ?? "", preferences?.checklist || "general"));
    setTab(openingTab);
    setDirty(false);
    setError("");
  };

  const employeeSaved = async (id: string) => {
    const list = await loadEmployees();
    const employee = list.find((candidate) => candidate.id === id);
    if (!employee) throw new Error("Funcionário salvo; recarregue a consulta.");
    edit({ employee_id: employee.id, responsible: employee.name });
  };

  const messages = (
    <>
      {/* A refusal of the form stands above it: brought into view from the bottom bar's button. */}
      {error && <ErrorBox reveal>{error}</ErrorBox>}
      {success && <SuccessBox>{success}</SuccessBox>}
    </>
  );

  if (!form) {
    const canCreate = Boolean(workspace?.vehicles.some((vehicle) => !vehicle.archived_at));
    return (
      <section className="inspections-screen" aria-label="Vistorias">
        {messages}
        <InspectionList
          rows={rows}
          shown={shown}
          loaded={loaded}
          reading={reading}
          statusFilter={statusFilter}
          onStatusFilter={setStatusFilter}
          canCreate={canCreate}
          busy={busy}
          onCreate={startDraft}
          onOpen={openRow}
          onBackToVehicle={vehicleId ? () => open({ kind: "vehicle", id: vehicleId }) : null}
        />
      </section>
    );
  }

  const items = templateItems(detail ?? form);

  return (
    <section className="inspections-screen" aria-label="Vistorias">
      {messages}
      <div className="inspection-editor-toolbar">
        <Button type="button" variant="outline" disabled={busy} onClick={() => (dirty ? setConfirmation("back") : closeForm())}>
          <ArrowLeft size={16} aria-hidden="true" />
          Todas as vistorias
        </Button>
        {detail ? <StatusBadge status={detail.status} prefix={`${inspectionNumber(detail.number)} · `} /> : <StatusBadge status="draft" prefix="Nova vistoria · " />}
      </div>

      {/* Always drawn, empty until a vehicle is chosen: choosing one must not push the tabs and
          the form under the pointer down the page. */}
      <div className="card inspection-identity">
        {identity ? (
          <>
            <div>
              <strong>
                {identity.vehicle.plate} · {[identity.vehicle.brand, identity.vehicle.model].filter(Boolean).join(" ")}
              </strong>
              <p className="muted">
                {[
                  identity.customer.name,
                  identity.customer.phone || "Sem telefone",
                  identity.vehicle.year ? String(identity.vehicle.year) : "Ano não informado",
                  identity.vehicle.color || "Cor não informada",
                ].join(" · ")}
              </p>
            </div>
            <Button
              type="button"
              variant="outline"
              size="sm"
              disabled={dirty || busy}
              onClick={() => open({ kind: "vehicle", id: form.vehicle_id })}
            >
              <CarFront size={15} aria-hidden="true" />
              Ficha do veículo
            </Button>
          </>
        ) : (
          <div>
            <strong>Veículo não selecionado</strong>
            <p className="muted">Escolha o veículo em “Visão geral”; cliente, telefone, ano e cor aparecem aqui.</p>
          </div>
        )}
      </div>

      <nav className="inspection-tabs" aria-label="Seções da vistoria">
        {tabs.map(([code, label]) => (
          <button key={code} type="button" aria-current={tab === code ? "page" : undefined} onClick={() => setTab(code)}>
            {label}
          </button>
        ))}
      </nav>

      {locked && (
        <p className="notice inspection-locked">
          Registro encerrado. Para corrigir, crie uma nova vistoria vinculada ao mesmo veículo e mencione este número nas observações.
        </p>
      )}

      <div className="card inspection-tab">
        {tab === "overview" && (
          <OverviewTab
            form={form}
            workspace={workspace}
            identity={identity}
            employees={employees}
            employeesError={employeesError}
            locked={locked}
            busy={busy}
            onEdit={edit}
            onRegisterEmployee={() => setEmployeeFormOpen(true)}
          />
        )}
        {tab === "checklist" && (
          <ChecklistTab items={items} answers={form.checklist} disabled={busy || locked} onChange={(checklist) => edit({ checklist })} />
        )}
        {tab === "damages" && (
          <DamageWorkspace
            damages={form.damages}
            photos={form.photos}
            readOnly={locked}
            busy={busy}
            onChange={(lists) => edit(lists)}
            onShowPhoto={showPhoto}
            onGoToPhotos={() => setTab("photos")}
          />
        )}
        {tab === "photos" && (
          <PhotosTab
            photos={form.photos}
            damages={form.damages}
            locked={locked}
            busy={busy}
            dirty={dirty}
            canImport={workspace !== null}
            newRegion={newPhotoRegion}
            newDamage={form.damages.some((damage) => damage.id === newPhotoDamage) ? newPhotoDamage : ""}
            onNewRegion={setNewPhotoRegion}
            onNewDamage={setNewPhotoDamage}
            // Gone in the very render that shows the import's outcome, before the effect clears them.
            importing={busy ? importing : null}
            onImport={importPhotos}
            onChange={(photos) => edit({ photos })}
            onEnlarge={showPhoto}
            onRemove={setPhotoToRemove}
          />
        )}
        {tab === "history" && <HistoryTab history={detail?.history ?? []} />}
      </div>

      <div className="inspection-bottom-bar">
        <span className="muted" role="status">
          {preparing
            ? preparing.photos > 0
              ? `Preparando o PDF: foto ${Math.min(preparing.read + 1, preparing.photos)} de ${preparing.photos}…`
              : "Preparando o PDF…"
            : dirty
            ? "Há alterações não salvas."
            : detail
              ? `Último salvamento: ${localDateTime(detail.updated_at)}`
              : "Salve o rascunho para criar o registro."}
        </span>
        <div className="inspection-bottom-actions">
          {!locked && (
            <Button type="button" disabled={busy || !workspace} onClick={() => void run(async () => void (await saveDraft()))}>
              <Save size={16} aria-hidden="true" />
              {busy ? "Processando…" : "Salvar rascunho"}
            </Button>
          )}
          {detail && (
            <Button type="button" variant="outline" disabled={busy || dirty} onClick={() => void exportPdf()}>
              <Download size={16} aria-hidden="true" />
              {preparing ? "Preparando PDF…" : "Gerar PDF"}
            </Button>
          )}
          {detail && !locked && (
            <>
              <Button
                type="button"
                variant="outline"
                disabled={busy || dirty}
                onClick={() => {
                  setReason("");
                  setConfirmation("cancelled");
                }}
              >
                Cancelar vistoria
              </Button>
              <Button type="button" variant="outline" disabled={busy || dirty} onClick={() => setConfirmation("completed")}>
                Concluir vistoria
              </Button>
            </>
          )}
        </div>
      </div>
      {detail && (
        <label className="inspection-signatures">
          <input type="checkbox" checked={signatures} disabled={busy} onChange={(event) => setSignatures(event.target.checked)} />
          Incluir espaços para assinaturas manuais no PDF
        </label>
      )}

      <AppDialog
        open={confirmation !== null}
        onOpenChange={(next) => !next && setConfirmation(null)}
        busy={busy}
        dirty={confirmation === "cancelled" && reason.trim() !== ""}
        eyebrow="VISTORIA"
        closeLabel="Fechar confirmação"
        title={
          confirmation === "back" ? "Descartar alterações não salvas?" : confirmation === "completed" ? "Concluir vistoria?" : "Cancelar vistoria?"
        }
        description={
          confirmation === "back"
            ? "O último salvamento será preservado."
            : confirmation === "completed"
              ? "A conclusão registra data e hora e bloqueia futuras edições. Confira checklist, avarias e fotos antes de confirmar."
              : "Os dados e fotografias serão preservados. Informe o motivo."
        }
      >
        {confirmation === "cancelled" && (
          <Field label="Motivo do cancelamento" required wide>
            {(id) => <textarea id={id} rows={3} maxLength={1000} value={reason} disabled={busy} onChange={(event) => setReason(event.target.value)} />}
          </Field>
        )}
        {error && <ErrorBox className="dialog-error">{error}</ErrorBox>}
        <div className="form-footer">
          <DialogCancel disabled={busy}>Voltar</DialogCancel>
          {confirmation === "back" && (
            <Button type="button" disabled={busy} onClick={closeForm}>
              Descartar e voltar
            </Button>
          )}
          {confirmation === "completed" && (
            <Button type="button" disabled={busy} onClick={() => void transition("completed")}>
              Confirmar conclusão
            </Button>
          )}
          {confirmation === "cancelled" && (
            <Button type="button" disabled={busy} onClick={() => void transition("cancelled")}>
              Confirmar cancelamento
            </Button>
          )}
        </div>
      </AppDialog>

      <AppDialog
        open={photoToRemove !== null}
        onOpenChange={(next) => !next && setPhotoToRemove(null)}
        busy={busy}
        eyebrow="VISTORIA"
        closeLabel="Fechar confirmação"
        title="Remover fotografia do rascunho?"
        description="A imagem sairá do relatório. O arquivo interno será preservado para recuperação e backup."
      >
        {error && <ErrorBox className="dialog-error">{error}</ErrorBox>}
        <div className="form-footer">
          <Button type="button" variant="outline" disabled={busy} onClick={() => setPhotoToRemove(null)}>
            Voltar
          </Button>
          <Button type="button" disabled={busy || !detail} onClick={() => void removePhoto()}>
            Confirmar remoção
          </Button>
        </div>
      </AppDialog>

      <AppDialog
        open={viewerUrl !== null}
        onOpenChange={(next) => !next && setViewerUrl(null)}
        busy={busy}
        eyebrow="VISTORIA"
        closeLabel="Fechar"
        title="Fotografia da vistoria"
        description="Cópia otimizada armazenada neste computador."
      >
        {viewerUrl && <img className="photo-viewer" src={viewerUrl} alt="Fotografia ampliada da vistoria" />}
        <div className="form-footer">
          <Button type="button" variant="outline" onClick={() => setViewerUrl(null)}>
            Fechar fotografia
          </Button>
        </div>
      </AppDialog>

      {employeeFormOpen && <EmployeeForm initial={blankEmployee} onClose={() => setEmployeeFormOpen(false)} onSaved={employeeSaved} />}
    </section>
  );
}
