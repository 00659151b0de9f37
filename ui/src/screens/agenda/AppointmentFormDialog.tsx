// The appointment form dialog: a new appointment or its rescheduling (`save`), a status change
// or a note. It only edits the fields; the screen builds and sends the command.
import { useMemo, type ReactNode } from "react";
import { AppDialog, Button, DialogCancel, Field, LabelOptions, LocalTimeField, SearchSelect, type Refusal } from "../../kit";
import { appointmentStatusLabels, labelOf, priorityLabels } from "../../lib/labels";
import type { Customer, Vehicle } from "../registers/workspace";
import { customLabelMaximum, type AppointmentDraft } from "./appointmentForm";
import { specialtyChoices, statusActionLabels, type AppointmentRow, type ResourceRow } from "./agendaModel";
import type { OrderRow } from "./deliveryLists";

export type FormKind = "save" | "status" | "note";

export interface OpenForm {
  kind: FormKind;
  record: AppointmentRow | null;
  /** The status a `status` form moves to. */
  target: string;
}

export interface Remark {
  text: string;
  confirmed: boolean;
}

export interface FormChoices {
  customers: readonly Customer[];
  vehicles: readonly Vehicle[];
  /** Active employees. */
  employees: ReadonlyArray<{ id: string; name: string }>;
  orders: readonly OrderRow[];
  resources: readonly ResourceRow[];
  preferredSpecialties: readonly string[];
}

function formTitle(form: OpenForm): string {
  if (form.kind === "save") return form.record ? "Reagendar atendimento" : "Novo atendimento";
  if (form.kind === "note") return "Observação no histórico";
  return labelOf(statusActionLabels, form.target);
}

const skippedHour = "Horário inexistente ou inválido neste fuso.";

function EmployeeOptions({ employees }: { employees: FormChoices["employees"] }) {
  return employees.map((employee) => (
    <option key={employee.id} value={employee.id}>
      {employee.name}
    </option>
  ));
}

