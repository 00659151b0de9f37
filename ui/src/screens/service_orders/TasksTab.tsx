// "Serviços": the order's tasks as cards, the stage suggestions per workshop specialty, and the
// buttons that open the task editor.
import { Plus } from "lucide-react";
import { Button } from "../../kit";
import { labelOf, workSpecialtyLabels } from "../../lib/labels";
import { displayDate, type OrderDocument, type OrderTask } from "./orderDocument";
import { isClosedStatus, priorityLabels, stageSuggestions, taskStatusLabels } from "./vocabulary";

const specialtyEyebrow = (code: string) => labelOf(workSpecialtyLabels, code);

export function TasksTab({
  order,
  specialties,
  busy,
  onNewTask,
  onEditTask,
}: {
  order: OrderDocument;
  /** The workshop's specialty codes. */
  specialties: readonly string[];
  busy: boolean;
  onNewTask: (description: string, specialty: string | null) => void;
  onEditTask: (task: OrderTask) => void;
}) {
  const closed = isClosedStatus(order.status);
  return (
    <section className="card so-section">
      <div className="card-title">
        <h2>Serviços e tarefas</h2>
        {!closed ? (
          <Button type="button" size="sm" disabled={busy} onClick={() => onNewTask("", null)}>
            <Plus size={14} aria-hidden="true" />
            Nova tarefa
          </Button>
        ) : null}
      </div>
      <div className="so-body">
        <p className="muted">Etapas são sugestões opcionais. Serviços adicionais precisam de autorização comercial própria.</p>
        {!closed
          ? specialties.map((code) => (
              <details key={code} className="so-suggestions">
                <summary>{specialtyEyebrow(code)}</summary>
                <div className="inventory-actions so-suggestion-buttons">
                  {(stageSuggestions[code] ?? []).map((description) => (
                    <Button key={description} type="button" variant="outline" size="sm" disabled={busy} onClick={() => onNewTask(description, code)}>
                      {description}
                    </Button>
                  ))}
                </div>
              </details>
            ))
          : null}
        {order.tasks.length === 0 ? (
          <p className="so-empty">Nenhuma tarefa registrada.</p>
        ) : (
          <div className="so-task-grid">
            {order.tasks.map((task) => (
              <article key={task.id} className="so-task" aria-label={task.description}>
                <p className="eyebrow">{specialtyEyebrow(task.specialty)}</p>
                <h3>{task.description}</h3>
                <p>
                  {labelOf(taskStatusLabels, task.status)} · Prioridade {labelOf(priorityLabels, task.priority)}
                </p>
                <p>
                  {task.employee_name || "Responsável não atribuído"} · Previsão {displayDate(task.due_date)}
                </p>
                {task.started_at ? <p>Início: {displayDate(task.started_at)}</p> : null}
                {task.completed_at ? <p>Conclusão: {displayDate(task.completed_at)}</p> : null}
                {task.notes ? <p className="so-notes">{task.notes}</p> : null}
                <p className="muted">
                  {task.source_item_id
                    ? "Origem: item da revisão aprovada"
                    : "Tarefa operacional adicionada — não implica aprovação comercial"}
                </p>
                {!closed && task.status !== "completed" && task.status !== "cancelled" ? (
                  <Button
                    type="button"
                    variant="outline"
                    size="sm"
                    aria-label={`Editar tarefa ${task.description}`}
                    disabled={busy}
                    onClick={() => onEditTask(task)}
                  >
                    Editar tarefa
                  </Button>
                ) : null}
              </article>
            ))}
          </div>
        )}
      </div>
    </section>
  );
}
