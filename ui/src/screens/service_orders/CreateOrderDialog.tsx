// "Nova OS": an order from an approved estimate revision, or a standalone one for a customer's
// vehicle. It only edits the draft; the screen fetches the revision and sends the record.
import { useMemo } from "react";
import { Field, Loader, Notice, FormattedInput, SearchSelect, type SelectOption } from "../../kit";
import type { Customer, Vehicle } from "../registers/workspace";
import type { Employee } from "./orderDocument";
import { EmployeeField, OrderDialog } from "./OrderDialog";
import { sixDigits, type CreateOrder } from "./vocabulary";

export type CreateMode = "estimate" | "standalone";

export interface ApprovedSource {
  id: string;
  number: number;
  revision: number;
  status: string;
  customer: string | null;
  plate: string | null;
}

export interface InspectionRow {
  id: string;
  number: number;
  vehicle_id: string;
}

export interface CreateChoices {
  sources: readonly ApprovedSource[];
  customers: readonly Customer[];
  vehicles: readonly Vehicle[];
  inspections: readonly InspectionRow[];
  employees: readonly Employee[];
  /** Revisions that already have an order. */
  orderedRevisions: ReadonlySet<string>;
}

export const revisionAlreadyOrdered =
  "Esta revisão já possui OS. Ao continuar, será aberta a existente. Serviços adicionais exigem abertura explícita avulsa ou nova proposta/revisão.";

export function CreateOrderDialog({
  draft,
  mode,
  choices,
  busy,
  reading,
  error,
  onDraft,
  onMode,
  onRevision,
  onSubmit,
  onClose,
}: {
  draft: CreateOrder;
  mode: CreateMode;
  choices: CreateChoices;
  busy: boolean;
  /** The approved revisions and inspections are still being read. */
  reading: boolean;
  error: string;
  onDraft: (patch: Partial<CreateOrder>) => void;
  onMode: (mode: CreateMode) => void;
  /** Called with the chosen revision's id (empty for none). */
  onRevision: (id: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  // Options grow with the workshop's years: built once per list, not at each keystroke.
  const sourceOptions = useMemo(() => revisionOptions(choices.sources), [choices.sources]);
  const customerOptions = useMemo(() => activeCustomerOptions(choices.customers), [choices.customers]);
  const vehicles = choices.vehicles.filter((vehicle) => !vehicle.archived_at && vehicle.customer_id === draft.customer_id);
  const inspections = choices.inspections.filter((inspection) => inspection.vehicle_id === draft.vehicle_id);
  return (
    <OrderDialog
      title="Nova Ordem de Serviço"
      description="Abra uma OS avulsa ou importe uma revisão efetivamente aprovada."
      busy={busy}
      error={error}
      submitLabel="Criar ou abrir OS vinculada"
      onSubmit={onSubmit}
      onClose={onClose}
    >
      {reading ? (
        <Notice icon={<Loader />} className="field-wide">
          Consultando SQLite…
        </Notice>
      ) : null}
      <fieldset className="field-wide so-modes">
        <legend>Modo de abertura</legend>
        <label>
          <input type="radio" name="mode" checked={mode === "estimate"} disabled={busy} onChange={() => onMode("estimate")} />
          A partir de orçamento aprovado
        </label>
        <label>
          <input type="radio" name="mode" checked={mode === "standalone"} disabled={busy} onChange={() => onMode("standalone")} />
          OS avulsa
        </label>
      </fieldset>

      {mode === "estimate" ? (
        <Field label="Revisão aprovada" required wide>
          {(id) => (
            <SearchSelect
              id={id}
              label="Revisão aprovada"
              disabled={busy}
              value={draft.source_revision_id ?? ""}
              options={sourceOptions}
              onChange={onRevision}
            />
          )}
        </Field>
      ) : (
        <>
          <Field label="Cliente" required>
            {(id) => (
              <SearchSelect
                id={id}
                label="Cliente"
                disabled={busy}
                value={draft.customer_id}
                options={customerOptions}
                onChange={(customer_id) => onDraft({ customer_id, vehicle_id: "", inspection_id: null })}
              />
            )}
          </Field>
          <Field label="Veículo" required>
            {(id) => (
              <select
                id={id}
                required
                disabled={busy}
                value={draft.vehicle_id}
                onChange={(event) => onDraft({ vehicle_id: event.target.value, inspection_id: null })}
              >
                <option value="">Selecione</option>
                {vehicles.map((vehicle) => (
                  <option key={vehicle.id} value={vehicle.id}>
                    {`${vehicle.brand ?? ""} ${vehicle.model ?? ""} — ${vehicle.plate}`}
                  </option>
                ))}
              </select>
            )}
          </Field>
          <Field label="Vistoria vinculada (opcional)" wide>
            {(id) => (
              <select
                id={id}
                disabled={busy}
                value={draft.inspection_id ?? ""}
                onChange={(event) => onDraft({ inspection_id: event.target.value || null })}
              >
                <option value="">Sem vistoria</option>
                {inspections.map((inspection) => (
                  <option key={inspection.id} value={inspection.id}>
                    {`Vistoria ${sixDigits(inspection.number)}`}
                  </option>
                ))}
              </select>
            )}
          </Field>
        </>
      )}

      {draft.source_revision_id && choices.orderedRevisions.has(draft.source_revision_id) ? (
        <p className="field-wide error-box" role="alert">
          {revisionAlreadyOrdered}
        </p>
      ) : null}

      <EmployeeField
        label="Responsável pela OS"
        employees={choices.employees}
        value={draft.employee_id}
        disabled={busy}
        onChange={(employee_id) => onDraft({ employee_id })}
      />
      <Field label="Previsão de entrega">
        {(id) => <FormattedInput kind="date" id={id} disabled={busy} value={draft.due_date} onChange={(typed) => onDraft({ due_date: typed })} />}
      </Field>
      <Field label="Observações operacionais" wide>
        {(id) => (
          <textarea id={id} rows={3} maxLength={4000} disabled={busy} value={draft.notes} onChange={(event) => onDraft({ notes: event.target.value })} />
        )}
      </Field>
    </OrderDialog>
  );
}

/** The approved rows as "000012 / R2 — customer — plate", in the order read. */
function revisionOptions(sources: readonly ApprovedSource[]): SelectOption[] {
  return sources
    .filter((source) => source.status === "approved")
    .map((source) => ({
      value: source.id,
      label: `${sixDigits(source.number)} / R${source.revision} — ${source.customer ?? ""} — ${source.plate ?? ""}`,
    }));
}

function activeCustomerOptions(customers: readonly Customer[]): SelectOption[] {
  return customers.filter((customer) => !customer.archived_at).map((customer) => ({ value: customer.id, label: customer.name }));
}