function SaveFields({
  draft,
  record,
  choices,
  disabled,
  refusal,
  onDraft,
}: {
  draft: AppointmentDraft;
  record: AppointmentRow | null;
  choices: FormChoices;
  disabled: boolean;
  refusal: Refusal;
  onDraft: (patch: Partial<AppointmentDraft>) => void;
}) {
  const vehicles = choices.vehicles.filter((vehicle) => vehicle.customer_id === draft.customerId);
  // The whole register, built once per list: not again at every keystroke in the form.
  const customerOptions = useMemo(
    () => choices.customers.map((customer) => ({ value: customer.id, label: customer.name })),
    [choices.customers],
  );
  const orders = choices.orders.filter(
    (order) =>
      order.customer_id === draft.customerId &&
      order.vehicle_id === draft.vehicleId &&
      order.status !== "delivered" &&
      order.status !== "cancelled",
  );
  const storedEmployeeGone = draft.employeeId !== "" && !choices.employees.some((e) => e.id === draft.employeeId);
  const storedOrderGone = draft.orderId !== "" && !orders.some((order) => order.id === draft.orderId);
  const units = choices.resources.filter((unit) => !unit.archived_at || draft.resourceIds.includes(unit.id));
  const toggleUnit = (id: string, on: boolean) =>
    onDraft({ resourceIds: on ? [...draft.resourceIds, id] : draft.resourceIds.filter((unit) => unit !== id) });
  return (
    <>
      <Field label="Título do atendimento" required wide>
        {(id) => (
          <input
            id={id}
            value={draft.title}
            maxLength={160}
            required
            disabled={disabled}
            onChange={(event) => onDraft({ title: event.target.value })}
          />
        )}
      </Field>
      {record ? (
        <p className="field-wide agenda-identity">
          Identidade preservada: {record.customer_name} · {record.vehicle_label}
        </p>
      ) : (
        <>
          <Field label="Cliente" required>
            {(id) => (
              <SearchSelect
                id={id}
                label="Cliente"
                value={draft.customerId}
                disabled={disabled}
                options={customerOptions}
                onChange={(value) => onDraft({ customerId: value, vehicleId: "", orderId: "" })}
              />
            )}
          </Field>
          <Field label="Veículo do cliente" required>
            {(id) => (
              <SearchSelect
                id={id}
                label="Veículo do cliente"
                value={draft.vehicleId}
                disabled={disabled || !draft.customerId}
                options={vehicles.map((vehicle) => ({
                  value: vehicle.id,
                  label: `${vehicle.plate} · ${vehicle.brand} ${vehicle.model}`,
                }))}
                onChange={(value) => onDraft({ vehicleId: value, orderId: "" })}
              />
            )}
          </Field>
        </>
      )}
      <Field label="Responsável pelo atendimento">
        {(id) => (
          <select id={id} value={draft.employeeId} disabled={disabled} onChange={(event) => onDraft({ employeeId: event.target.value })}>
            <option value="">Sem responsável</option>
            {storedEmployeeGone ? (
              <option value={draft.employeeId} disabled>
                Responsável arquivado — selecione outro
              </option>
            ) : null}
            <EmployeeOptions employees={choices.employees} />
          </select>
        )}
      </Field>
      <Field label="OS vinculada (opcional)">
        {(id) => (
          <select id={id} value={draft.orderId} disabled={disabled} onChange={(event) => onDraft({ orderId: event.target.value })}>
            <option value="">Sem vínculo</option>
            {storedOrderGone ? (
              <option value={draft.orderId} disabled>
                OS encerrada — selecione outra ou sem vínculo
              </option>
            ) : null}
            {orders.map((order) => (
              <option key={order.id} value={order.id}>
                OS #{order.number} · {order.customer ?? ""}
              </option>
            ))}
          </select>
        )}
      </Field>
      <Field label="Especialidade" required>
        {(id) => (
          <select id={id} value={draft.specialty} disabled={disabled} onChange={(event) => onDraft({ specialty: event.target.value })}>
            {specialtyChoices(choices.preferredSpecialties).map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </select>
        )}
      </Field>
      {draft.specialty === "custom" ? (
        <Field label="Nome da especialidade" required>
          {(id) => (
            <input
              id={id}
              value={draft.customLabel}
              maxLength={customLabelMaximum}
              required
              disabled={disabled}
              onChange={(event) => onDraft({ customLabel: event.target.value })}
            />
          )}
        </Field>
      ) : null}
      <div className="field-wide agenda-times">
        <LocalTimeField
          label="Início local"
          value={draft.start}
          choice={draft.startChoice}
          disabled={disabled}
          onChange={(start, startChoice) => onDraft({ start, startChoice })}
          skippedSentence={skippedHour}
          className="agenda-time"
          refusal={refusal}
          field="start"
        />
        <LocalTimeField
          label="Fim local"
          value={draft.end}
          choice={draft.endChoice}
          disabled={disabled}
          onChange={(end, endChoice) => onDraft({ end, endChoice })}
          skippedSentence={skippedHour}
          className="agenda-time"
          refusal={refusal}
          field="end"
        />
      </div>
      <Field label="Prioridade" required>
        {(id) => (
          <select id={id} value={draft.priority} disabled={disabled} onChange={(event) => onDraft({ priority: event.target.value })}>
            <LabelOptions labels={priorityLabels} />
          </select>
        )}
      </Field>
      <fieldset className="field-wide agenda-units" disabled={disabled}>
        <legend>Recursos físicos (opcional)</legend>
        {choices.resources.length === 0 ? (
          <p>Nenhum recurso cadastrado. Use Gerenciar recursos físicos fora deste formulário.</p>
        ) : (
          units.map((unit) => (
            <label key={unit.id} className="agenda-check">
              <input
                type="checkbox"
                checked={draft.resourceIds.includes(unit.id)}
                onChange={(event) => toggleUnit(unit.id, event.target.checked)}
              />
              {unit.name}
              {unit.archived_at ? " (arquivado; remova ou substitua para reagendar)" : ""}
            </label>
          ))
        )}
        <p className="agenda-hint">
          Seleção múltipla de unidades exclusivas. A disponibilidade do intervalo será verificada ao confirmar.
        </p>
      </fieldset>
      <Field label="Observações" wide>
        {(id) => (
          <textarea
            id={id}
            value={draft.notes}
            maxLength={2000}
            disabled={disabled}
            onChange={(event) => onDraft({ notes: event.target.value })}
          />
        )}
      </Field>
      <label className="field-wide agenda-check">
        <input
          type="checkbox"
          checked={draft.allowOverlap}
          disabled={disabled}
          onChange={(event) => onDraft({ allowOverlap: event.target.checked })}
        />
        Confirmar sobreposição de veículo, responsável ou recurso físico
      </label>
      {draft.allowOverlap ? (
        <Field label="Motivo da sobreposição" required wide>
          {(id) => (
            <textarea
              id={id}
              value={draft.overlapReason}
              maxLength={2000}
              required
              disabled={disabled}
              onChange={(event) => onDraft({ overlapReason: event.target.value })}
            />
          )}
        </Field>
      ) : null}
      <p className="field-wide agenda-hint">
        Cliente e veículo ficam fixos após criar. Conflitos são verificados novamente na gravação.
      </p>
    </>
  );
}

export function AppointmentFormDialog({
  form,
  draft,
  remark,
  choices,
  saving,
  pending,
  actor,
  onActor,
  refusal,
  error,
  dirty,
  onDraft,
  onRemark,
  onConfirm,
  onResend,
  onClose,
}: {
  form: OpenForm;
  draft: AppointmentDraft;
  remark: Remark;
  choices: FormChoices;
  saving: boolean;
  /** The outcome of the last send is open. */
  pending: boolean;
  /** The employee chosen to record the change (the screen's choice, also offered here). */
  actor: string;
  onActor: (id: string) => void;
  /** A field refused before sending, shown beside it. */
  refusal: Refusal;
  error: string;
  /** Typed values that closing would throw away. */
  dirty: boolean;
  onDraft: (patch: Partial<AppointmentDraft>) => void;
  onRemark: (patch: Partial<Remark>) => void;
  onConfirm: () => void;
  onResend: () => void;
  onClose: () => void;
}) {
  const busy = saving || pending;
  let fields: ReactNode;
  if (form.kind === "save") {
    fields = <SaveFields draft={draft} record={form.record} choices={choices} disabled={busy} refusal={refusal} onDraft={onDraft} />;
  } else {
    fields = (
      <>
        <Field label="Motivo / observação" required wide>
          {(id) => (
            <textarea
              id={id}
              value={remark.text}
              maxLength={2000}
              required
              disabled={busy}
              onChange={(event) => onRemark({ text: event.target.value })}
            />
          )}
        </Field>
        {form.kind === "status" ? (
          <label className="field-wide agenda-check">
            <input
              type="checkbox"
              checked={remark.confirmed}
              disabled={busy}
              onChange={(event) => onRemark({ confirmed: event.target.checked })}
            />
            Confirmo a mudança para {labelOf(appointmentStatusLabels, form.target)}
          </label>
        ) : null}
      </>
    );
  }
  return (
    <AppDialog
      open
      busy={busy}
      dirty={dirty}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={formTitle(form)}
      description="Alterações são registradas no histórico local e não mudam automaticamente a OS."
    >
      <form
        className="form-grid agenda-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          onConfirm();
        }}
      >
        <Field label="Funcionário que registra" required wide refusal={refusal} field="actor">
          {(id) => (
            <select id={id} value={actor} disabled={busy} {...refusal.control("actor")} onChange={(event) => onActor(event.target.value)}>
              <option value="">Selecione</option>
              <EmployeeOptions employees={choices.employees} />
            </select>
          )}
        </Field>
        {fields}
        <div className="form-footer field-wide">
          <DialogCancel disabled={busy}>Voltar</DialogCancel>
          <Button type="submit" disabled={busy}>
            {saving ? "Registrando…" : "Confirmar atendimento"}
          </Button>
        </div>
        {pending ? (
          <div className="error-box field-wide" role="alert">
            <span className="notice-text">Resposta não confirmada. Use a mesma chave para conferir.</span>
            <Button type="button" variant="outline" size="sm" disabled={saving} onClick={onResend}>
              Conferir operação pendente
            </Button>
          </div>
        ) : null}
        {error ? (
          <p className="form-error field-wide" role="alert">
            {error}
          </p>
        ) : null}
      </form>
    </AppDialog>
  );
}
