import { describe, expect, it } from "vitest";
import { TransportError } from "../../lib/invoke";
import type { OrderCard, TaskCard } from "./boardModel";
import {
  actorRequired,
  failureKind,
  initialFields,
  localInputToInstant,
  prepareEnvelope,
  summaryLine,
  taskMissing,
  type Operation,
  type OrderRecord,
} from "./moves";

const record: OrderRecord = {
  id: "o1",
  number: 42,
  version: 7,
  employee_id: "e-order",
  tasks: [
    { id: "t1", description: "Pintar porta", specialty: "paint", employee_id: "e1", priority: "high", status: "in_progress", due_date: "2026-03-12", notes: "Cor original" },
  ],
  materials: [{ id: "m1", description: "Tinta" }],
};

const task: TaskCard = {
  id: "t1", order_id: "o1", description: "Pintar porta", specialty: "paint", status: "in_progress", stage_code: "painting",
  priority: "high", employee_id: "e1", employee_name: "Ana", due_date: "2026-03-12", effective_due: "2026-03-12",
  block_reason: null, block_notes: null,
  order: { id: "o1", number: 42, version: 7, status: "in_progress", due_date: "", customer: null, vehicle: null, plate: null },
};

const order: OrderCard = {
  id: "o1", number: 42, version: 7, status: "completed", priority: null, employee_name: "", due_date: "", effective_due: "",
  customer: null, vehicle: null, plate: null, task_total: 1, task_completed: 1, task_cancelled: 0, specialties: [], blocked_tasks: 0,
};

const operation = (patch: Partial<Operation>): Operation => ({ card: task, action: "task_stage", target: "drying", scheme: "stage", record, ...patch });
const fields = (op: Operation, patch = {}) => ({ ...initialFields(op.card, op.record), ...patch });

describe("the dialog's starting fields", () => {
  it("takes the task card's responsible, date and priority; an order card the record's responsible", () => {
    expect(initialFields(task, record)).toEqual({
      notes: "", responsible: "e1", due: "2026-03-12", priority: "high", reason: "parts", material: "", deliveredAt: "",
    });
    expect(initialFields(order, record)).toMatchObject({ responsible: "e-order", due: "", priority: "normal" });
  });
});

describe("summary lines", () => {
  it.each([
    [operation({}), "Pintar porta · Secagem"],
    [operation({ target: "none" }), "Pintar porta · Sem etapa"],
    [operation({ action: "task", scheme: "task_status", target: "paused" }), "Pintar porta · Pausada"],
    [operation({ action: "task_block", target: null }), "Pintar porta · Bloquear tarefa"],
    [operation({ action: "task_unblock", target: null }), "Pintar porta · Liberar bloqueio"],
    [operation({ action: "task_edit", target: null }), "Pintar porta · Editar tarefa"],
    [operation({ card: order, action: "status", scheme: "order_status", target: "delivered" }), "OS 42 · Entregue"],
  ])("%#", (op, line) => {
    expect(summaryLine(op)).toBe(line);
  });
});

describe("the envelope", () => {
  const payloadOf = (op: Operation, patch = {}) => prepareEnvelope(op, fields(op, patch), "actor").payload;

  it("carries the record's id and version, the actor, a fresh request id and the production source", () => {
    const first = prepareEnvelope(operation({}), fields(operation({})), "actor");
    const second = prepareEnvelope(operation({}), fields(operation({})), "actor");
    expect(first).toMatchObject({ id: "o1", expected_version: 7, employee_id: "actor", action: "task_stage", source: "production" });
    expect(first.request_id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(second.request_id).not.toBe(first.request_id);
  });

  it.each([
    ["a stage move", operation({}), { notes: "pronta" }, { task_id: "t1", stage_code: "drying", notes: "pronta" }],
    ["back to no stage", operation({ target: "none" }), {}, { task_id: "t1", stage_code: null, notes: "" }],
    ["a block without material", operation({ action: "task_block", target: null }), { notes: "sem tinta" }, { task_id: "t1", reason: "parts", notes: "sem tinta", material_id: null }],
    ["a block on a material", operation({ action: "task_block", target: null }), { reason: "technical", material: "m1" }, { task_id: "t1", reason: "technical", notes: "", material_id: "m1" }],
    ["a release", operation({ action: "task_unblock", target: null }), { notes: "chegou" }, { task_id: "t1", notes: "chegou" }],
    [
      "a status move keeps the task's notes when the dialog's are blank",
      operation({ action: "task", scheme: "task_status", target: "paused" }),
      { notes: "   " },
      { id: "t1", description: "Pintar porta", specialty: "paint", employee_id: "e1", priority: "high", status: "paused", due_date: "2026-03-12", notes: "Cor original" },
    ],
    [
      "responsible and date keep the status and take the dialog's notes",
      operation({ action: "task_edit", target: null }),
      { responsible: "", due: "", priority: "urgent", notes: "Cliente pediu urgência" },
      { id: "t1", description: "Pintar porta", specialty: "paint", employee_id: null, priority: "urgent", status: "in_progress", due_date: "", notes: "Cliente pediu urgência" },
    ],
    ["an order status", operation({ card: order, action: "status", scheme: "order_status", target: "cancelled" }), { notes: "desistiu" }, { status: "cancelled", confirmed: true, notes: "desistiu", delivered_at: "" }],
  ])("%s", (_name, op, patch, payload) => {
    expect(payloadOf(op, patch)).toEqual(payload);
  });

  it("sends a delivery's local date-time as the UTC instant with milliseconds", () => {
    const op = operation({ card: order, action: "status", scheme: "order_status", target: "delivered" });
    expect(payloadOf(op, { deliveredAt: "2026-03-10T14:30" })).toMatchObject({
      delivered_at: new Date(2026, 2, 10, 14, 30).toISOString(),
    });
    expect(localInputToInstant("2026-03-10T14:30")).toMatch(/^2026-03-1\dT\d\d:30:00\.000Z$/);
  });

  it.each(["2026-02-31T10:00", "2026-12-14T24:00", "14/12/26 10:00"])("sends no delivery instant for %j, which the core refuses", (typed) => {
    expect(localInputToInstant(typed)).toBe("");
  });

  it("needs the actor, and refuses a task the fresh record no longer holds", () => {
    expect(() => prepareEnvelope(operation({}), fields(operation({})), "")).toThrow(actorRequired);
    const gone = operation({ action: "task_edit", target: null, record: { ...record, tasks: [] } });
    expect(() => prepareEnvelope(gone, fields(gone), "actor")).toThrow(taskMissing);
  });
});

describe("a failed sending", () => {
  it.each([
    ["A OS foi alterada. Reabra a ficha antes de salvar.", "A OS foi alterada. Reabra a ficha antes de salvar.", "changed"],
    ["Informe um motivo entre 3 e 2000 caracteres.", "Informe um motivo entre 3 e 2000 caracteres.", "refused"],
    [new TransportError("HTTP 502"), "Não foi possível concluir a operação.", "unanswered"],
  ] as const)("%s", (failure, text, kind) => {
    expect(failureKind(failure, text)).toBe(kind);
  });
});
