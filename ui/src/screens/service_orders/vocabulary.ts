// The service orders' shared vocabulary: labels, the page's copies of the status transitions,
// the input schemas checked before a record is sent, the list filter, the follow-up selection
// and the suggested task stages per specialty. Used by the order screen and PDF, the production
// board, the agenda and the inventory; nothing here keeps state.
import { z } from "zod";
import { isCivilDate, localCivil, todayCivil } from "../../lib/dates";
import { labelCatalog, type LabelTable } from "../../lib/labels";
import { foldedOnce, normalizeSearch } from "../../lib/text";

export const orderStatusLabels: LabelTable = labelCatalog.order_status;
export const taskStatusLabels: LabelTable = labelCatalog.task_status;
export const priorityLabels: LabelTable = labelCatalog.priority;
export const materialStatusLabels: LabelTable = {
  planned: "Previsto",
  requested: "Solicitado",
  received: "Recebido",
  used: "Utilizado",
};

/** The moves an order may make from each status, in the order of the buttons that offer them. */
export const orderTransitions: Readonly<Record<string, readonly string[]>> = {
  draft: ["open", "cancelled"],
  open: ["in_progress", "waiting_parts", "cancelled"],
  in_progress: ["waiting_parts", "completed", "cancelled"],
  waiting_parts: ["in_progress", "cancelled"],
  completed: ["delivered"],
  delivered: [],
  cancelled: [],
};

/** The statuses a task editor offers for a task's current status, the current one first. */
export const taskTransitions: Readonly<Record<string, readonly string[]>> = {
  pending: ["pending", "in_progress", "cancelled"],
  in_progress: ["in_progress", "paused", "completed", "cancelled"],
  paused: ["paused", "in_progress", "cancelled"],
  completed: ["completed"],
  cancelled: ["cancelled"],
};

const generalSteps = ["Recebimento", "Execução", "Conferência", "Liberação"];

/** Task descriptions offered as one-click new tasks, per specialty code. */
export const stageSuggestions: Readonly<Record<string, readonly string[]>> = {
  bodywork: ["Desmontagem", "Funilaria", "Preparação", "Pintura", "Secagem", "Montagem", "Inspeção final"],
  paint: ["Preparação", "Pintura", "Secagem", "Inspeção final"],
  mechanical: ["Diagnóstico", "Desmontagem", "Reparo", "Substituição de componentes", "Testes", "Inspeção final"],
  engine: ["Diagnóstico", "Desmontagem", "Reparo", "Testes"],
  brakes: ["Diagnóstico", "Reparo", "Testes"],
  electrical: ["Diagnóstico elétrico", "Testes de componentes", "Reparação", "Verificação final"],
  multiservice: generalSteps,
  tires: generalSteps,
  maintenance: generalSteps,
  ac: ["Diagnóstico", "Reparação", "Testes"],
};

/** The order statuses after which only a correction (and, when completed, the delivery) is accepted. */
export function isClosedStatus(status: string): boolean {
  return status === "completed" || status === "delivered" || status === "cancelled";
}

/** Order and estimate numbers are shown with six digits. */
export function sixDigits(number: number): string {
  return String(number).padStart(6, "0");
}

// ---- Schemas -------------------------------------------------------------------------------

