// The employee dialog: create, edit, archive or restore one employee and see the inspections
// linked to it. Also used by the inspection screen to register an employee on the spot.
import { Archive, ArchiveRestore, Save } from "lucide-react";
import { useState, type FormEvent } from "react";
import { AppDialog, Button, DialogCancel, ErrorBox, Field, SearchSelect } from "../../kit";
import { errorText } from "../../lib/errors";
import { hasUnsavedEdits } from "../../lib/unsavedEdits";
import { useConfirmLeave } from "../../shell/leaveGuard";
import { registryApi } from "../registers/api";
import { keptErrors, type FieldErrors } from "../registers/recordRules";
import { EmployeeInspections } from "./EmployeeInspections";
import { checkEmployee, employeeRoles, type EmployeeValue } from "./employeeRules";
import "./employees.css";

export interface EmployeeFormProps {
  initial: EmployeeValue;
  /** Opens the employee read-only, for consultation and restoring. */
  archived?: boolean;
  onClose: () => void;
  /** Awaited after every successful save or archive toggle, before the form closes. */
  onSaved: (id: string) => Promise<void> | void;
  onOpenInspection?: (inspectionId: string) => void;
}

const roleOptions = [{ value: "", label: "Não informada" }, ...employeeRoles.map((role) => ({ value: role, label: role }))];

export function EmployeeForm({ initial, archived = false, onClose, onSaved, onOpenInspection }: EmployeeFormProps) {
  const [value, setValue] = useState<EmployeeValue>(initial);
  const [busy, setBusy] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [errors, setErrors] = useState<FieldErrors<EmployeeValue>>({});
  const [confirming, setConfirming] = useState(false);
  // "Outra função" opens from the creation entry only: a role typed in the picker and left with
  // Tab is kept there, and the Tab goes on to the next field instead of into a new one.
  const [customRole, setCustomRole] = useState(false);

  const locked = busy || archived || confirming;
  const title = archived ? "Consultar funcionário" : value.id ? "Editar funcionário" : "Novo funcionário";
  // Every way out of the form asks first while something typed would be lost.
  const confirmLeave = useConfirmLeave();
  const dirty = hasUnsavedEdits(initial, value);
  const leave = (then: () => void) => confirmLeave(dirty, then);

  const set = (patch: Partial<EmployeeValue>) => {
    setValue((current) => ({ ...current, ...patch }));
    setErrors((current) => keptErrors(current, patch));
  };

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || archived || confirming) return;
    const checked = checkEmployee(value);
    if (!checked.ok) {
      setErrors(checked.errors);
      return;
    }
    setErrors({});
    setError("");
    setBusy(true);
    setSaving(true);
    try {
      const id = await registryApi.saveEmployee(checked.record);
      setValue({ ...checked.record, id });
      await onSaved(id);
      onClose();
    } catch (failure) {
      // The save itself may be committed when only the caller's reload failed.
      setError(errorText(failure));
    } finally {
      setBusy(false);
      setSaving(false);
    }
  }

  async function setArchived(next: boolean) {
    if (busy || value.id === null) return;
    const id = value.id;
    setError("");
    setBusy(true);
    try {
      await registryApi.archiveEmployee(id, next);
      await onSaved(id);
      onClose();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  const text = (field: "name" | "phone" | "email", label: string, max: number, extra: { type?: string; required?: boolean; wide?: boolean } = {}) => (
    <Field label={label} required={extra.required} wide={extra.wide} error={errors[field]}>
      {(id) => (
        <input
          id={id}
          type={extra.type ?? "text"}
          maxLength={max}
          value={value[field]}
          disabled={locked}
          aria-invalid={errors[field] ? true : undefined}
          onChange={(event) => set({ [field]: event.target.value })}
        />
      )}
    </Field>
  );

  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      dirty={dirty}
      title={title}
      description="Cadastro operacional da oficina. Selecionar um funcionário não autentica a pessoa."
      busy={busy}
    >
      <form className="entity-form" onSubmit={submit} noValidate>
        {archived ? (
          <p className="notice">Funcionário arquivado. Vínculos e participação nas vistorias foram preservados.</p>
        ) : null}
        <div className="form-grid">
          {text("name", "Nome completo", 120, { required: true, wide: true })}
          <Field label="Função / cargo" error={customRole ? undefined : errors.role}>
            {(id) => (
              <SearchSelect
                id={id}
                label="Função / cargo"
                value={value.role}
                options={roleOptions}
                onChange={(role) => {
                  set({ role });
                  setCustomRole(false);
                }}
                onCreate={(typed) => {
                  if (typed !== "") set({ role: typed });
                  setCustomRole(true);
                }}
                onTyped={(role) => set({ role })}
                createLabel="Outra função personalizada"
                disabled={locked}
              />
            )}
          </Field>
          {customRole ? (
            <Field label="Outra função" error={errors.role}>
              {(id) => (
                <input
                  id={id}
                  autoFocus
                  maxLength={80}
                  value={value.role}
                  disabled={locked}
                  aria-invalid={errors.role ? true : undefined}
                  onChange={(event) => set({ role: event.target.value })}
                />
              )}
            </Field>
          ) : null}
          {text("phone", "Telefone com DDD", 30, { type: "tel" })}
          {text("email", "E-mail", 160, { type: "email" })}
          <Field label="Observações" wide error={errors.notes}>
            {(id) => (
              <textarea
                id={id}
                rows={3}
                maxLength={2000}
                value={value.notes}
                disabled={locked}
                aria-invalid={errors.notes ? true : undefined}
                onChange={(event) => set({ notes: event.target.value })}
              />
            )}
          </Field>
        </div>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        {confirming ? (
          <div className="archive-confirm" role="group" aria-label="Confirmar arquivamento do funcionário">
            <p>Arquivar remove este funcionário das novas seleções. As vistorias e o nome histórico serão preservados.</p>
            <div className="inventory-actions">
              <Button type="button" variant="outline" size="sm" disabled={busy} onClick={() => setConfirming(false)}>
                Manter ativo
              </Button>
              <Button type="button" size="sm" disabled={busy} onClick={() => void setArchived(true)}>
                Confirmar arquivamento
              </Button>
            </div>
          </div>
        ) : null}
        <div className="form-footer">
          <span className="form-note">* Campo obrigatório</span>
          {initial.id !== null && !confirming ? (
            archived ? (
              <Button type="button" variant="ghost" disabled={busy} onClick={() => void setArchived(false)}>
                <ArchiveRestore size={15} aria-hidden="true" />
                Restaurar funcionário
              </Button>
            ) : (
              <Button type="button" variant="ghost" disabled={busy} onClick={() => setConfirming(true)}>
                <Archive size={15} aria-hidden="true" />
                Arquivar funcionário
              </Button>
            )
          ) : null}
          <DialogCancel disabled={busy}>Fechar</DialogCancel>
          {!archived ? (
            <Button type="submit" disabled={busy || confirming}>
              <Save size={15} aria-hidden="true" />
              {saving ? "Salvando…" : "Salvar funcionário"}
            </Button>
          ) : null}
        </div>
      </form>
      {initial.id !== null ? (
        <EmployeeInspections
          employeeId={initial.id}
          disabled={busy}
          onOpen={
            onOpenInspection
              ? (inspectionId) =>
                  leave(() => {
                    onClose();
                    onOpenInspection(inspectionId);
                  })
              : undefined
          }
        />
      ) : null}
    </AppDialog>
  );
}
