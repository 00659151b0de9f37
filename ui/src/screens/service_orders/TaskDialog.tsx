// "Tarefa da OS": a new task or the edit of one, with the statuses its starting status allows.
import { AppDialog, Field } from "../../kit";
import { labelOf, specialtyLabels } from "../../lib/labels";
import { DialogFooter } from "./DialogFooter";
import { employeeOptions, type Employee } from "./orderDocument";
import { priorityLabels, taskStatusLabels, taskTransitions, type OrderTaskPayload } from "./vocabulary";

export interface TaskDraft {
  task: OrderTaskPayload;
  /** The task's status when the editor opened: the key of the statuses offered. */
  start: string;
}

export function TaskDialog({
  draft,
  employees,
  busy,
  hasOperator,
  error,
  onDraft,
  onSubmit,
  onClose,
}: {
  draft: TaskDraft;
  employees: readonly Employee[];
  busy: boolean;
  hasOperator: boolean;
  error: string;
  onDraft: (patch: Partial<OrderTaskPayload>) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  const { task } = draft;
  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      busy={busy}
      eyebrow="ORDEM DE SERVIÇO"
      closeLabel="Fechar"
      title="Tarefa da OS"
      description="Mudanças são operacionais e registradas no histórico; não alteram preços aprovados."
    >
      <form
        className="form-grid"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        <Field label="Descrição da tarefa" required wide>
          {(id) => (
            <input id={id} required maxLength={500} disabled={busy} value={task.description} onChange={(event) => onDraft({ description: event.target.value })} />
          )}
        </Field>
        <Field label="Especialidade da tarefa" required>
          {(id) => (
            <>
              <input
                id={id}
                required
                maxLength={80}
                list={`${id}-choices`}
                disabled={busy}
                value={task.specialty}
                onChange={(event) => onDraft({ specialty: event.target.value })}
              />
              <datalist id={`${id}-choices`}>
                {Object.entries(specialtyLabels).map(([code, label]) => (
                  <option key={code} value={code}>
                    {label}
                  </option>
                ))}
              </datalist>
            </>
          )}
        </Field>
        <Field label="Funcionário responsável pela tarefa">
          {(id) => (
            <select id={id} disabled={busy} value={task.employee_id ?? ""} onChange={(event) => onDraft({ employee_id: event.target.value || null })}>
              {employeeOptions(employees, task.employee_id).map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label="Prioridade">
          {(id) => (
            <select id={id} disabled={busy} value={task.priority} onChange={(event) => onDraft({ priority: event.target.value as OrderTaskPayload["priority"] })}>
              {Object.entries(priorityLabels).map(([code, label]) => (
                <option key={code} value={code}>
                  {label}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label="Status da tarefa">
          {(id) => (
            <select id={id} disabled={busy} value={task.status} onChange={(event) => onDraft({ status: event.target.value as OrderTaskPayload["status"] })}>
              {(taskTransitions[draft.start] ?? [draft.start]).map((code) => (
                <option key={code} value={code}>
                  {labelOf(taskStatusLabels, code)}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label="Previsão da tarefa">
          {(id) => <input id={id} type="date" disabled={busy} value={task.due_date} onChange={(event) => onDraft({ due_date: event.target.value })} />}
        </Field>
        <Field label="Observações / motivo de cancelamento" wide>
          {(id) => <textarea id={id} rows={3} maxLength={2000} disabled={busy} value={task.notes} onChange={(event) => onDraft({ notes: event.target.value })} />}
        </Field>
        <DialogFooter busy={busy} hasOperator={hasOperator} error={error} submitLabel="Salvar tarefa" onClose={onClose} />
      </form>
    </AppDialog>
  );
}
