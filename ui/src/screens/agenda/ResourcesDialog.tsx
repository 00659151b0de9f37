// "Recursos físicos da oficina": the workshop's units with their future bookings; creating,
// editing, archiving and restoring a unit under a chosen employee; a unit's event history.
import { useEffect, useMemo, useRef, useState } from "react";
import { AppDialog, Button, ErrorBox, Field, LabelOptions, Notice, SuccessBox, TableScroll, Words } from "../../kit";
import { formatTimestamp } from "../../lib/dates";
import { errorText } from "../../lib/errors";
import { labelOf } from "../../lib/labels";
import { ChangeSender } from "../../lib/requests";
import { useEditedSinceOpen } from "../../lib/unsavedEdits";
import { useConfirmLeave } from "../../shell/leaveGuard";
import type { ChangeEnvelope } from "../../lib/envelope";
import { agendaApi } from "./api";
import { resourceKindLabels, type AgendaEvent, type ResourceRow } from "./agendaModel";
import { EventDetail, eventPageSize } from "./EventDetail";
import { useReportedState } from "./useReportedState";

type Mode = "list" | "save" | "archive" | "history";

interface ResourceForm {
  name: string;
  kind: string;
  notes: string;
  reason: string;
  confirmed: boolean;
}

const blankForm: ResourceForm = { name: "", kind: "box", notes: "", reason: "", confirmed: false };

const selectEmployee = "Selecione o funcionário que registra.";

/** The `resource_save` payload, or the check's message as an error. */
export function resourcePayload(form: ResourceForm): { name: string; kind: string; notes: string } {
  const name = form.name.trim();
  const length = [...name].length;
  if (length < 1 || length > 120 || !Object.hasOwn(resourceKindLabels, form.kind) || form.notes.length > 2000) {
    throw new Error("Informe o nome do recurso.");
  }
  return { name, kind: form.kind, notes: form.notes };
}

