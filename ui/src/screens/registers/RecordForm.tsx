// The customer and vehicle dialog: create, consult, edit, archive and restore one record.
// It closes itself through `onClose` after a successful save or archive change.
import { useMemo, useState, type FormEvent } from "react";
import { AppDialog, Button, ErrorBox, Field, SearchSelect, DialogCancel } from "../../kit";
import { errorText } from "../../lib/errors";
import { hasUnsavedEdits } from "../../lib/unsavedEdits";
import { useConfirmLeave } from "../../shell/leaveGuard";
import {
  checkCustomer,
  checkVehicle,
  keptErrors,
  type CustomerRecord,
  type FieldErrors,
  type VehicleRecord,
} from "./recordRules";
import { noOwner, ownerLabel, ownerOptions } from "./ownerOptions";
import { VehicleCatalogFields } from "./VehicleCatalogFields";
import { isActive, type Customer, type Workspace } from "./workspace";
import "./registers.css";

export type RecordDialog =
  | { kind: "customer"; initial: CustomerRecord; archived: boolean }
  | { kind: "vehicle"; initial: VehicleRecord; archived: boolean };

interface RecordFormProps {
  dialog: RecordDialog;
  workspace: Workspace | null;
  canSave: boolean;
  onClose: () => void;
  onSave: (dialog: RecordDialog) => Promise<void>;
  onArchive: (archived: boolean) => Promise<void>;
  onViewInspections: (vehicleId: string) => void;
}

type Values = Record<string, string | number | null>;

const noCustomers: Customer[] = [];

