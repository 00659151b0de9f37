// One card of the production board: an order or a task, with its grip (the drag handle), its
// move menu and, on an open task, the block and responsible buttons.
import { useDraggable } from "@dnd-kit/core";
import { AlertTriangle, GripVertical } from "lucide-react";
import { memo } from "react";
import { Button, cn } from "../../kit";
import { labelOf } from "../../lib/labels";
import {
  allowedTargets,
  blockLabels,
  cardOrder,
  dueLine,
  isLocked,
  isTaskCard,
  orderNumber,
  orderStatusLabels,
  priorityLabels,
  specialtyLabel,
  stageLabels,
  targetLabel,
  taskStatusLabels,
  type BoardCard,
  type Scheme,
} from "./boardModel";
import type { OperationAction } from "./moves";

export interface BoardCardProps {
  card: BoardCard;
  scheme: Scheme;
  today: string;
  /** An operation runs or its dialog is open. */
  operating: boolean;
  onOpenOrder: (id: string) => void;
  onOperation: (card: BoardCard, action: OperationAction | "move", target: string | null) => void;
}

const urgentPriorities = new Set(["high", "urgent"]);

/** The grip a card's focus returns to after its dialog closes. */
export const gripSelector = (cardId: string) => `[data-grip="${CSS.escape(cardId)}"]`;

/** Drawn again only when its own props change: typing in the dialog leaves hundreds of cards alone. */
export const BoardCardView = memo(function BoardCardView({ card, scheme, today, operating, onOpenOrder, onOperation }: BoardCardProps) {
  const locked = isLocked(card, operating);
  const targets = allowedTargets(card, scheme);
  const task = isTaskCard(card) ? card : null;
  const order = cardOrder(card);
  const number = orderNumber(order.number);
  const due = dueLine(card, today);
  const priority = card.priority;

  return (
    <article
      className="board-card"
      aria-label={task ? `Tarefa ${task.description}, OS ${number}` : `OS ${number}`}
    >
      <div className="board-card-head">
        <Grip id={card.id} name={`Mover ${task ? "tarefa" : "OS"} ${number}`} locked={locked} />
        <strong className="board-card-number">OS {number}</strong>
        <Button
          type="button"
          variant="ghost"
          size="sm"
          className="board-open"
          disabled={operating}
          onClick={() => onOpenOrder(order.id)}
        >
          Abrir ficha
        </Button>
      </div>
      {task ? <h4 className="board-card-title">{task.description}</h4> : null}
      <p className="board-card-vehicle">
        {order.vehicle ?? "Veículo"} · {order.plate ?? "sem placa"}
      </p>
      <p className="board-card-customer">{order.customer ?? "Cliente não informado"}</p>
      <div className="board-tags">
        <span className="board-tag">{labelOf(task ? taskStatusLabels : orderStatusLabels, card.status)}</span>
        {task ? <span className="board-tag">{specialtyLabel(task.specialty)}</span> : null}
        {task ? <span className="board-tag">{labelOf(stageLabels, task.stage_code ?? "none")}</span> : null}
        {priority ? (
          <span className={cn("board-tag", urgentPriorities.has(priority) && "board-tag-warning")}>
            {labelOf(priorityLabels, priority)}
          </span>
        ) : null}
      </div>
      <p className="board-card-line">{card.employee_name || "Sem responsável"}</p>
      <p className={cn("board-card-line", due.late && "board-late")}>{due.text}</p>
      {task ? (
        task.block_reason !== null ? (
          <div className="board-block">
            <strong>{labelOf(blockLabels, task.block_reason)}</strong>
            {task.block_notes ? <span> {task.block_notes}</span> : null}
          </div>
        ) : null
      ) : (
        <OrderCounters card={card} />
      )}
      {targets.length > 0 ? (
        <select
          className="board-move"
          aria-label={`Mover para ${card.id}`}
          value=""
          disabled={operating}
          onChange={(event) => {
            if (event.target.value) onOperation(card, "move", event.target.value);
          }}
        >
          <option value="">Escolher destino…</option>
          {targets.map((target) => (
            <option key={target} value={target}>
              {targetLabel(card, scheme, target)}
            </option>
          ))}
        </select>
      ) : null}
      {task && !locked ? (
        <div className="board-card-actions">
          {task.block_reason !== null ? (
            <Button type="button" variant="outline" size="sm" onClick={() => onOperation(card, "task_unblock", null)}>
              Liberar bloqueio
            </Button>
          ) : (
            <Button type="button" variant="outline" size="sm" onClick={() => onOperation(card, "task_block", null)}>
              Bloquear
            </Button>
          )}
          <Button type="button" variant="outline" size="sm" onClick={() => onOperation(card, "task_edit", null)}>
            Responsável / prazo
          </Button>
        </div>
      ) : null}
    </article>
  );
});

/**
 * The drag handle, and the dragged node. Only it listens to the drag context, which changes as
 * the columns register: hundreds of cards are not drawn again for it.
 */
function Grip({ id, name, locked }: { id: string; name: string; locked: boolean }) {
  const { attributes, listeners, setNodeRef } = useDraggable({ id, disabled: locked });
  return (
    <button type="button" ref={setNodeRef} className="board-grip" data-grip={id} aria-label={name} disabled={locked} {...attributes} {...listeners}>
      <GripVertical size={16} aria-hidden="true" />
    </button>
  );
}

function OrderCounters({ card }: { card: BoardCard }) {
  if (isTaskCard(card)) return null;
  const done = card.task_total === 0 ? "Sem tarefas executáveis" : `${card.task_completed}/${card.task_total} concluídas`;
  return (
    <>
      <p className="board-card-line">
        {done} · {card.task_cancelled} canceladas
      </p>
      <p className="board-card-line board-card-specialties">
        {card.specialties.length > 0 ? card.specialties.map(specialtyLabel).join(" · ") : "Sem tarefas"}
      </p>
      {card.blocked_tasks > 0 ? (
        <p className="board-block board-blocked-line">
          <AlertTriangle size={14} aria-hidden="true" /> {card.blocked_tasks} tarefa(s) bloqueada(s)
        </p>
      ) : null}
    </>
  );
}

/** What follows the pointer or the keys while a card is dragged. */
export function DraggedCard({ card }: { card: BoardCard }) {
  const order = cardOrder(card);
  return (
    <div className="board-card board-card-overlay" aria-hidden="true">
      <strong className="board-card-number">OS {orderNumber(order.number)}</strong>
      <p className="board-card-title">{isTaskCard(card) ? card.description : `${order.vehicle ?? ""} · ${order.plate ?? ""}`}</p>
    </div>
  );
}
