// One card of the production board: an order or a task, with its grip (the drag handle), its
// move menu and, on an open task, the block and responsible buttons.
import { useDraggable } from "@dnd-kit/core";
import { AlertTriangle, GripVertical } from "lucide-react";
import { createContext, memo, useContext } from "react";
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
  type TaskCard,
} from "./boardModel";
import type { OperationAction } from "./moves";

export interface BoardCardProps {
  card: BoardCard;
  scheme: Scheme;
  today: string;
  onOpenOrder: (id: string) => void;
  onOperation: (card: BoardCard, action: OperationAction | "move", target: string | null) => void;
}

const urgentPriorities = new Set(["high", "urgent"]);

/** The grip a card's focus returns to after its dialog closes. */
export const gripSelector = (cardId: string) => `[data-grip="${CSS.escape(cardId)}"]`;

/**
 * True while an operation runs or its dialog is open. Only the controls it locks read it, so
 * that opening and closing an operation leaves the rest of hundreds of cards alone.
 */
export const BoardOperating = createContext(false);

/** Drawn again only when its own props change: typing in the dialog leaves hundreds of cards alone. */
export const BoardCardView = memo(function BoardCardView({ card, scheme, today, onOpenOrder, onOperation }: BoardCardProps) {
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
        <Grip card={card} name={`Mover ${task ? "tarefa" : "OS"} ${number}`} />
        <strong className="board-card-number">OS {number}</strong>
        <OpenOrder id={order.id} onOpenOrder={onOpenOrder} />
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
        <MoveMenu card={card} targets={targets.map((target) => [target, targetLabel(card, scheme, target)])} onOperation={onOperation} />
      ) : null}
      {task ? <TaskActions card={task} onOperation={onOperation} /> : null}
    </article>
  );
});

/** One element for every grip: React passes over it when a grip is drawn again. */
const gripIcon = <GripVertical size={16} aria-hidden="true" />;

/**
 * The drag handle, and the dragged node. Only it listens to the drag context, which changes as
 * the columns register: hundreds of cards are not drawn again for it.
 */
function Grip({ card, name }: { card: BoardCard; name: string }) {
  const locked = isLocked(card, useContext(BoardOperating));
  const { attributes, listeners, setNodeRef } = useDraggable({ id: card.id, disabled: locked });
  return (
    <button type="button" ref={setNodeRef} className="board-grip" data-grip={card.id} aria-label={name} disabled={locked} {...attributes} {...listeners}>
      {gripIcon}
    </button>
  );
}

function OpenOrder({ id, onOpenOrder }: { id: string; onOpenOrder: BoardCardProps["onOpenOrder"] }) {
  const operating = useContext(BoardOperating);
  return (
    <Button type="button" variant="ghost" size="sm" className="board-open" disabled={operating} onClick={() => onOpenOrder(id)}>
      Abrir ficha
    </Button>
  );
}

function MoveMenu({ card, targets, onOperation }: {
  card: BoardCard;
  targets: [key: string, label: string][];
  onOperation: BoardCardProps["onOperation"];
}) {
  const operating = useContext(BoardOperating);
  return (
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
      {targets.map(([target, label]) => (
        <option key={target} value={target}>
          {label}
        </option>
      ))}
    </select>
  );
}

/** "Bloquear" or "Liberar bloqueio", and "Responsável / prazo": none on a locked card. */
function TaskActions({ card, onOperation }: { card: TaskCard; onOperation: BoardCardProps["onOperation"] }) {
  const locked = isLocked(card, useContext(BoardOperating));
  if (locked) return null;
  return (
    <div className="board-card-actions">
      {card.block_reason !== null ? (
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
