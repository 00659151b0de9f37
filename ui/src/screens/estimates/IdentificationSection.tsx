// "Identificação e condições": customer, vehicle, responsible, linked inspection, dates, notes
// and conditions of the revision; and the box of the linked inspection with its damages.
import { useMemo } from "react";
import { Button, Field, SearchSelect, FormattedInput } from "../../kit";
import { formatCivilDate, formatTimestamp, localCivil } from "../../lib/dates";
import { activeVehicles, isActive, type Workspace } from "../registers/workspace";
import { damagePlace } from "../inspections/vehiclePanels";
import type { EstimateForm } from "./estimateForm";
import {
  employeeLabel,
  sixDigits,
  type Employee,
  type EstimateDetail,
  type Identity,
  type IdentityInspection,
  type InspectionDetail,
  type InspectionSummary,
} from "./estimateModel";
import { maxItems } from "./estimateTotals";

export interface IdentificationSectionProps {
  form: EstimateForm;
  detail: EstimateDetail | null;
  identity: Identity | null;
  workspace: Workspace | null;
  employees: Employee[];
  inspections: InspectionSummary[];
  frozen: boolean;
  busy: boolean;
  onForm: (patch: Partial<EstimateForm>) => void;
}

const vehicleText = (vehicle: { plate: string; brand: string | null; model: string | null }) =>
  `${vehicle.plate} · ${vehicle.brand ?? ""} ${vehicle.model ?? ""}`;

export function IdentificationSection({ form, detail, identity, workspace, employees, inspections, frozen, busy, onForm }: IdentificationSectionProps) {
  const locked = busy || frozen;
  const registered = workspace?.customers;
  // The picker lists the whole active register: built once per list, which also keeps the
  // picker's folded search texts, not at every keystroke in the estimate.
  const customerOptions = useMemo(
    () => (frozen ? [] : (registered ?? []).filter(isActive).map((customer) => ({ value: customer.id, label: customer.name }))),
    [registered, frozen],
  );
  // A frozen revision's customer, one archived since, or the registers not loaded yet: the name
  // the revision or the registers hold.
  const revisionCustomer = identity?.customer ?? (detail?.identity?.customer.id === form.customer_id ? detail.identity.customer : undefined);
  const customerName = revisionCustomer?.name ?? workspace?.customers.find((customer) => customer.id === form.customer_id)?.name ?? "";
  const vehicles = activeVehicles(workspace).filter((vehicle) => vehicle.customer_id === form.customer_id);
  const choices = inspections.filter((inspection) => inspection.vehicle_id === form.vehicle_id);
  return (
    <section className="card estimates-section" aria-labelledby="estimate-identification-title">
      <div className="section-heading">
        <h2 id="estimate-identification-title">Identificação e condições</h2>
      </div>
      <div className="estimates-section-body">
        {detail ? (
          <p className="estimates-note">
            Criado em {formatTimestamp(detail.created_at)}. Atualizado em {formatTimestamp(detail.updated_at)}.
          </p>
        ) : null}
        <div className="form-grid">
          <Field label="Cliente do orçamento" required>
            {(id) => (
              <SearchSelect
                id={id}
                label="Cliente do orçamento"
                value={form.customer_id}
                disabled={locked}
                options={customerOptions}
                displayValue={customerName}
                onChange={(value) => onForm({ customer_id: value, vehicle_id: "", inspection_id: null })}
              />
            )}
          </Field>
          <Field label="Veículo do orçamento" required>
            {(id) =>
              frozen ? (
                <select id={id} disabled value="frozen">
                  <option value="frozen">{identity ? vehicleText(identity.vehicle) : ""}</option>
                </select>
              ) : (
                <select
                  id={id}
                  value={form.vehicle_id}
                  disabled={locked || form.customer_id === ""}
                  onChange={(event) => onForm({ vehicle_id: event.target.value, inspection_id: null })}
                >
                  <option value="">Selecione</option>
                  {vehicles.map((vehicle) => (
                    <option key={vehicle.id} value={vehicle.id}>
                      {vehicleText(vehicle)}
                    </option>
                  ))}
                </select>
              )
            }
          </Field>
          <Field label="Responsável pelo orçamento">
            {(id) =>
              frozen ? (
                <select id={id} disabled value="frozen">
                  <option value="frozen">{identity?.employee?.name ?? "Selecionar antes de emitir"}</option>
                </select>
              ) : (
                <select
                  id={id}
                  value={form.employee_id ?? ""}
                  disabled={locked}
                  onChange={(event) => onForm({ employee_id: event.target.value || null })}
                >
                  <option value="">Selecionar antes de emitir</option>
                  {employees.map((employee) => (
                    <option key={employee.id} value={employee.id}>
                      {employeeLabel(employee)}
                    </option>
                  ))}
                </select>
              )
            }
          </Field>
          <Field label="Vistoria vinculada (opcional)">
            {(id) => (
              <select
                id={id}
                value={form.inspection_id ?? ""}
                disabled={locked}
                onChange={(event) => onForm({ inspection_id: event.target.value || null })}
              >
                <option value="">Sem vistoria vinculada</option>
                {choices.map((inspection) => (
                  <option key={inspection.id} value={inspection.id}>
                    #{sixDigits(inspection.number)} · {formatCivilDate(localCivil(inspection.created_at))} · {inspection.responsible || "Sem responsável"}
                  </option>
                ))}
                {form.inspection_id && !choices.some((inspection) => inspection.id === form.inspection_id) ? (
                  <option value={form.inspection_id}>
                    {identity?.inspection ? `#${sixDigits(identity.inspection.number)}` : "Vistoria vinculada"}
                  </option>
                ) : null}
              </select>
            )}
          </Field>
          <Field label="Data de emissão" required>
            {(id) => (
              <FormattedInput kind="date" id={id} value={form.issue_date} disabled={locked} onChange={(typed) => onForm({ issue_date: typed })} />
            )}
          </Field>
          <Field label="Validade da proposta" required>
            {(id) => (
              <FormattedInput
                kind="date"
                id={id}
                value={form.valid_until}
                disabled={locked}
                onChange={(typed) => onForm({ valid_until: typed })}
              />
            )}
          </Field>
          <Field label="Observações ao cliente" wide>
            {(id) => (
              <textarea id={id} rows={3} maxLength={4000} value={form.notes} disabled={locked} onChange={(event) => onForm({ notes: event.target.value })} />
            )}
          </Field>
          <Field label="Condições comerciais" wide>
            {(id) => (
              <textarea
                id={id}
                rows={3}
                maxLength={6000}
                placeholder="Informe prazos, condições e limites efetivamente oferecidos pela oficina."
                value={form.conditions}
                disabled={locked}
                onChange={(event) => onForm({ conditions: event.target.value })}
              />
            )}
          </Field>
        </div>
        <p className="estimates-note">
          Responsável selecionado não equivale a usuário autenticado. A validade é configurada pela data final.
        </p>
      </div>
    </section>
  );
}

