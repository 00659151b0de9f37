// "Agenda operacional": the appointments of a day, a week or a period as cards, their filters,
// the selected appointment's summary with its actions, the appointment form, its history, the
// service orders' deadlines and the workshop's physical units.
import { CalendarPlus, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Button, ErrorBox, FieldRefusal, LabelOptions, Notice, SuccessBox, useRefusal, FormattedInput } from "../../kit";
import { addDays, todayCivil } from "../../lib/dates";
import type { ChangeEnvelope } from "../../lib/envelope";
import { errorText } from "../../lib/errors";
import { useEditedSinceOpen } from "../../lib/unsavedEdits";
import { appointmentStatusLabels } from "../../lib/labels";
import { ChangeSender } from "../../lib/requests";
import { usePausedText } from "../../lib/usePausedText";
import type { ScreenProps } from "../../shell/screenContract";
import { registryApi } from "../registers/api";
import { activeCustomers, activeVehicles } from "../registers/workspace";
import { serviceOrdersApi } from "../service_orders/api";
import { agendaApi } from "./api";
import { AppointmentCard } from "./AppointmentCard";
import { AppointmentFormDialog, type FormChoices, type OpenForm, type Remark } from "./AppointmentFormDialog";
import { AppointmentHistory } from "./AppointmentHistory";
import { AppointmentSummary } from "./AppointmentSummary";
import { draftFor, remarkPayload, savePayload, type AppointmentDraft } from "./appointmentForm";
import {
  agendaRead,
  appointmentPageSize,
  appointmentsOfDay,
  noFilters,
  shownDays,
  specialtyChoices,
  type AgendaAnswer,
  type AgendaFilters,
  type AppointmentRow,
  type ViewMode,
} from "./agendaModel";
import type { DeliveryMode, OrderRow } from "./deliveryLists";
import { OrdersPanel } from "./OrdersPanel";
import { ResourcesDialog } from "./ResourcesDialog";
import { useReportedState } from "./useReportedState";
import "./agenda.css";
import { countOf } from "../../lib/text";

export interface AgendaProps extends ScreenProps {
  /** The civil day to open on (an appointment opened from another screen); today when absent. */
  initialDay: string | undefined;
  /** The specialties chosen in the personalization, offered first. */
  preferredSpecialties: string[];
}

interface Employee {
  id: string;
  name: string;
  archived_at: string | null;
}

const viewLabels: Record<ViewMode, string> = { day: "Dia", week: "Semana", list: "Lista" };

/** "Seg., 10/03": a week column's heading. */
function dayHeading(day: string): string {
  const text = new Intl.DateTimeFormat("pt-BR", { weekday: "short", day: "2-digit", month: "2-digit" }).format(
    new Date(`${day}T12:00:00`),
  );
  return text.charAt(0).toLocaleUpperCase("pt-BR") + text.slice(1);
}

const zoneName = () => Intl.DateTimeFormat().resolvedOptions().timeZone;

