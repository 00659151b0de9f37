// The "Visão geral" tab: vehicle, date and time, responsible employee, mileage, fuel and notes.
import { UserPlus, X } from "lucide-react";
import { useMemo } from "react";
import { Button, Field, SearchSelect, FormattedInput } from "../../kit";
import { typedNumber } from "../../lib/decimal";
import type { Employee } from "../employees/employeeRules";
import type { Workspace } from "../registers/workspace";
import { fuelLevels, type InspectionForm, type InspectionIdentity } from "./inspectionModel";

export interface OverviewTabProps {
  form: InspectionForm;
  workspace: Workspace | null;
  identity: InspectionIdentity | null;
  employees: readonly Employee[];
  employeesError: string;
  locked: boolean;
  busy: boolean;
  onEdit: (patch: Partial<InspectionForm>) => void;
  onRegisterEmployee: () => void;
}

const vehicleText = (vehicle: { plate: string; brand: string | null; model: string | null }) =>
  `${vehicle.plate} · ${[vehicle.brand, vehicle.model].filter(Boolean).join(" ")}`;

export function OverviewTab({ form, workspace, identity, employees, employeesError, locked, busy, onEdit, onRegisterEmployee }: OverviewTabProps) {
  const disabled = busy || locked;
  const active = employees.filter((employee) => !employee.archived_at);
  const options = active.map((employee) => ({
    value: employee.id,
    label: employee.role ? `${employee.name} · ${employee.role}` : employee.name,
    search: `${employee.name} ${employee.role}`,
  }));
  const chosenIsActive = form.employee_id !== null && active.some((employee) => employee.id === form.employee_id);
  // Every vehicle of the workshop's years: built when the list or the chosen vehicle changes.
  const allVehicles = workspace?.vehicles;
  const vehicles = useMemo(
    () =>
      (allVehicles ?? [])
        .filter((vehicle) => !vehicle.archived_at || vehicle.id === form.vehicle_id)
        .map((vehicle) => ({ value: vehicle.id, label: `${vehicleText(vehicle)}${vehicle.archived_at ? " · Arquivado" : ""}` })),
    [allVehicles, form.vehicle_id],
  );

  return (
    <div className="form-grid inspection-overview">
      <Field label="Veículo" required>
        {(id) =>
          locked && identity ? (
            <input id={id} readOnly value={vehicleText(identity.vehicle)} />
          ) : (
            <SearchSelect
              id={id}
              label="Veículo"
              placeholder="Selecione um veículo cadastrado"
              value={form.vehicle_id}
              // Outside the options only while the registers are not loaded, when nothing names it.
              displayValue=""
              disabled={disabled}
              options={vehicles}
              onChange={(vehicle_id) => onEdit({ vehicle_id })}
            />
          )
        }
      </Field>
      <Field label="Data e hora da vistoria" required>
        {(id) => (
          <FormattedInput
            kind="datetime"
            id={id}
            value={form.inspected_at}
            disabled={disabled}
            onChange={(typed) => onEdit({ inspected_at: typed })}
          />
        )}
      </Field>
      <div className="field field-wide">
        {locked ? (
          <Field label="Responsável pela vistoria">{(id) => <input id={id} readOnly value={form.responsible || "Não informado"} />}</Field>
        ) : (
          <Field label="Responsável pela vistoria">
            {(id) => (
              <SearchSelect
                id={id}
                label="Responsável pela vistoria"
                value={form.employee_id ?? ""}
                options={options}
                placeholder="Selecione um funcionário ativo"
                displayValue={form.employee_id ? `${form.responsible} · Arquivado ou indisponível` : undefined}
                disabled={disabled}
                onChange={(value) => {
                  const employee = active.find((candidate) => candidate.id === value);
                  onEdit(employee ? { employee_id: employee.id, responsible: employee.name } : { employee_id: null, responsible: "" });
                }}
              />
            )}
          </Field>
        )}
        {!locked && (
          <div className="inspection-guidance">
            <p className="muted">A seleção identifica o responsável pelo registro; não autentica a pessoa.</p>
            {form.responsible && !form.employee_id && (
              <p className="inspection-warning">
                Responsável legado preservado: {form.responsible}. Selecione um funcionário cadastrado antes de concluir.
              </p>
            )}
            {form.employee_id && !chosenIsActive && (
              <p className="inspection-warning">
                O funcionário selecionado está arquivado ou indisponível. Escolha um ativo antes de concluir.
              </p>
            )}
            {employeesError && <p className="form-error">{employeesError}</p>}
            {active.length === 0 && (
              <p className="inspection-warning">
                Cadastre um funcionário para selecionar o responsável. Você pode salvar o rascunho sem responsável.{" "}
                <Button type="button" variant="outline" size="sm" disabled={busy} onClick={onRegisterEmployee}>
                  <UserPlus size={14} aria-hidden="true" />
                  Cadastrar funcionário
                </Button>
              </p>
            )}
            {form.employee_id && (
              <Button type="button" variant="ghost" size="sm" disabled={busy} onClick={() => onEdit({ employee_id: null, responsible: "" })}>
                <X size={14} aria-hidden="true" />
                Limpar responsável
              </Button>
            )}
          </div>
        )}
      </div>
      <Field label="Quilometragem atual">
        {(id) => (
          <FormattedInput
            kind="integer"
            id={id}
            value={String(form.mileage ?? "")}
            disabled={disabled}
            onChange={(typed) => onEdit({ mileage: typedNumber(typed) })}
          />
        )}
      </Field>
      <Field label="Nível de combustível">
        {(id) => (
          <select id={id} value={form.fuel} disabled={disabled} onChange={(event) => onEdit({ fuel: event.target.value })}>
            {fuelLevels.map((level) => (
              <option key={level}>{level}</option>
            ))}
          </select>
        )}
      </Field>
      <Field label="Observações de entrada" wide>
        {(id) => (
          <textarea
            id={id}
            rows={4}
            maxLength={4000}
            value={form.notes}
            disabled={disabled}
            onChange={(event) => onEdit({ notes: event.target.value })}
          />
        )}
      </Field>
    </div>
  );
}