export interface InspectionBoxProps {
  inspection: IdentityInspection | InspectionDetail;
  frozen: boolean;
  busy: boolean;
  dirty: boolean;
  /** The linked inspection's damages, when loaded: what the import dialog offers. */
  importable: number;
  itemCount: number;
  onOpenInspection: (id: string) => void;
  onImport: () => void;
}

export function InspectionBox({ inspection, frozen, busy, dirty, importable, itemCount, onOpenInspection, onImport }: InspectionBoxProps) {
  return (
    <section className="estimates-inspection" aria-label="Vistoria vinculada">
      <strong>
        Vistoria #{sixDigits(inspection.number)} · {formatCivilDate(inspection.inspected_at.slice(0, 10))} ·{" "}
        {inspection.responsible || "Sem responsável"}
      </strong>
      <ul>
        {inspection.damages.map((damage) => (
          <li key={damage.id}>
            {damagePlace(damage)} · {damage.kind}: {damage.description || "Sem descrição adicional"}
          </li>
        ))}
      </ul>
      <div className="estimates-inspection-actions">
        <Button type="button" variant="outline" size="sm" disabled={busy || dirty} onClick={() => onOpenInspection(inspection.id)}>
          Consultar vistoria original
        </Button>
        {frozen ? null : (
          <Button type="button" variant="ghost" size="sm" disabled={busy || importable === 0 || itemCount >= maxItems} onClick={onImport}>
            Aproveitar descrições de avarias
          </Button>
        )}
      </div>
      <p className="estimates-note">A vistoria permanece inalterada. Preços devem ser informados pela oficina.</p>
    </section>
  );
}
