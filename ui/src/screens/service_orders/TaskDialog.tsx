// "Tarefa da OS": a new task or the edit of one, with the statuses its starting status allows.
import { Field, LabelOptions, FormattedInput } from "../../kit";
import { specialtyLabels } from "../../lib/labels";
import type { Employee } from "./orderDocument";
import { EmployeeField, OrderDialog } from "./OrderDialog";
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
    <OrderDialog
      title="Tarefa da OS"
      description="Mudanças são operacionais e registradas no histórico; não alteram preços aprovados."
      busy={busy}
      hasOperator={hasOperator}
      error={error}
      submitLabel="Salvar tarefa"
      onSubmit={onSubmit}
      onClose={onClose}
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
              <LabelOptions labels={specialtyLabels} />
            </datalist>
          </>
        )}
      </Field>
      <EmployeeField
        label="Funcionário responsável pela tarefa"
        employees={employees}
        value={task.employee_id}
        disabled={busy}
        onChange={(employee_id) => onDraft({ employee_id })}
      />
      <Field label="Prioridade">
        {(id) => (
          <select id={id} disabled={busy} value={task.priority} onChange={(event) => onDraft({ priority: event.target.value as OrderTaskPayload["priority"] })}>
            <LabelOptions labels={priorityLabels} />
          </select>
        )}
      </Field>
      <Field label="Status da tarefa">
        {(id) => (
          <select id={id} disabled={busy} value={task.status} onChange={(event) => onDraft({ status: event.target.value as OrderTaskPayload["status"] })}>
            <LabelOptions labels={taskStatusLabels} codes={taskTransitions[draft.start] ?? [draft.start]} />
          </select>
        )}
      </Field>
      <Field label="Previsão da tarefa">
        {(id) => <FormattedInput kind="date" id={id} disabled={busy} value={task.due_date} onChange={(typed) => onDraft({ due_date: typed })} />}
      </Field>
      <Field label="Observações / motivo de cancelamento" wide>
        {(id) => <textarea id={id} rows={2} maxLength={2000} disabled={busy} value={task.notes} onChange={(event) => onDraft({ notes: event.target.value })} />}
      </Field>
    </OrderDialog>
  );
}