export function ResourcesDialog({
  open,
  resources,
  employees,
  onClose,
  onChanged,
  onDirty,
  onBusy,
}: {
  open: boolean;
  resources: readonly ResourceRow[];
  /** Every employee, archived ones included. */
  employees: ReadonlyArray<{ id: string; name: string; archived_at: string | null }>;
  onClose: () => void;
  /** After a confirmed change: the screen reloads the agenda and the orders. */
  onChanged: () => void;
  onDirty: (dirty: boolean) => void;
  onBusy: (busy: boolean) => void;
}) {
  const [mode, setMode] = useState<Mode>("list");
  const [unit, setUnit] = useState<ResourceRow | null>(null);
  const [actor, setActor] = useState("");
  const [form, setForm] = useState<ResourceForm>(blankForm);
  const [saving, setSaving] = useState(false);
  const [unknown, setUnknown] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [offset, setOffset] = useState(0);
  const [events, setEvents] = useState<AgendaEvent[] | null>(null);
  const [shown, setShown] = useState<AgendaEvent | null>(null);
  const sender = useMemo(() => new ChangeSender<ChangeEnvelope>((envelope) => agendaApi.resourceChange(envelope)), []);
  const sendingRef = useRef(false);
  const active = employees.filter((employee) => !employee.archived_at);

  const dirty = mode === "save" || mode === "archive" || unknown;
  useReportedState(dirty, saving, onDirty, onBusy);
  // Typed values of the open form: leaving it (back to the list or out of the dialog) asks first.
  const typed = useEditedSinceOpen(mode === "save" || mode === "archive" ? form : null);
  const confirmLeave = useConfirmLeave();

  useEffect(() => {
    if (mode !== "history" || !unit) return;
    let current = true;
    setEvents(null);
    setShown(null);
    agendaApi.resourceHistory<AgendaEvent[]>(unit.id, offset).then(
      (answer) => {
        if (current) setEvents(answer);
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [mode, unit, offset]);

  const openForm = (next: "save" | "archive", selected: ResourceRow | null) => {
    setUnit(selected);
    setForm({ ...blankForm, name: selected?.name ?? "", kind: selected?.kind ?? "box", notes: selected?.notes ?? "" });
    setMode(next);
    setError("");
    setSuccess("");
  };
  const openHistory = (selected: ResourceRow) => {
    setUnit(selected);
    setOffset(0);
    setMode("history");
    setShown(null);
    setError("");
  };
  const close = () => {
    if (saving || unknown) return;
    setMode("list");
    setError("");
    setSuccess("");
    setShown(null);
    onClose();
  };

  const send = async () => {
    if (sendingRef.current) return;
    sendingRef.current = true;
    setSaving(true);
    setError("");
    try {
      let draft = sender.pending;
      if (!draft) {
        if (!actor) throw new Error(selectEmployee);
        let payload: unknown;
        if (mode === "save") {
          payload = resourcePayload(form);
        } else {
          if (!unit || !form.confirmed || [...form.reason.trim()].length < 3) {
            throw new Error("Confirme a operação e informe um motivo com pelo menos três caracteres.");
          }
          payload = { archived: !unit.archived_at, notes: form.reason.trim() };
        }
        draft = {
          request_id: "",
          employee_id: actor,
          action: mode === "save" ? "resource_save" : "resource_archive",
          entity_id: unit?.id ?? null,
          expected_version: unit?.version ?? null,
          payload,
        };
      }
      const { request_id: _kept, ...body } = draft;
      await sender.send(body);
      setUnknown(false);
      setMode("list");
      setSuccess("Recurso registrado no SQLite; agendamentos e seus nomes históricos foram preservados.");
      onChanged();
    } catch (failure) {
      setError(errorText(failure));
      setUnknown(sender.pending !== null);
    } finally {
      sendingRef.current = false;
      setSaving(false);
    }
  };

  const formDisabled = saving || unknown;
  return (
    <AppDialog
      open={open}
      busy={saving || unknown}
      dirty={typed}
      onOpenChange={(next) => {
        if (!next) close();
      }}
      title="Recursos físicos da oficina"
      description="Cada recurso representa uma unidade exclusiva. Não é funcionário nem reserva de estoque."
    >
      <div className="agenda-resources">
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        {success ? <SuccessBox>{success}</SuccessBox> : null}
        {mode === "list" ? (
          <>
            <div className="inventory-actions">
              <Button type="button" disabled={active.length === 0} onClick={() => openForm("save", null)}>
                Novo recurso físico
              </Button>
              <Button type="button" variant="outline" onClick={close}>
                Fechar recursos
              </Button>
            </div>
            {resources.length === 0 ? (
              <Notice>
                Nenhum recurso cadastrado. Cadastre boxes, elevadores, cabines ou equipamentos usados no agendamento.
              </Notice>
            ) : (
              <TableScroll label="Recursos físicos">
                <thead>
                  <tr>
                    <th>Recurso / tipo</th>
                    <th>Situação</th>
                    <th>Atendimentos ativos futuros</th>
                    <th>Ações</th>
                  </tr>
                </thead>
                <tbody>
                  {resources.map((row) => (
                    <tr key={row.id}>
                      <td>
                        <strong>
                          <Words>{row.name}</Words>
                        </strong>
                        <small>{labelOf(resourceKindLabels, row.kind)}</small>
                      </td>
                      <td>{row.archived_at ? "Arquivado" : "Ativo"}</td>
                      <td>{row.future_bookings}</td>
                      <td>
                        <div className="agenda-row-actions">
                          {!row.archived_at ? (
                            <Button type="button" variant="ghost" size="sm" onClick={() => openForm("save", row)}>
                              Editar recurso
                            </Button>
                          ) : null}
                          <Button
                            type="button"
                            variant="ghost"
                            size="sm"
                            disabled={!row.archived_at && row.future_bookings > 0}
                            onClick={() => openForm("archive", row)}
                          >
                            {row.archived_at ? "Restaurar recurso" : "Arquivar recurso"}
                          </Button>
                          <Button type="button" variant="ghost" size="sm" onClick={() => openHistory(row)}>
                            Histórico do recurso
                          </Button>
                        </div>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </TableScroll>
            )}
            <p className="agenda-hint">
              Remaneje ou cancele os atendimentos ativos futuros antes de arquivar. O contador não indica disponibilidade
              em um horário específico; os conflitos são verificados ao confirmar cada atendimento.
            </p>
          </>
        ) : null}
        {mode === "save" || mode === "archive" ? (
          <form
            className="form-grid"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              void send();
            }}
          >
            <Field label="Funcionário que registra o recurso" required wide>
              {(id) => (
                <select id={id} value={actor} required disabled={formDisabled} onChange={(event) => setActor(event.target.value)}>
                  <option value="">Selecione</option>
                  {active.map((employee) => (
                    <option key={employee.id} value={employee.id}>
                      {employee.name}
                    </option>
                  ))}
                </select>
              )}
            </Field>
            <p className="field-wide agenda-hint">A seleção informa o responsável; não constitui autenticação.</p>
            {mode === "save" ? (
              <>
                <Field label="Nome do recurso físico" required>
                  {(id) => (
                    <input
                      id={id}
                      value={form.name}
                      maxLength={120}
                      required
                      disabled={formDisabled}
                      onChange={(event) => setForm({ ...form, name: event.target.value })}
                    />
                  )}
                </Field>
                <Field label="Tipo de recurso físico" required>
                  {(id) => (
                    <select id={id} value={form.kind} disabled={formDisabled} onChange={(event) => setForm({ ...form, kind: event.target.value })}>
                      <LabelOptions labels={resourceKindLabels} />
                    </select>
                  )}
                </Field>
                <Field label="Observações do recurso" wide>
                  {(id) => (
                    <textarea
                      id={id}
                      value={form.notes}
                      maxLength={2000}
                      disabled={formDisabled}
                      onChange={(event) => setForm({ ...form, notes: event.target.value })}
                    />
                  )}
                </Field>
                <p className="field-wide agenda-hint">
                  Renomear o cadastro não substitui o nome congelado nos atendimentos anteriores.
                </p>
              </>
            ) : (
              <>
                <p className="field-wide archive-confirm">
                  {unit?.archived_at ? "Restaurar" : "Arquivar"} {unit?.name}? O histórico e os vínculos anteriores serão
                  preservados.
                </p>
                <Field label="Motivo da alteração do recurso" required wide>
                  {(id) => (
                    <textarea
                      id={id}
                      value={form.reason}
                      maxLength={2000}
                      required
                      disabled={formDisabled}
                      onChange={(event) => setForm({ ...form, reason: event.target.value })}
                    />
                  )}
                </Field>
                <label className="field-wide agenda-check">
                  <input
                    type="checkbox"
                    checked={form.confirmed}
                    required
                    disabled={formDisabled}
                    onChange={(event) => setForm({ ...form, confirmed: event.target.checked })}
                  />
                  Confirmo a mudança de situação do recurso.
                </label>
              </>
            )}
            <div className="form-footer field-wide">
              <Button type="button" variant="outline" disabled={formDisabled} onClick={() => confirmLeave(typed, () => setMode("list"))}>
                Voltar aos recursos
              </Button>
              <Button type="submit" disabled={formDisabled}>
                {saving ? "Registrando…" : "Confirmar recurso"}
              </Button>
            </div>
          </form>
        ) : null}
        {unknown ? (
          <div className="error-box" role="alert">
            <span className="notice-text">
              Resposta não confirmada. A mesma chave será usada para conferir, sem duplicar.
            </span>
            <Button type="button" variant="outline" size="sm" disabled={saving} onClick={() => void send()}>
              Conferir recurso pendente
            </Button>
          </div>
        ) : null}
        {mode === "history" && unit ? (
          <>
            <div className="inventory-toolbar">
              <h3>Histórico: {unit.name}</h3>
              <Button type="button" variant="outline" size="sm" onClick={() => setMode("list")}>
                Voltar aos recursos
              </Button>
            </div>
            {events === null && !error ? <Notice>Consultando histórico SQLite…</Notice> : null}
            {events ? (
              <TableScroll label={`Histórico: ${unit.name}`}>
                <thead>
                  <tr>
                    <th>Registro</th>
                    <th>Operação / responsável</th>
                    <th>Evidência</th>
                  </tr>
                </thead>
                <tbody>
                  {events.map((event) => (
                    <tr key={event.id}>
                      <td>{formatTimestamp(event.created_at)}</td>
                      <td>
                        <strong>{event.action === "resource_save" ? "Cadastro / edição" : "Arquivamento / restauração"}</strong>
                        <small>
                          <Words>{event.employee_name}</Words>
                        </small>
                      </td>
                      <td>
                        <Button type="button" variant="ghost" size="sm" onClick={() => setShown(event)}>
                          Ver alteração do recurso
                        </Button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </TableScroll>
            ) : null}
            <div className="inventory-pagination">
              <Button
                type="button"
                variant="outline"
                size="sm"
                disabled={offset === 0}
                onClick={() => setOffset(Math.max(0, offset - eventPageSize))}
              >
                Eventos anteriores
              </Button>
              <Button
                type="button"
                variant="outline"
                size="sm"
                disabled={!events || events.length < eventPageSize}
                onClick={() => setOffset(offset + eventPageSize)}
              >
                Mais eventos
              </Button>
            </div>
            {shown ? (
              <div className="agenda-resource-detail">
                <EventDetail event={shown} hideLabel="" />
              </div>
            ) : null}
          </>
        ) : null}
      </div>
    </AppDialog>
  );
}
