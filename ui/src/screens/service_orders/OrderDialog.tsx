// The frame of every dialog of the service-order screen: the kit's dialog around a form, why
// saving is off, the error text and the buttons. Also the selects the dialogs share. Closing
// goes straight to the screen, which asks its own question before anything is discarded.
import type { ReactNode } from "react";
import { AppDialog, Button, DialogCancel, Field } from "../../kit";
import { employeeOptions, type Employee } from "./orderDocument";

export const operatorHint = "Selecione o funcionário que registra a operação no cabeçalho da ficha.";

export function OrderDialog({
  title,
  description,
  busy,
  hasOperator = true,
  error,
  submitLabel,
  submitDisabled = false,
  onSubmit,
  onClose,
  children,
}: {
  title: string;
  description: string;
  busy: boolean;
  /** False keeps saving off and says why. */
  hasOperator?: boolean;
  error: string;
  submitLabel: string;
  submitDisabled?: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}) {
  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      busy={busy}
      eyebrow="ORDENS DE SERVIÇO"
      closeLabel="Fechar"
      title={title}
      description={description}
    >
      <form
        className="form-grid"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        {children}
        {!hasOperator ? <p className="field-wide so-warning">{operatorHint}</p> : null}
        {error ? (
          <p className="form-error field-wide" role="alert">
            {error}
          </p>
        ) : null}
        <div className="form-footer field-wide">
          <DialogCancel disabled={busy}>Cancelar</DialogCancel>
          <Button type="submit" disabled={busy || !hasOperator || submitDisabled}>
            {submitLabel}
          </Button>
        </div>
      </form>
    </AppDialog>
  );
}

/** A select of the employee choices: "Não atribuído", the active ones, an archived current one. */
export function EmployeeField({
  label,
  employees,
  value,
  disabled,
  onChange,
}: {
  label: string;
  employees: readonly Employee[];
  value: string | null;
  disabled: boolean;
  onChange: (id: string | null) => void;
}) {
  return (
    <Field label={label}>
      {(id) => (
        <select id={id} disabled={disabled} value={value ?? ""} onChange={(event) => onChange(event.target.value || null)}>
          {employeeOptions(employees, value).map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      )}
    </Field>
  );
}
