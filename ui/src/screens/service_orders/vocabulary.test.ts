import { describe, expect, it, vi } from "vitest";
import {
  checked,
  createOrderSchema,
  filterOrders,
  followUpOrders,
  orderMaterialSchema,
  orderTaskSchema,
  pickMaterialPayload,
  pickTaskPayload,
  SchemaFailure,
  type OrderListRow,
} from "./vocabulary";

// Opening dates are local civil dates; São Paulo is three hours behind UTC.
vi.stubEnv("TZ", "America/Sao_Paulo");

const uuid = "8f14e45f-ceea-467f-a0e6-0a1b2c3d4e5f";

function failure(run: () => unknown): string[] {
  try {
    run();
  } catch (thrown) {
    if (thrown instanceof SchemaFailure) return thrown.messages;
    throw thrown;
  }
  throw new Error("no failure");
}

const order = {
  request_id: uuid,
  source_revision_id: null,
  customer_id: uuid,
  vehicle_id: uuid,
  employee_id: null,
  inspection_id: null,
  due_date: "",
  notes: "",
};

const task = {
  id: uuid,
  description: "Trocar pastilhas",
  specialty: "brakes",
  employee_id: null,
  priority: "normal",
  status: "pending",
  due_date: "2026-04-10",
  notes: "",
};

const material = { id: uuid, description: "Pastilha", quantity_milli: 1500, unit: "unit", notes: "", status: "planned" };

describe("identifiers and civil dates in the schemas", () => {
  it.each([
    [uuid, true],
    [uuid.toUpperCase(), true],
    ["00000000-0000-0000-0000-000000000000", true],
    ["ffffffff-ffff-ffff-ffff-ffffffffffff", true],
    ["8f14e45f-ceea-967f-a0e6-0a1b2c3d4e5f", false], // version 9
    ["8f14e45f-ceea-067f-a0e6-0a1b2c3d4e5f", false], // version 0
    ["8f14e45f-ceea-467f-c0e6-0a1b2c3d4e5f", false], // variant c
    ["8f14e45fceea467fa0e60a1b2c3d4e5f", false], // not hyphenated
    [`{${uuid}}`, false],
  ])("request_id %s passes: %s", (id, passes) => {
    expect(createOrderSchema.safeParse({ ...order, request_id: id }).success).toBe(passes);
  });

  it.each([
    ["", true],
    ["2024-02-29", true],
    ["2025-02-29", false],
    ["2025-13-01", false],
    ["10/04/2026", false],
    ["2026-4-10", false],
  ])("due date %j passes: %s", (due_date, passes) => {
    const result = orderTaskSchema.safeParse({ ...task, due_date });
    expect(result.success).toBe(passes);
    if (!passes) expect(result.error!.issues.map((issue) => issue.message)).toEqual(["Data inválida."]);
  });

  it("refuses keys the record does not declare", () => {
    expect(createOrderSchema.safeParse({ ...order, status: "open" }).success).toBe(false);
    expect(orderTaskSchema.safeParse({ ...task, started_at: null }).success).toBe(false);
    expect(orderMaterialSchema.safeParse({ ...material, source_item_id: null }).success).toBe(false);
  });
});

describe("task and material records", () => {
  it("sends trimmed descriptions, specialties and units and leaves notes as typed", () => {
    expect(checked(orderTaskSchema, { ...task, description: "  Trocar  ", specialty: " brakes ", notes: " x " })).toMatchObject({
      description: "Trocar",
      specialty: "brakes",
      notes: " x ",
    });
    expect(checked(orderMaterialSchema, { ...material, unit: " caixa " }).unit).toBe("caixa");
  });

  it("asks for a cancellation reason of at least three characters after trimming", () => {
    expect(failure(() => checked(orderTaskSchema, { ...task, status: "cancelled", notes: "   " }))).toEqual([
      "Informe o motivo do cancelamento.",
    ]);
    expect(failure(() => checked(orderTaskSchema, { ...task, status: "cancelled", notes: " ab " }))).toEqual([
      "Informe o motivo do cancelamento.",
    ]);
    expect(checked(orderTaskSchema, { ...task, status: "cancelled", notes: "abc" }).status).toBe("cancelled");
  });

  it("lists every failing rule", () => {
    const messages = failure(() =>
      checked(orderTaskSchema, { ...task, description: "   ", specialty: "x".repeat(81), priority: "top" }),
    );
    expect(messages).toEqual(["Descreva a tarefa.", "Especialidade: até 80 caracteres.", "Prioridade inválida."]);
    expect(new SchemaFailure(messages).message).toBe(messages.join(" "));
  });

  it.each([
    [0, false],
    [1, true],
    [1_000_000_000, true],
    [1_000_000_001, false],
    [1.5, false],
  ])("quantity_milli %d passes: %s", (quantity_milli, passes) => {
    expect(orderMaterialSchema.safeParse({ ...material, quantity_milli }).success).toBe(passes);
  });

  it("measures lengths in UTF-16 units", () => {
    expect(orderTaskSchema.safeParse({ ...task, description: "😀".repeat(250) }).success).toBe(true);
    expect(orderTaskSchema.safeParse({ ...task, description: "😀".repeat(251) }).success).toBe(false);
  });

  it("copies exactly the payload members from the order document", () => {
    const stored = { ...task, employee_name: "Rui", started_at: null, source_item_id: null, completed_at: null };
    expect(pickTaskPayload(stored)).toEqual(task);
    const storedMaterial = { ...material, source_item_id: uuid };
    expect(pickMaterialPayload(storedMaterial)).toEqual(material);
  });
});