export function RecordForm({ dialog, workspace, canSave, onClose, onSave, onArchive, onViewInspections }: RecordFormProps) {
  const [values, setValues] = useState<Values>({ ...dialog.initial });
  const [errors, setErrors] = useState<FieldErrors<Values>>({});
  const [alert, setAlert] = useState("");
  const [saving, setSaving] = useState(false);
  const [archiving, setArchiving] = useState(false);
  const [confirmingArchive, setConfirmingArchive] = useState(false);
  const [addingToCatalog, setAddingToCatalog] = useState(false);

  const isCustomer = dialog.kind === "customer";
  const id = dialog.initial.id;
  const archived = dialog.archived;
  const busy = saving || archiving;
  const locked = archived || confirmingArchive || busy || !canSave;
  const noun = isCustomer ? "cliente" : "veículo";
  const title = `${id === null ? "Novo" : archived ? "Consultar" : "Consultar e editar"} ${noun}`;

  const customerVehicles = isCustomer && id !== null ? (workspace?.vehicles ?? []).filter((v) => v.customer_id === id) : [];
  const activeVehicleCount = customerVehicles.filter(isActive).length;
  const archiveBlocked = isCustomer && !archived && activeVehicleCount > 0;

  // Every way out of the form asks first while something typed would be lost.
  const confirmLeave = useConfirmLeave();
  const dirty = hasUnsavedEdits<object>(dialog.initial, values);
  const leave = (then: () => void) => confirmLeave(dirty, then);

  const change = (patch: Values) => {
    setValues((current) => ({ ...current, ...patch }));
    setErrors((current) => keptErrors(current, patch));
  };
  const set = (field: string, value: string | number | null) => change({ [field]: value });

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || addingToCatalog || confirmingArchive || !canSave || archived) return;
    const checked =
      dialog.kind === "customer" ? checkCustomer(values as unknown as CustomerRecord) : checkVehicle(values as unknown as VehicleRecord);
    if (!checked.ok) {
      setErrors(checked.errors as FieldErrors<Values>);
      return;
    }
    setErrors({});
    setAlert("");
    setSaving(true);
    try {
      await onSave({ ...dialog, initial: checked.record } as RecordDialog);
      onClose();
    } catch (failure) {
      setAlert(errorText(failure));
    } finally {
      setSaving(false);
    }
  }

  async function changeArchive(next: boolean) {
    setAlert("");
    setArchiving(true);
    try {
      await onArchive(next);
      onClose();
    } catch (failure) {
      setAlert(errorText(failure));
      setConfirmingArchive(false);
    } finally {
      setArchiving(false);
    }
  }

  const text = (field: string, label: string, options: { max: number; required?: boolean; wide?: boolean; type?: string; placeholder?: string }) => (
    <Field label={label} required={options.required} wide={options.wide} error={errors[field]}>
      {(fieldId) => (
        <input
          id={fieldId}
          type={options.type ?? "text"}
          maxLength={options.max}
          placeholder={options.placeholder}
          value={String(values[field] ?? "")}
          disabled={locked}
          aria-invalid={errors[field] ? true : undefined}
          onChange={(event) => set(field, event.target.value)}
        />
      )}
    </Field>
  );

  const ownerCustomer = isCustomer ? null : dialog.initial.customer_id;
  const customers = workspace?.customers;
  const owners = useMemo(() => ownerOptions(customers ?? noCustomers, ownerCustomer, archived), [customers, ownerCustomer, archived]);
  // An active vehicle may keep an owner archived since: not offered, still shown by name (and by
  // nothing, never by its id, while the registers are not loaded).
  const ownerId = values.customer_id;
  const owner = useMemo(() => (ownerId ? customers?.find((customer) => customer.id === ownerId) : undefined), [customers, ownerId]);

  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      dirty={dirty}
      title={title}
      description={isCustomer ? "Dados de contato e identificação do cliente." : "Identifique o veículo e vincule seu proprietário."}
      busy={busy}
    >
      <form className="entity-form" onSubmit={submit} noValidate>
        {archived ? (
          <p className="archive-confirm">Cadastro arquivado. Restaure-o para editar. Os dados e vínculos foram preservados.</p>
        ) : null}
        {!canSave ? (
          <p className="notice record-unavailable">O salvamento requer o aplicativo desktop com banco local disponível.</p>
        ) : null}
        {alert ? <ErrorBox>{alert}</ErrorBox> : null}
        <div className="form-grid">
          {isCustomer ? (
            <>
              {text("name", "Nome completo ou razão social", { max: 120, required: true, wide: true, placeholder: "Ex.: Maria Aparecida dos Santos" })}
              {text("document", "CPF / CNPJ (opcional)", { max: 20 })}
              {text("phone", "Telefone com DDD", { max: 30, type: "tel", placeholder: "(11) 99999-9999" })}
              {text("email", "E-mail", { max: 160, type: "email" })}
              {text("address", "Endereço", { max: 500 })}
            </>
          ) : (
            <>
              <Field label="Cliente proprietário" required wide error={errors.customer_id}>
                {(fieldId) => (
                  <SearchSelect
                    id={fieldId}
                    label="Cliente proprietário"
                    value={String(values.customer_id ?? "")}
                    displayValue={owner ? ownerLabel(owner) : ""}
                    options={owners}
                    placeholder={noOwner}
                    disabled={locked}
                    invalid={Boolean(errors.customer_id)}
                    onChange={(customerId) => set("customer_id", customerId)}
                  />
                )}
              </Field>
              {text("plate", "Placa", { max: 10, required: true, placeholder: "ABC1D23" })}
              <VehicleCatalogFields
                value={{
                  brand: String(values.brand ?? ""),
                  model: String(values.model ?? ""),
                  year: typeof values.year === "number" ? values.year : null,
                  color: String(values.color ?? ""),
                }}
                vehicles={workspace?.vehicles ?? []}
                onChange={change}
                errors={errors}
                onBusy={setAddingToCatalog}
                disabled={locked}
              />
            </>
          )}
          <Field label="Observações" wide error={errors.notes}>
            {(fieldId) => (
              <textarea
                id={fieldId}
                rows={3}
                maxLength={2000}
                placeholder="Informações úteis para o atendimento"
                value={String(values.notes ?? "")}
                disabled={locked}
                aria-invalid={errors.notes ? true : undefined}
                onChange={(event) => set("notes", event.target.value)}
              />
            )}
          </Field>
        </div>

        {isCustomer && id !== null ? (
          <section aria-label="Veículos vinculados">
            <h3 className="linked-title">Veículos vinculados · {customerVehicles.length}</h3>
            {customerVehicles.length === 0 ? (
              <p className="muted linked-empty">Nenhum veículo vinculado a este cliente.</p>
            ) : (
              <ul className="linked-vehicles">
                {customerVehicles.map((vehicle) => (
                  <li key={vehicle.id}>
                    {vehicle.plate} · {vehicle.brand} {vehicle.model}
                    {isActive(vehicle) ? "" : " · Arquivado"}
                  </li>
                ))}
              </ul>
            )}
            {archiveBlocked ? (
              <p className="archive-confirm">
                Este cliente possui {activeVehicleCount} veículo(s) ativo(s). Arquive os veículos antes de arquivar o cliente.
              </p>
            ) : null}
          </section>
        ) : null}

        {confirmingArchive ? (
          <div className="archive-confirm" role="alert">
            <p>
              Arquivar retira este cadastro da lista de ativos. Os dados serão preservados e poderão ser restaurados.
              Alterações não salvas neste formulário não serão aplicadas.
            </p>
            <div className="inventory-actions">
              <Button type="button" variant="outline" size="sm" disabled={archiving} onClick={() => setConfirmingArchive(false)}>
                Voltar à edição
              </Button>
              <Button type="button" size="sm" disabled={archiving} onClick={() => void changeArchive(true)}>
                {archiving ? "Arquivando…" : "Confirmar arquivamento"}
              </Button>
            </div>
          </div>
        ) : null}

        <div className="form-footer">
          <span className="form-note">* Campos obrigatórios</span>
          {!isCustomer && id !== null ? (
            <Button type="button" variant="ghost" disabled={busy} onClick={() => leave(() => onViewInspections(id))}>
              Vistorias deste veículo
            </Button>
          ) : null}
          {id !== null && !confirmingArchive ? (
            archived ? (
              <Button type="button" variant="outline" disabled={busy || !canSave} onClick={() => void changeArchive(false)}>
                Restaurar cadastro
              </Button>
            ) : (
              <Button
                type="button"
                variant="outline"
                disabled={busy || !canSave || archiveBlocked}
                onClick={() => setConfirmingArchive(true)}
              >
                Arquivar cadastro
              </Button>
            )
          ) : null}
          <DialogCancel disabled={busy}>Cancelar</DialogCancel>
          {!archived ? (
            <Button type="submit" disabled={busy || !canSave || confirmingArchive}>
              {saving ? "Salvando…" : "Salvar cadastro"}
            </Button>
          ) : null}
        </div>
      </form>
    </AppDialog>
  );
}
