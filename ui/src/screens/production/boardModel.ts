// The production board's answer and the rules the screen draws it by: column schemes, visible
// columns, per-column paging, due lines, lanes, locked cards and the targets a card may move to.
import { formatCivilDate } from "../../lib/dates";
import { labelCatalog, labelOf, workSpecialtyLabels, type LabelTable } from "../../lib/labels";
import { limitStep, maxLimit, type BoardFilter } from "./boardFilter";

export interface OrderCard {
  id: string;
  number: number;
  version: number;
  status: string;
  priority: string | null;
  employee_name: string;
  due_date: string;
  effective_due: string;
  customer: string | null;
  vehicle: string | null;
  plate: string | null;
  task_total: number;
  task_completed: number;
  task_cancelled: number;
  specialties: string[];
  blocked_tasks: number;
}

export interface TaskCard {
  id: string;
  order_id: string;
  description: string;
  specialty: string;
  status: string;
  stage_code: string | null;
  priority: string;
  employee_id: string | null;
  employee_name: string;
  due_date: string;
  effective_due: string;
  block_reason: string | null;
  block_notes: string | null;
  order: {
    id: string;
    number: number;
    version: number;
    status: string;
    due_date: string;
    customer: string | null;
    vehicle: string | null;
    plate: string | null;
  };
}

export type BoardCard = OrderCard | TaskCard;

export interface BoardAnswer {
  total: number;
  counts: Record<string, number>;
  columns: Record<string, BoardCard[]>;
  available: { orders: number; tasks: number; specialties: string[] };
  limit_per_column: number;
  column_offsets: Record<string, number>;
}

export function isTaskCard(card: BoardCard): card is TaskCard {
  return Object.hasOwn(card, "order_id");
}

export const stageLabels: LabelTable = { none: "Sem etapa", ...labelCatalog.stage };
export const blockLabels: LabelTable = labelCatalog.block;
export const orderStatusLabels: LabelTable = labelCatalog.order_status;
export const taskStatusLabels: LabelTable = labelCatalog.task_status;
export const priorityLabels: LabelTable = labelCatalog.priority;

export const specialtyLabel = (code: string) => labelOf(workSpecialtyLabels, code);

export type Scheme = "order_status" | "task_status" | "stage";

export function schemeOf(filter: Pick<BoardFilter, "view" | "columns">): Scheme {
  if (filter.view === "orders") return "order_status";
  return filter.columns === "stage" ? "stage" : "task_status";
}

/** The scheme's columns in board order, by label. */
export function schemeLabels(scheme: Scheme): LabelTable {
  if (scheme === "order_status") return orderStatusLabels;
  return scheme === "stage" ? stageLabels : taskStatusLabels;
}

const terminalColumns = new Set(["delivered", "cancelled"]);

/** Closed orders and tasks: they take no operation but a delivery. */
export const isClosedStatus = (status: string) => status === "completed" || status === "delivered" || status === "cancelled";

/** The columns drawn for the filter: without closed cards, no "Entregue" and no "Cancelada". */
export function visibleColumns(filter: Pick<BoardFilter, "view" | "columns" | "include_terminal">): string[] {
  const keys = Object.keys(schemeLabels(schemeOf(filter)));
  return filter.include_terminal ? keys : keys.filter((key) => !terminalColumns.has(key));
}

/** The one column shown in a narrow window: the remembered one, else the first with cards, else the first. */
export function compactColumn(remembered: string, visible: readonly string[], counts: Readonly<Record<string, number>>): string {
  if (visible.includes(remembered)) return remembered;
  return visible.find((key) => (counts[key] ?? 0) > 0) ?? visible[0] ?? remembered;
}

export interface ColumnPaging {
  /** The offset "Página anterior" goes back to, or null when the column starts at its first card. */
  previousOffset: number | null;
  /** "Carregar mais (50/120)" or "Próxima página (1000/2500)", or null when the column is whole. */
  forwardLabel: string | null;
}

export function columnPaging(filter: BoardFilter, key: string, count: number, shown: number): ColumnPaging {
  const offset = filter.column_offsets[key] ?? 0;
  const reached = offset + shown;
  const word = filter.limit_per_column < maxLimit ? "Carregar mais" : "Próxima página";
  return {
    previousOffset: offset > 0 ? Math.max(0, offset - maxLimit) : null,
    forwardLabel: count > reached ? `${word} (${reached}/${count})` : null,
  };
}

/** "Carregar mais" raises every column's limit; past the largest limit the column turns a page. */
export function pageForward(filter: BoardFilter, key: string): BoardFilter {
  if (filter.limit_per_column < maxLimit) {
    return { ...filter, limit_per_column: Math.min(maxLimit, filter.limit_per_column + limitStep) };
  }
  const offset = filter.column_offsets[key] ?? 0;
  return { ...filter, column_offsets: { ...filter.column_offsets, [key]: offset + maxLimit } };
}

