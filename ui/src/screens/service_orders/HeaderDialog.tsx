// "Dados operacionais": the order's responsible, due date and notes.
import { Field, FormattedInput } from "../../kit";
import type { Employee } from "./orderDocument";
import { EmployeeField, OrderDialog } from "./OrderDialog";

export interface HeaderDraft {
  employee_id: string | null;
  due_date: string;
  notes: string;
}

export function HeaderDialog({
  draft,
  employees,
  busy,
  hasOperator,
  error,
  onDraft,
  onSubmit,
  onClose,
}: {
  draft: HeaderDraft;
  employees: readonly Employee[];
  busy: boolean;
  hasOperator: boolean;
  error: string;
  onDraft: (patch: Partial<HeaderDraft>) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  return (
    <OrderDialog
      title="Dados operacionais"
      description="Cliente, veículo e origem histórica são preservados."
      busy={busy}
      hasOperator={hasOperator}
      error={error}
      submitLabel="Salvar dados operacionais"
      onSubmit={onSubmit}
      onClose={onClose}
    >
      <EmployeeField
        label="Responsável pela OS"
        employees={employees}
        value={draft.employee_id}
        disabled={busy}
        onChange={(employee_id) => onDraft({ employee_id })}
      />
      <Field label="Previsão de entrega">
        {(id) => <FormattedInput kind="date" id={id} disabled={busy} value={draft.due_date} onChange={(typed) => onDraft({ due_date: typed })} />}
      </Field>
      <Field label="Observações operacionais" wide>
        {(id) => <textarea id={id} rows={4} maxLength={4000} disabled={busy} value={draft.notes} onChange={(event) => onDraft({ notes: event.target.value })} />}
      </Field>
    </OrderDialog>
  );
}