const uuidPattern =
  /^(?:[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|0{8}-0{4}-0{4}-0{4}-0{12}|f{8}-f{4}-f{4}-f{4}-f{12})$/i;

const uuid = z.string().regex(uuidPattern, { error: "Identificador inválido." });
const civil = z.string().refine((text) => text === "" || isCivilDate(text), { error: "Data inválida." });

// Lengths count UTF-16 code units (the validator's own length rules count code points).
const atMost = (max: number, tooLong: string) => z.string().refine((text) => text.length <= max, { error: tooLong });

/** Trimmed before measuring; the trimmed text is what is sent. */
const trimmed = (max: number, empty: string, tooLong: string) =>
  z
    .string()
    .trim()
    .refine((text) => text.length >= 1, { error: empty })
    .refine((text) => text.length <= max, { error: tooLong });

export const createOrderSchema = z.strictObject({
  request_id: uuid,
  source_revision_id: uuid.nullable(),
  customer_id: uuid,
  vehicle_id: uuid,
  employee_id: uuid.nullable(),
  inspection_id: uuid.nullable(),
  due_date: civil,
  notes: atMost(4000, "Observações: até 4000 caracteres."),
});

export const taskStatuses = ["pending", "in_progress", "paused", "completed", "cancelled"] as const;
export const priorities = ["low", "normal", "high", "urgent"] as const;
export const materialStatuses = ["planned", "requested", "received", "used"] as const;

export const cancelReasonRequired = "Informe o motivo do cancelamento.";

export const orderTaskSchema = z
  .strictObject({
    id: uuid,
    description: trimmed(500, "Descreva a tarefa.", "Descrição da tarefa: até 500 caracteres."),
    specialty: trimmed(80, "Informe a especialidade da tarefa.", "Especialidade: até 80 caracteres."),
    employee_id: uuid.nullable(),
    priority: z.enum(priorities, { error: "Prioridade inválida." }),
    status: z.enum(taskStatuses, { error: "Status da tarefa inválido." }),
    due_date: civil,
    notes: atMost(2000, "Observações da tarefa: até 2000 caracteres."),
  })
  .refine((task) => task.status !== "cancelled" || task.notes.trim().length >= 3, {
    error: cancelReasonRequired,
    path: ["notes"],
  });

export const orderMaterialSchema = z.strictObject({
  id: uuid,
  description: trimmed(500, "Descreva o material.", "Descrição do material: até 500 caracteres."),
  quantity_milli: z
    .number()
    .int({ error: "Quantidade: até três casas decimais." })
    .min(1, { error: "Quantidade deve ser positiva." })
    .max(1_000_000_000, { error: "Quantidade acima do limite." }),
  unit: trimmed(30, "Informe a unidade.", "Unidade: até 30 caracteres."),
  notes: atMost(2000, "Observações do material: até 2000 caracteres."),
  status: z.enum(materialStatuses, { error: "Situação do material inválida." }),
});

export type CreateOrder = z.infer<typeof createOrderSchema>;
export type OrderTaskPayload = z.infer<typeof orderTaskSchema>;
export type OrderMaterialPayload = z.infer<typeof orderMaterialSchema>;

/** A schema failure, carrying every failing rule's message. */
export class SchemaFailure extends Error {
  constructor(readonly messages: string[]) {
    super(messages.join(" "));
    this.name = "SchemaFailure";
  }
}

/** The record as the schema sends it (texts trimmed), or a `SchemaFailure` listing every failing rule. */
export function checked<T>(schema: z.ZodType<T>, record: unknown): T {
  const result = schema.safeParse(record);
  if (!result.success) throw new SchemaFailure(result.error.issues.map((issue) => issue.message));
  return result.data;
}

// ---- List rows -----------------------------------------------------------------------------

/** A row of `list_service_orders`. */
export interface OrderListRow {
  id: string;
  number: number;
  created_at: string;
  customer: string | null;
  customer_id: string;
  vehicle: string | null;
  vehicle_id: string;
  plate: string | null;
  due_date: string;
  employee_name: string | null;
  estimate_number: number | null;
  estimate_revision: number | null;
  source_revision_id: string | null;
  status: string;
}

type FilterRow = Pick<OrderListRow, "number" | "created_at" | "customer" | "vehicle" | "plate" | "status">;

/** A row's six-digit number, customer, vehicle and plate as the search reads them, once per row. */
export const orderSearchText = foldedOnce<FilterRow>((row) =>
  [sixDigits(row.number), row.customer ?? "", row.vehicle ?? "", row.plate ?? ""].join(" "),
);

/**
 * The rows that pass the list's filters, in their incoming order: the status ("all" for any),
 * the local opening date between `from` and `until` (each empty for no bound) and the folded
 * query within the six-digit number, customer, vehicle and plate.
 */
export function filterOrders<Row extends FilterRow>(
  rows: readonly Row[],
  query: string,
  status: string,
  from: string,
  until: string,
): Row[] {
  const needle = normalizeSearch(query.trim());
  return rows.filter((row) => {
    if (status !== "all" && row.status !== status) return false;
    if (from || until) {
      const opened = localCivil(row.created_at);
      if (from && opened < from) return false;
      if (until && opened > until) return false;
    }
    return !needle || orderSearchText(row).includes(needle);
  });
}

export type FollowUpMode = "ready" | "overdue";

type FollowUpRow = Pick<OrderListRow, "number" | "status" | "due_date">;

/**
 * "ready": completed orders; otherwise ("overdue") orders neither delivered nor cancelled whose
 * due date is a valid civil date before `today`. Sorted: no due date last, then by due date,
 * then by number.
 */
export function followUpOrders<Row extends FollowUpRow>(rows: readonly Row[], mode: FollowUpMode, today = todayCivil()): Row[] {
  if (!isCivilDate(today)) throw new Error("Data civil da consulta inválida.");
  const kept = rows.filter((row) =>
    mode === "ready"
      ? row.status === "completed"
      : row.status !== "delivered" && row.status !== "cancelled" && isCivilDate(row.due_date) && row.due_date < today,
  );
  return kept.sort((a, b) => {
    const aDue = isCivilDate(a.due_date);
    const bDue = isCivilDate(b.due_date);
    if (aDue !== bDue) return aDue ? -1 : 1;
    if (a.due_date !== b.due_date) return a.due_date < b.due_date ? -1 : 1;
    return a.number - b.number;
  });
}

type Stored<T> = { [K in keyof T]: T[K] extends string ? string : T[K] };

/** Exactly the members of the `task` payload, taken from a task of the order document. */
export function pickTaskPayload(task: Stored<OrderTaskPayload>): OrderTaskPayload {
  const { id, description, specialty, employee_id, priority, status, due_date, notes } = task;
  return { id, description, specialty, employee_id, priority, status, due_date, notes } as OrderTaskPayload;
}

/** Exactly the members of the `material` payload, taken from a material of the order document. */
export function pickMaterialPayload(material: Stored<OrderMaterialPayload>): OrderMaterialPayload {
  const { id, description, quantity_milli, unit, notes, status } = material;
  return { id, description, quantity_milli, unit, notes, status } as OrderMaterialPayload;
}
