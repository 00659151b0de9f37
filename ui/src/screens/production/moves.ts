// Operations started from the board: the fresh order they work on, the dialog's fields, the
// command envelope they send, and what a failed sending means for the dialog.
import { FieldRefusal } from "../../kit/refusal";
import { TransportError } from "../../lib/invoke";
import { newRequestId } from "../../lib/requests";
import { localCandidates } from "../../lib/dates";
import { labelOf } from "../../lib/labels";
import { isTaskCard, targetLabel, type BoardCard, type Scheme } from "./boardModel";

export type OperationAction = "status" | "task" | "task_stage" | "task_block" | "task_unblock" | "task_edit";

export interface RecordTask {
  id: string;
  description: string;
  specialty: string;
  employee_id: string | null;
  priority: string;
  status: string;
  due_date: string;
  notes: string;
}

/** The order as `get_service_order` answers it, the parts an operation reads. */
export interface OrderRecord {
  id: string;
  number: number;
  version: number;
  employee_id: string | null;
  tasks: RecordTask[];
  materials: { id: string; description: string }[];
}

export interface Operation {
  card: BoardCard;
  action: OperationAction;
  /** A column key for moves; null for the card's action buttons. */
  target: string | null;
  scheme: Scheme;
  record: OrderRecord;
}

export interface DialogFields {
  notes: string;
  responsible: string;
  due: string;
  priority: string;
  reason: string;
  material: string;
  /** The value of a date-time field: local YYYY-MM-DDTHH:MM. */
  deliveredAt: string;
}

export interface ProductionEnvelope {
  id: string;
  expected_version: number;
  employee_id: string;
  action: string;
  payload: unknown;
  request_id: string;
  source: "production";
}

export const orderChangedNotice = "A OS foi alterada. Confira o quadro atualizado antes de tentar novamente.";
export const actorRequired = "Selecione quem registra a operação. A seleção não constitui autenticação.";
/** The dialog's "Funcionário que registra" in the board's refusals. */
export const actorField = "actor";
export const taskMissing = "Tarefa não encontrada.";

/** The version the board saw: a move checks it against a fresh read before the dialog opens. */
export const cardVersion = (card: BoardCard) => (isTaskCard(card) ? card.order.version : card.version);

export const cardOrderId = (card: BoardCard) => (isTaskCard(card) ? card.order_id : card.id);

export function initialFields(card: BoardCard, record: OrderRecord): DialogFields {
  const task = isTaskCard(card);
  return {
    notes: "",
    responsible: (task ? card.employee_id : record.employee_id) ?? "",
    due: task ? card.due_date : "",
    priority: card.priority || "normal",
    reason: "parts",
    material: "",
    deliveredAt: "",
  };
}

/** The dialog's first line: what is changed, then where it goes or what is done. */
export function summaryLine(operation: Operation): string {
  const { card, action, target, record, scheme } = operation;
  const subject = isTaskCard(card) ? card.description : `OS ${record.number}`;
  const what =
    target !== null
      ? targetLabel(card, scheme, target)
      : labelOf({ task_block: "Bloquear tarefa", task_unblock: "Liberar bloqueio", task_edit: "Editar tarefa" }, action);
  return `${subject} · ${what}`;
}

/**
 * A date-time field's local value as the UTC instant the core stores ("…T13:30:00.000Z"); "" for
 * a text that names no local time (31 February would otherwise roll over into March), which the
 * core refuses. A time repeated by a clock change is read as its earlier instant.
 */
export function localInputToInstant(text: string): string {
  const [instant] = localCandidates(text);
  return instant ? new Date(instant).toISOString() : "";
}

function payloadOf(operation: Operation, fields: DialogFields): { action: string; payload: unknown } {
  const { card, action, target, record } = operation;
  if (action === "status") {
    const delivered = target === "delivered" && fields.deliveredAt ? localInputToInstant(fields.deliveredAt) : "";
    return { action, payload: { status: target, confirmed: true, notes: fields.notes, delivered_at: delivered } };
  }
  const taskId = card.id;
  if (action === "task_stage") {
    return { action, payload: { task_id: taskId, stage_code: target === "none" ? null : target, notes: fields.notes } };
  }
  if (action === "task_block") {
    return {
      action,
      payload: { task_id: taskId, reason: fields.reason, notes: fields.notes, material_id: fields.material || null },
    };
  }
  if (action === "task_unblock") return { action, payload: { task_id: taskId, notes: fields.notes } };
  const task = record.tasks.find((candidate) => candidate.id === taskId);
  if (!task) throw new Error(taskMissing);
  return {
    action: "task",
    payload: {
      id: task.id,
      description: task.description,
      specialty: task.specialty,
      employee_id: fields.responsible || null,
      priority: fields.priority,
      status: action === "task" ? target : task.status,
      due_date: fields.due,
      notes: fields.notes.trim() ? fields.notes : task.notes,
    },
  };
}

/** The one envelope of a dialog: built once, sent again unchanged while its outcome is open. */
export function prepareEnvelope(operation: Operation, fields: DialogFields, actor: string): ProductionEnvelope {
  if (!actor) throw new FieldRefusal(actorField, actorRequired);
  const { action, payload } = payloadOf(operation, fields);
  return {
    id: operation.record.id,
    expected_version: operation.record.version,
    employee_id: actor,
    action,
    payload,
    request_id: newRequestId(),
    source: "production",
  };
}

/**
 * What a failed sending leaves: the order changed meanwhile (close and reload), a sentence of the
 * core (the change was not applied: the fields can be changed and sent as a new command), or no
 * answer (the outcome is open: only the same envelope may be sent again).
 */
export function failureKind(failure: unknown, text: string): "changed" | "refused" | "unanswered" {
  if (text.includes("A OS foi alterada")) return "changed";
  return failure instanceof TransportError ? "unanswered" : "refused";
}