const row = (number: number, patch: Partial<OrderListRow> = {}): OrderListRow => ({
  id: `id-${number}`,
  number,
  created_at: "2024-06-10T12:00:00.000Z",
  customer: "Cliente",
  customer_id: "c",
  vehicle: "Fiat Uno",
  vehicle_id: "v",
  plate: "ABC1D23",
  due_date: "",
  employee_name: null,
  estimate_number: null,
  estimate_revision: null,
  source_revision_id: null,
  status: "open",
  ...patch,
});

describe("filterOrders", () => {
  const rows = [
    row(43, { customer: "João Conceição", status: "in_progress" }),
    row(42, { created_at: "2024-06-01T02:30:00.000Z", plate: "XYZ9K88", vehicle: "VW Gol" }),
    row(7, { customer: null, vehicle: null, plate: null, status: "delivered" }),
  ];
  const numbers = (query: string, status = "all", from = "", until = "") =>
    filterOrders(rows, query, status, from, until).map((kept) => kept.number);

  it("finds the six-digit number, accents folded, the query trimmed", () => {
    expect(numbers("000042")).toEqual([42]);
    expect(numbers("  joao conceicao ")).toEqual([43]);
    expect(numbers("JOÃO")).toEqual([43]);
    expect(numbers("xyz gol")).toEqual([]);
    expect(numbers("xyz9")).toEqual([42]);
    expect(numbers("")).toEqual([43, 42, 7]);
  });

  it("reads the opening date as a local civil date", () => {
    // 02:30Z on 1 June is 23:30 on 31 May in São Paulo.
    expect(numbers("", "all", "2024-05-31")).toEqual([43, 42, 7]);
    expect(numbers("", "all", "2024-06-01")).toEqual([43, 7]);
    expect(numbers("", "all", "", "2024-05-31")).toEqual([42]);
  });

  it("filters by status", () => {
    expect(numbers("", "delivered")).toEqual([7]);
    expect(numbers("cliente", "in_progress")).toEqual([]);
  });
});

describe("followUpOrders", () => {
  const rows = [
    row(5, { status: "completed", due_date: "" }),
    row(4, { status: "open", due_date: "2026-03-01" }),
    row(3, { status: "waiting_parts", due_date: "2026-02-01" }),
    row(2, { status: "in_progress", due_date: "2026-02-01" }),
    row(9, { status: "delivered", due_date: "2026-01-01" }),
    row(8, { status: "cancelled", due_date: "2026-01-01" }),
    row(6, { status: "open", due_date: "2026-02-30" }),
    row(10, { status: "completed", due_date: "2026-01-15" }),
    row(11, { status: "open", due_date: "2026-03-10" }),
  ];

  it("keeps completed orders for delivery, dated ones first", () => {
    expect(followUpOrders(rows, "ready", "2026-03-10").map((kept) => kept.number)).toEqual([10, 5]);
  });

  it("keeps open orders past a valid due date, by date then number", () => {
    expect(followUpOrders(rows, "overdue", "2026-03-10").map((kept) => kept.number)).toEqual([10, 2, 3, 4]);
  });

  it("refuses a day that is not a civil date", () => {
    expect(() => followUpOrders(rows, "overdue", "2026-02-30")).toThrow("Data civil da consulta inválida.");
  });
});