export function pageBack(filter: BoardFilter, key: string, offset: number): BoardFilter {
  return { ...filter, column_offsets: { ...filter.column_offsets, [key]: offset } };
}

export const orderNumber = (number: number) => String(number).padStart(6, "0");

/** The order a card belongs to, as the board shows it. */
export function cardOrder(card: BoardCard) {
  return isTaskCard(card) ? card.order : card;
}

/** A card is late while its counting status is open and its due date has passed. */
export function isLate(card: BoardCard, today: string): boolean {
  if (!card.effective_due) return false;
  const counting = isTaskCard(card) && isClosedStatus(card.order.status) ? card.order.status : card.status;
  return !isClosedStatus(counting) && card.effective_due < today;
}

export function dueLine(card: BoardCard, today: string): { text: string; late: boolean } {
  const late = isLate(card, today);
  let text = card.effective_due ? formatCivilDate(card.effective_due) : "Sem prazo";
  if (isTaskCard(card) && !card.due_date && card.order.due_date) text += " · prazo da OS";
  if (late) text += " · Atrasado";
  return { text, late };
}

/** Cards split by specialty, lanes in the order the specialties first appear. */
export function specialtyLanes(cards: readonly TaskCard[]): { specialty: string; cards: TaskCard[] }[] {
  const lanes = new Map<string, TaskCard[]>();
  for (const card of cards) {
    const lane = lanes.get(card.specialty);
    if (lane) lane.push(card);
    else lanes.set(card.specialty, [card]);
  }
  return [...lanes].map(([specialty, laneCards]) => ({ specialty, cards: laneCards }));
}

/** Closed cards, and every card while an operation runs or its dialog is open, cannot be moved or acted on. */
export function isLocked(card: BoardCard, operating: boolean): boolean {
  if (operating || isClosedStatus(cardOrder(card).status)) return true;
  return isTaskCard(card) && isClosedStatus(card.status);
}

const orderMoves: Readonly<Record<string, readonly string[]>> = {
  draft: ["open", "cancelled"],
  open: ["in_progress", "waiting_parts", "cancelled"],
  in_progress: ["waiting_parts", "completed", "cancelled"],
  waiting_parts: ["in_progress", "cancelled"],
  completed: ["delivered"],
};

const taskMoves: Readonly<Record<string, readonly string[]>> = {
  pending: ["in_progress", "cancelled"],
  in_progress: ["paused", "completed", "cancelled"],
  paused: ["in_progress", "cancelled"],
};

/** The columns a card may go to on the scheme (the move menu, the drop targets, the check on drop). */
export function allowedTargets(card: BoardCard, scheme: Scheme): string[] {
  if (!isTaskCard(card)) return [...(orderMoves[card.status] ?? [])];
  if (isClosedStatus(card.status) || isClosedStatus(card.order.status)) return [];
  if (scheme === "stage") {
    const current = card.stage_code ?? "none";
    return Object.keys(stageLabels).filter((stage) => stage !== current);
  }
  const blocked = card.block_reason !== null;
  return (taskMoves[card.status] ?? []).filter((target) => {
    if (target === "completed") return !blocked;
    if (target === "in_progress") return !blocked && card.order.status === "in_progress";
    return true;
  });
}

export type MoveAction = "status" | "task" | "task_stage";

/** What moving a card to another column sends. */
export function moveAction(card: BoardCard, scheme: Scheme): MoveAction {
  if (!isTaskCard(card)) return "status";
  return scheme === "stage" ? "task_stage" : "task";
}

/** The label of a target column on a card's board. */
export function targetLabel(card: BoardCard, scheme: Scheme, target: string): string {
  if (scheme === "stage" && isTaskCard(card)) return labelOf(stageLabels, target);
  return labelOf(isTaskCard(card) ? taskStatusLabels : orderStatusLabels, target);
}

/** Equality of two values read from JSON: texts, numbers, booleans, null, arrays and plain objects. */
function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => Object.hasOwn(b, key) && sameJson((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/**
 * The new answer with every card that did not change kept as the object already drawn: the
 * memoised cards then draw again only where a move or another change touched them.
 */
export function keepDrawnCards(drawn: BoardAnswer | null, next: BoardAnswer): BoardAnswer {
  if (!drawn) return next;
  const previous = new Map<string, BoardCard>();
  for (const cards of Object.values(drawn.columns)) for (const card of cards) previous.set(card.id, card);
  const columns: Record<string, BoardCard[]> = {};
  for (const [key, cards] of Object.entries(next.columns)) {
    columns[key] = cards.map((card) => {
      const kept = previous.get(card.id);
      return kept && sameJson(kept, card) ? kept : card;
    });
  }
  return { ...next, columns };
}
