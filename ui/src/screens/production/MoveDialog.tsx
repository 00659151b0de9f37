// The confirmation of a board operation: who records it, the fields its action needs, the note,
// and, after an unanswered sending, only the resend of the same command.
import type { FormEvent } from "react";
import { AppDialog, Button, DialogCancel, ErrorBox, Field, LabelOptions, FormattedInput, type ControlMarks, type Refusal } from "../../kit";
import { blockLabels, isTaskCard, priorityLabels } from "./boardModel";
import { actorField, summaryLine, type DialogFields, type Operation } from "./moves";

export interface Employee {
  id: string;
  name: string;
  archived_at: string | null;
}

export interface MoveDialogProps {
  operation: Operation;
  fields: DialogFields;
  actor: string;
  employees: readonly Employee[];
  busy: boolean;
  retry: boolean;
  error: string;
  /** The board's refusals: a confirmation without its actor is answered beside that field. */
  refusal: Refusal;
  onFields: (patch: Partial<DialogFields>) => void;
  onActor: (actor: string) => void;
  onConfirm: () => void;
  onClose: () => void;
  /** Typed values that closing would throw away. */
  dirty: boolean;
}

/** Active employees, plus the chosen one when it was archived since. */
function employeeChoices(employees: readonly Employee[], chosen: string): Employee[] {
  return employees.filter((employee) => !employee.archived_at || employee.id === chosen);
}

function EmployeeSelect({ id, value, employees, disabled, marks, onChange }: {
  id: string;
  value: string;
  employees: readonly Employee[];
  disabled: boolean;
  marks?: ControlMarks;
  onChange: (value: string) => void;
}) {
  return (
    <select id={id} value={value} disabled={disabled} {...marks} onChange={(event) => onChange(event.target.value)}>
      <option value="">Não atribuído</option>
      {employeeChoices(employees, value).map((employee) => (
        <option key={employee.id} value={employee.id}>
          {employee.name}
        </option>
      ))}
    </select>
  );
}

export function MoveDialog(props: MoveDialogProps) {
  const { operation, fields, actor, employees, busy, retry, error, refusal, onFields } = props;
  const frozen = busy || retry;
  const taskFields = isTaskCard(operation.card) && (operation.action === "task" || operation.action === "task_edit");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onConfirm();
  };
  return (
    <AppDialog
      open
      busy={busy}
      dirty={props.dirty}
      onOpenChange={(open) => {
        if (!open) props.onClose();
      }}
      title="Confirmar operação de produção"
      description="A alteração será registrada na OS. Selecionar o funcionário identifica o registro, sem autenticação."
    >
      <form className="board-dialog" onSubmit={submit} noValidate>
        <p className="board-dialog-summary">{summaryLine(operation)}</p>
        <Field label="Funcionário que registra" refusal={refusal} field={actorField}>
          {(id) => (
            <EmployeeSelect
              id={id}
              value={actor}
              employees={employees}
              disabled={frozen}
              marks={refusal.control(actorField)}
              onChange={props.onActor}
            />
          )}
        </Field>
        {taskFields ? (
          <>
            <Field label="Responsável da tarefa">
              {(id) => (
                <EmployeeSelect
                  id={id}
                  value={fields.responsible}
                  employees={employees}
                  disabled={frozen}
                  onChange={(responsible) => onFields({ responsible })}
                />
              )}
            </Field>
            <Field label="Prazo da tarefa">
              {(id) => (
                <FormattedInput kind="date" id={id} value={fields.due} disabled={frozen} onChange={(typed) => onFields({ due: typed })} />
              )}
            </Field>
            <Field label="Prioridade">
              {(id) => (
                <select id={id} value={fields.priority} disabled={frozen} onChange={(event) => onFields({ priority: event.target.value })}>
                  <LabelOptions labels={priorityLabels} />
                </select>
              )}
            </Field>
          </>
        ) : null}
        {operation.action === "task_block" ? (
          <>
            <Field label="Motivo do bloqueio">
              {(id) => (
                <select id={id} value={fields.reason} disabled={frozen} onChange={(event) => onFields({ reason: event.target.value })}>
                  <LabelOptions labels={blockLabels} />
                </select>
              )}
            </Field>
            <Field label="Material relacionado (opcional)">
              {(id) => (
                <select id={id} value={fields.material} disabled={frozen} onChange={(event) => onFields({ material: event.target.value })}>
                  <option value="">Sem vínculo</option>
                  {operation.record.materials.map((material) => (
                    <option key={material.id} value={material.id}>
                      {material.description}
                    </option>
                  ))}
                </select>
              )}
            </Field>
          </>
        ) : null}
        {operation.target === "delivered" ? (
          <Field label="Data e hora da entrega" required>
            {(id) => (
              <FormattedInput
                kind="datetime"
                id={id}
                required
                value={fields.deliveredAt}
                disabled={frozen}
                onChange={(typed) => onFields({ deliveredAt: typed })}
              />
            )}
          </Field>
        ) : null}
        <Field label="Motivo / observações" wide>
          {(id) => (
            <textarea
              id={id}
              maxLength={2000}
              value={fields.notes}
              disabled={frozen}
              onChange={(event) => onFields({ notes: event.target.value })}
            />
          )}
        </Field>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        {retry ? (
          <p className="board-dialog-note">
            O comando será repetido com a mesma chave e os mesmos campos, sem duplicar o registro. Para corrigir campos,
            feche e abra novamente após consultar o estado atual.
          </p>
        ) : null}
        <div className="form-footer">
          <DialogCancel disabled={busy}>Cancelar</DialogCancel>
          <Button type="submit" disabled={busy}>
            {busy ? "Gravando…" : retry ? "Repetir mesma operação" : "Confirmar e registrar"}
          </Button>
        </div>
      </form>
    </AppDialog>
  );
}