export function Agenda({ query, onDirty, onBusy, open, workspace, initialDay, preferredSpecialties }: AgendaProps) {
  const [referenceDay, setReferenceDay] = useState(() => initialDay ?? todayCivil());
  const [listEnd, setListEnd] = useState(() => todayCivil());
  const [view, setView] = useState<ViewMode>("week");
  const [filters, setFilters] = useState<AgendaFilters>(noFilters);
  const [page, setPage] = useState(0);
  const [answer, setAnswer] = useState<AgendaAnswer | null>(null);
  const [employees, setEmployees] = useState<Employee[]>([]);
  const [orders, setOrders] = useState<OrderRow[] | null>(null);
  const [actor, setActor] = useState("");
  const [selected, setSelected] = useState<AppointmentRow | null>(null);
  const [form, setForm] = useState<OpenForm | null>(null);
  const [draft, setDraft] = useState<AppointmentDraft>(() => draftFor(null, referenceDay, preferredSpecialties));
  const [remark, setRemark] = useState<Remark>({ text: "", confirmed: false });
  const [saving, setSaving] = useState(false);
  const [pending, setPending] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [historyOf, setHistoryOf] = useState<AppointmentRow | null>(null);
  const [ordersMode, setOrdersMode] = useState<DeliveryMode | null>(null);
  const [ordersPage, setOrdersPage] = useState(0);
  const [resourcesOpen, setResourcesOpen] = useState(false);
  const [resourcesDirty, setResourcesDirty] = useState(false);
  const [resourcesBusy, setResourcesBusy] = useState(false);
  const [reloads, setReloads] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  const readCount = useRef(0);
  const sendingRef = useRef(false);
  const sender = useMemo(() => new ChangeSender<ChangeEnvelope>((envelope) => agendaApi.change(envelope)), []);

  const dirty = form !== null || pending || resourcesDirty;
  const busy = saving || resourcesBusy;
  const locked = saving || pending || resourcesDirty || resourcesBusy;
  useReportedState(dirty, busy, onDirty, onBusy);
  const refusal = useRefusal();
  const typed = useEditedSinceOpen(form ? { draft, remark } : null);

  // Another screen opened an appointment while the agenda was shown.
  useEffect(() => {
    if (!initialDay) return;
    setReferenceDay(initialDay);
    setPage(0);
  }, [initialDay]);

  // The no-show button waits for the scheduled end.
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 30_000);
    return () => window.clearInterval(timer);
  }, []);

  const loadOrders = useCallback(
    () =>
      serviceOrdersApi.list<OrderRow[]>().then(
        (list) => setOrders(list),
        (failure) => {
          setOrders(null);
          setError(errorText(failure));
        },
      ),
    [],
  );

  useEffect(() => {
    registryApi.employees<Employee[]>().then(setEmployees, (failure) => setError(errorText(failure)));
    void loadOrders();
  }, [loadOrders]);

  // The agenda of the period shown; only the latest read's answer is used. Typing reads once the keys pause.
  const searched = usePausedText(query);
  useEffect(() => {
    const count = ++readCount.current;
    let request;
    try {
      request = agendaRead({ view, referenceDay, listEnd, filters, query: searched, page });
    } catch (failure) {
      setError(errorText(failure));
      return;
    }
    agendaApi.load<AgendaAnswer>(request).then(
      (loaded) => {
        if (count !== readCount.current) return;
        setAnswer(loaded);
        setError("");
      },
      (failure) => {
        if (count === readCount.current) setError(errorText(failure));
      },
    );
  }, [view, referenceDay, listEnd, filters, searched, page, reloads]);

  // Changing what is shown starts again at the first page.
  useEffect(() => setPage(0), [view, referenceDay, listEnd, filters, query]);

  const reloadAll = () => {
    setReloads((n) => n + 1);
    void loadOrders();
  };

  const activeEmployees = employees.filter((employee) => !employee.archived_at);
  const today = answer?.local_today ?? todayCivil();
  const shown = selected ? (answer?.appointments.find((row) => row.id === selected.id) ?? selected) : null;

  const openForm = (kind: OpenForm["kind"], record: AppointmentRow | null, target = "") => {
    if (locked) return;
    setError("");
    setSuccess("");
    if (record) setSelected(record);
    refusal.clear();
    setForm({ kind, record, target });
    setDraft(draftFor(record, referenceDay, preferredSpecialties));
    setRemark({ text: "", confirmed: false });
  };

  const confirm = async (resend: boolean) => {
    if (sendingRef.current || !form) return;
    sendingRef.current = true;
    setSaving(true);
    setError("");
    refusal.clear();
    try {
      let envelope = sender.pending;
      if (!envelope) {
        if (resend) throw new Error("Nenhum comando pendente.");
        if (!actor) throw new FieldRefusal("actor", "Selecione o funcionário que registra.");
        envelope = {
          request_id: "",
          employee_id: actor,
          action: form.kind,
          entity_id: form.record?.id ?? null,
          expected_version: form.record?.version ?? null,
          payload: form.kind === "save" ? savePayload(draft) : remarkPayload(form.kind, remark.text, form.target, remark.confirmed),
        };
      }
      const { request_id: _kept, ...body } = envelope;
      const row = (await sender.send(body)) as AppointmentRow;
      setPending(false);
      setForm(null);
      setSelected(row);
      setSuccess("Atendimento registrado no SQLite local.");
      reloadAll();
    } catch (failure) {
      if (!refusal.take(failure)) setError(errorText(failure));
      setPending(sender.pending !== null);
    } finally {
      sendingRef.current = false;
      setSaving(false);
    }
  };

  const step = (direction: 1 | -1) => {
    try {
      setReferenceDay(addDays(referenceDay, direction * (view === "week" ? 7 : 1)));
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const chooseDay = (day: string) => {
    setReferenceDay(day);
    if (view === "list" && day > listEnd) setListEnd(day);
  };

  // The registers run to tens of thousands of records: filtered once per workspace, not per render.
  const customers = useMemo(() => activeCustomers(workspace), [workspace]);
  const vehicles = useMemo(() => activeVehicles(workspace), [workspace]);
  const choices: FormChoices = {
    customers,
    vehicles,
    employees: activeEmployees,
    orders: orders ?? [],
    resources: answer?.resources ?? [],
    preferredSpecialties,
  };

  const appointments = answer?.appointments ?? [];
  const days = shownDays(view, referenceDay);
  const list = (
    <div className="agenda-list">
      {appointments.length === 0 ? (
        <p className="agenda-empty">Nenhum atendimento para os filtros selecionados.</p>
      ) : (
        appointments.map((row) => (
          <AppointmentCard key={row.id} row={row} selected={row.id === shown?.id} onSelect={setSelected} />
        ))
      )}
    </div>
  );

  return (
    <section className="agenda-module" aria-label="Agenda operacional">
      <p className="muted agenda-zone">
        Horários deste computador: {zoneName()}
        {answer ? ` (offset atual UTC${answer.local_offset})` : ""}. Reservas locais; não são enviados lembretes ou
        mensagens.
      </p>
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {success ? <SuccessBox>{success}</SuccessBox> : null}

      <section className="card">
        <div className="inventory-toolbar agenda-toolbar">
          <div className="inventory-actions agenda-views" role="group" aria-label="Visualização">
            {(Object.keys(viewLabels) as ViewMode[]).map((mode) => (
              <Button
                key={mode}
                type="button"
                size="sm"
                variant={view === mode ? "default" : "outline"}
                aria-pressed={view === mode}
                disabled={locked}
                onClick={() => setView(mode)}
              >
                {viewLabels[mode]}
              </Button>
            ))}
            <Button
              type="button"
              size="sm"
              variant="outline"
              disabled={locked}
              onClick={() => {
                setReferenceDay(todayCivil());
                setListEnd(todayCivil());
              }}
            >
              Hoje
            </Button>
            <Button type="button" size="sm" variant="outline" disabled={!answer} onClick={() => setResourcesOpen(true)}>
              Gerenciar recursos físicos
            </Button>
          </div>
          <Button
            type="button"
            disabled={locked || !workspace || activeEmployees.length === 0}
            onClick={() => openForm("save", null)}
          >
            <CalendarPlus size={16} aria-hidden="true" />
            Novo atendimento
          </Button>
        </div>
        <div className="inventory-filters agenda-filters">
          <Button type="button" variant="outline" size="sm" disabled={locked} onClick={() => step(-1)}>
            Anterior
          </Button>
          <label className="inventory-field">
            <span>{view === "list" ? "Período de" : "Data de referência"}</span>
            <FormattedInput kind="date" standalone value={referenceDay} disabled={locked} onChange={(typed) => typed && chooseDay(typed)} />
          </label>
          {view === "list" ? (
            <label className="inventory-field">
              <span>Até</span>
              <FormattedInput kind="date" standalone value={listEnd} disabled={locked} onChange={(typed) => typed && setListEnd(typed)} />
            </label>
          ) : null}
          <Button type="button" variant="outline" size="sm" disabled={locked} onClick={() => step(1)}>
            Próximo
          </Button>
          <label className="inventory-field">
            <span>Filtrar responsável</span>
            <select
              value={filters.employeeId}
              onChange={(event) => setFilters({ ...filters, employeeId: event.target.value })}
            >
              <option value="">Todos</option>
              {employees.map((employee) => (
                <option key={employee.id} value={employee.id}>
                  {employee.name}
                  {employee.archived_at ? " (arquivado)" : ""}
                </option>
              ))}
            </select>
          </label>
          <label className="inventory-field">
            <span>Filtrar especialidade</span>
            <select value={filters.specialty} onChange={(event) => setFilters({ ...filters, specialty: event.target.value })}>
              <option value="">Todas</option>
              {specialtyChoices(preferredSpecialties).map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
          <label className="inventory-field">
            <span>Filtrar recurso físico</span>
            <select
              value={filters.resourceId}
              disabled={locked}
              onChange={(event) => setFilters({ ...filters, resourceId: event.target.value })}
            >
              <option value="">Todos</option>
              {(answer?.resources ?? []).map((unit) => (
                <option key={unit.id} value={unit.id}>
                  {unit.name}
                  {unit.archived_at ? " (arquivado)" : ""}
                </option>
              ))}
            </select>
          </label>
          <label className="inventory-field">
            <span>Filtrar situação</span>
            <select value={filters.status} onChange={(event) => setFilters({ ...filters, status: event.target.value })}>
              <option value="">Todas</option>
              <LabelOptions labels={appointmentStatusLabels} />
            </select>
          </label>
          <label className="inventory-field">
            <span>Funcionário que registra</span>
            <select value={actor} disabled={locked} onChange={(event) => setActor(event.target.value)}>
              <option value="">Selecione</option>
              {activeEmployees.map((employee) => (
                <option key={employee.id} value={employee.id}>
                  {employee.name}
                </option>
              ))}
            </select>
          </label>
          <Button type="button" variant="outline" size="sm" disabled={locked} onClick={reloadAll}>
            <RefreshCw size={14} aria-hidden="true" />
            Atualizar agenda
          </Button>
        </div>
      </section>

      <OrdersPanel
        orders={orders}
        today={today}
        mode={ordersMode}
        page={ordersPage}
        onMode={(mode) => {
          setOrdersMode(mode);
          setOrdersPage(0);
        }}
        onPage={setOrdersPage}
        onOpenOrder={(id) => open({ kind: "service_order", id })}
      />

      <section className="card agenda-appointments" aria-label="Atendimentos">
        {!answer ? (
          <Notice>Consultando agenda local…</Notice>
        ) : (
          <>
            <p className="agenda-count">
              {countOf(answer.total, "atendimento", "atendimentos")} no período e filtros · página {page + 1} · até 100 registros por página.
            </p>
            {view === "week" ? (
              <div className="agenda-week-scroll">
                <div className="agenda-week">
                  {days.map((day) => {
                    const rows = appointmentsOfDay(appointments, day);
                    return (
                      <section key={day} className="agenda-day" aria-label={dayHeading(day)}>
                        <h3>{dayHeading(day)}</h3>
                        {rows.length === 0 ? (
                          <p className="agenda-empty">Nenhum atendimento nesta página.</p>
                        ) : (
                          rows.map((row) => (
                            <AppointmentCard key={row.id} row={row} selected={row.id === shown?.id} onSelect={setSelected} />
                          ))
                        )}
                      </section>
                    );
                  })}
                </div>
              </div>
            ) : (
              list
            )}
            <div className="inventory-pagination">
              <Button type="button" variant="outline" size="sm" disabled={locked || page === 0} onClick={() => setPage(page - 1)}>
                Anteriores
              </Button>
              <span>
                {Math.min(page * appointmentPageSize + appointments.length, answer.total)} de {answer.total}
              </span>
              <Button
                type="button"
                variant="outline"
                size="sm"
                disabled={locked || (page + 1) * appointmentPageSize >= answer.total}
                onClick={() => setPage(page + 1)}
              >
                Próximos
              </Button>
            </div>
          </>
        )}
      </section>

      {shown && !form ? (
        <AppointmentSummary
          row={shown}
          locked={locked}
          now={now}
          actions={{
            onClose: () => setSelected(null),
            onEdit: () => openForm("save", shown),
            onStatus: (status) => openForm("status", shown, status),
            onNote: () => openForm("note", shown),
            onHistory: () => setHistoryOf(shown),
            onOpenOrder: (id) => open({ kind: "service_order", id }),
          }}
        />
      ) : null}

      <ResourcesDialog
        open={resourcesOpen}
        resources={answer?.resources ?? []}
        employees={employees}
        onClose={() => setResourcesOpen(false)}
        onChanged={reloadAll}
        onDirty={setResourcesDirty}
        onBusy={setResourcesBusy}
      />
      {form ? (
        <AppointmentFormDialog
          form={form}
          draft={draft}
          remark={remark}
          choices={choices}
          saving={saving}
          pending={pending}
          actor={actor}
          onActor={setActor}
          refusal={refusal}
          error={error}
          dirty={typed}
          onDraft={(patch) => setDraft((current) => ({ ...current, ...patch }))}
          onRemark={(patch) => setRemark((current) => ({ ...current, ...patch }))}
          onConfirm={() => void confirm(false)}
          onResend={() => void confirm(true)}
          onClose={() => {
            if (saving || pending) return;
            setForm(null);
            setError("");
          }}
        />
      ) : null}
      {historyOf ? <AppointmentHistory row={historyOf} onClose={() => setHistoryOf(null)} /> : null}
    </section>
  );
}
