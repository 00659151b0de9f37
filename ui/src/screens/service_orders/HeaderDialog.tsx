// "Dados operacionais": the order's responsible, due date and notes.
import { AppDialog, Field } from "../../kit";
import { DialogFooter } from "./DialogFooter";
import { employeeOptions, type Employee } from "./orderDocument";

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
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      busy={busy}
      eyebrow="ORDEM DE SERVIÇO"
      closeLabel="Fechar"
      title="Dados operacionais"
      description="Cliente, veículo e origem histórica são preservados."
    >
      <form
        className="form-grid"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        <Field label="Responsável pela OS">
          {(id) => (
            <select id={id} disabled={busy} value={draft.employee_id ?? ""} onChange={(event) => onDraft({ employee_id: event.target.value || null })}>
              {employeeOptions(employees, draft.employee_id).map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label="Previsão de entrega">
          {(id) => <input id={id} type="date" disabled={busy} value={draft.due_date} onChange={(event) => onDraft({ due_date: event.target.value })} />}
        </Field>
        <Field label="Observações operacionais" wide>
          {(id) => <textarea id={id} rows={4} maxLength={4000} disabled={busy} value={draft.notes} onChange={(event) => onDraft({ notes: event.target.value })} />}
        </Field>
        <DialogFooter busy={busy} hasOperator={hasOperator} error={error} submitLabel="Salvar dados operacionais" onClose={onClose} />
      </form>
    </AppDialog>
  );
}
