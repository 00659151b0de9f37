import { describe, expect, it } from "vitest";
import { defaultFilter, startingFilter, withControl, withView, type BoardFilter } from "./boardFilter";
import {
  allowedTargets,
  columnPaging,
  compactColumn,
  dueLine,
  isLocked,
  keepDrawnCards,
  moveAction,
  pageBack,
  pageForward,
  specialtyLanes,
  visibleColumns,
  type BoardAnswer,
  type BoardCard,
  type OrderCard,
  type TaskCard,
} from "./boardModel";

const today = "2026-03-10";

function orderCard(patch: Partial<OrderCard> = {}): OrderCard {
  return {
    id: "o1", number: 42, version: 3, status: "in_progress", priority: "normal", employee_name: "", due_date: "",
    effective_due: "", customer: "Marta", vehicle: "Uno", plate: "ABC1D23", task_total: 1, task_completed: 0,
    task_cancelled: 0, specialties: ["brakes"], blocked_tasks: 0, ...patch,
  };
}

function taskCard(patch: Partial<TaskCard> = {}, order: Partial<TaskCard["order"]> = {}): TaskCard {
  return {
    id: "t1", order_id: "o1", description: "Trocar pastilhas", specialty: "brakes", status: "pending", stage_code: null,
    priority: "normal", employee_id: null, employee_name: "", due_date: "", effective_due: "", block_reason: null,
    block_notes: null,
    order: { id: "o1", number: 42, version: 3, status: "in_progress", due_date: "", customer: null, vehicle: null, plate: null, ...order },
    ...patch,
  };
}

const paged = (patch: Partial<BoardFilter>): BoardFilter => ({ ...defaultFilter(today), ...patch });

describe("the filter's changes", () => {
  const loaded = paged({ view: "tasks", columns: "stage", limit_per_column: 300, column_offsets: { painting: 1000 }, status: "active" });

  it("a control returns every column to its first 50 cards; a tab keeps the offsets and the scheme", () => {
    expect(withControl(loaded, { due: "overdue" })).toMatchObject({ due: "overdue", limit_per_column: 50, column_offsets: {} });
    expect(withView(loaded, "orders")).toMatchObject({
      view: "orders", columns: "stage", status: "", limit_per_column: 50, column_offsets: { painting: 1000 },
    });
  });

  it("a handed filter overlays the defaults, member by member, only with values of the right kind", () => {
    expect(startingFilter({ view: "tasks", due: "overdue" }, today)).toEqual(paged({ view: "tasks", due: "overdue" }));
    expect(startingFilter({ blocked: 1, include_terminal: "yes", column_offsets: [], zone: "x" }, today)).toEqual(defaultFilter(today));
    expect(startingFilter(null, today)).toEqual(defaultFilter(today));
  });
});

describe("paging a column", () => {
  it.each([
    // limit, offset, count, shown: previous offset, forward label
    [50, 0, 120, 50, null, "Carregar mais (50/120)"],
    [100, 0, 120, 100, null, "Carregar mais (100/120)"],
    [150, 0, 120, 120, null, null],
    [1000, 0, 2500, 1000, null, "Próxima página (1000/2500)"],
    [1000, 1000, 2500, 1000, 0, "Próxima página (2000/2500)"],
    [1000, 2000, 2500, 500, 1000, null],
    [1000, 3000, 2500, 0, 2000, null],
  ])("limit %i offset %i of %i cards (%i shown)", (limit, offset, count, shown, previous, label) => {
    const filter = paged({ limit_per_column: limit, column_offsets: offset ? { open: offset } : {} });
    expect(columnPaging(filter, "open", count, shown)).toEqual({ previousOffset: previous, forwardLabel: label });
  });

  it("raises every column's limit by 50 up to 1000, then turns the one column's page", () => {
    expect(pageForward(paged({ limit_per_column: 50, column_offsets: { open: 0 } }), "open")).toMatchObject({
      limit_per_column: 100, column_offsets: { open: 0 },
    });
    expect(pageForward(paged({ limit_per_column: 980 }), "open").limit_per_column).toBe(1000);
    expect(pageForward(paged({ limit_per_column: 1000, column_offsets: { draft: 1000 } }), "open")).toMatchObject({
      limit_per_column: 1000, column_offsets: { draft: 1000, open: 1000 },
    });
    expect(pageBack(paged({ limit_per_column: 1000, column_offsets: { open: 1000 } }), "open", 0).column_offsets).toEqual({ open: 0 });
  });
});

describe("columns", () => {
  it.each([
    ["orders", "status", false, ["draft", "open", "in_progress", "waiting_parts", "completed"]],
    ["orders", "status", true, ["draft", "open", "in_progress", "waiting_parts", "completed", "delivered", "cancelled"]],
    ["tasks", "status", false, ["pending", "in_progress", "paused", "completed"]],
    ["tasks", "stage", false, ["none", "reception", "diagnosis", "disassembly", "execution", "preparation", "painting", "drying", "assembly", "testing", "inspection"]],
  ] as const)("%s by %s, closed %s", (view, columns, include_terminal, keys) => {
    expect(visibleColumns({ view, columns, include_terminal })).toEqual(keys);
  });

  it("a narrow window shows the remembered column, else the first with cards, else the first", () => {
    const stages = visibleColumns({ view: "tasks", columns: "stage", include_terminal: false });
    expect(compactColumn("in_progress", stages, { painting: 2, drying: 1 })).toBe("painting");
    expect(compactColumn("in_progress", stages, {})).toBe("none");
    expect(compactColumn("drying", stages, { painting: 2 })).toBe("drying");
  });

  it("splits task cards into specialty lanes in the order they first appear", () => {
    const lanes = specialtyLanes([
      taskCard({ id: "a", specialty: "paint" }),
      taskCard({ id: "b", specialty: "brakes" }),
      taskCard({ id: "c", specialty: "paint" }),
    ]);
    expect(lanes.map((lane) => [lane.specialty, lane.cards.map((card) => card.id)])).toEqual([
      ["paint", ["a", "c"]],
      ["brakes", ["b"]],
    ]);
  });
});

describe("due lines", () => {
  it.each([
    ["a dated open task", taskCard({ due_date: "2026-03-11", effective_due: "2026-03-11" }), "11/03/2026", false],
    ["a task due yesterday", taskCard({ due_date: "2026-03-09", effective_due: "2026-03-09" }), "09/03/2026 · Atrasado", true],
    ["a task on its order's date", taskCard({ effective_due: "2026-03-09" }, { due_date: "2026-03-09" }), "09/03/2026 · prazo da OS · Atrasado", true],
    ["a late task of a cancelled order", taskCard({ due_date: "2026-03-09", effective_due: "2026-03-09" }, { status: "cancelled" }), "09/03/2026", false],
    ["a completed task", taskCard({ status: "completed", due_date: "2026-03-01", effective_due: "2026-03-01" }), "01/03/2026", false],
    ["a task due today", taskCard({ due_date: today, effective_due: today }), "10/03/2026", false],
    ["an order without a date", orderCard(), "Sem prazo", false],
    ["a late order", orderCard({ due_date: "2026-01-31", effective_due: "2026-01-31" }), "31/01/2026 · Atrasado", true],
  ])("%s", (_name, card, text, late) => {
    expect(dueLine(card, today)).toEqual({ text, late });
  });
});

describe("allowed targets", () => {
  it.each([
    ["a pending task of an order in progress", taskCard(), "task_status", ["in_progress", "cancelled"]],
    ["a pending task of an open order", taskCard({}, { status: "open" }), "task_status", ["cancelled"]],
    ["a blocked pending task", taskCard({ block_reason: "parts" }), "task_status", ["cancelled"]],
    ["a task in progress", taskCard({ status: "in_progress" }), "task_status", ["paused", "completed", "cancelled"]],
    ["a blocked task in progress", taskCard({ status: "in_progress", block_reason: "parts" }), "task_status", ["paused", "cancelled"]],
    ["a paused task of a waiting order", taskCard({ status: "paused" }, { status: "waiting_parts" }), "task_status", ["cancelled"]],
    ["a completed task", taskCard({ status: "completed" }), "task_status", []],
    ["a task of a completed order", taskCard({ stage_code: "painting" }, { status: "completed" }), "stage", []],
    ["a task without a stage", taskCard(), "stage", ["reception", "diagnosis", "disassembly", "execution", "preparation", "painting", "drying", "assembly", "testing", "inspection"]],
    ["a task at painting", taskCard({ stage_code: "painting" }), "stage", ["none", "reception", "diagnosis", "disassembly", "execution", "preparation", "drying", "assembly", "testing", "inspection"]],
    ["a draft order", orderCard({ status: "draft" }), "order_status", ["open", "cancelled"]],
    ["an order in progress", orderCard(), "order_status", ["waiting_parts", "completed", "cancelled"]],
    ["a completed order", orderCard({ status: "completed" }), "order_status", ["delivered"]],
    ["a delivered order", orderCard({ status: "delivered" }), "order_status", []],
  ] as const)("%s", (_name, card, scheme, targets) => {
    expect(allowedTargets(card, scheme)).toEqual(targets);
  });

  it("moves send the action of the board they start on", () => {
    expect(moveAction(orderCard(), "order_status")).toBe("status");
    expect(moveAction(taskCard(), "stage")).toBe("task_stage");
    expect(moveAction(taskCard(), "task_status")).toBe("task");
  });

  it("locks closed cards, and every card while an operation runs", () => {
    expect(isLocked(taskCard(), false)).toBe(false);
    expect(isLocked(taskCard(), true)).toBe(true);
    expect(isLocked(taskCard({ status: "cancelled" }), false)).toBe(true);
    expect(isLocked(taskCard({}, { status: "delivered" }), false)).toBe(true);
    expect(isLocked(orderCard({ status: "completed" }), false)).toBe(true);
  });
});

describe("a reloaded board", () => {
  const answer = (columns: Record<string, BoardCard[]>): BoardAnswer => ({
    total: 0, counts: {}, columns, available: { orders: 0, tasks: 0, specialties: [] }, limit_per_column: 50, column_offsets: {},
  });

  it("keeps the drawn object of every card that did not change, wherever it now stands", () => {
    const still = orderCard({ id: "o1" });
    const moved = orderCard({ id: "o2", status: "open", version: 1 });
    const lane = orderCard({ id: "o3", specialties: ["brakes", "paint"] });
    const task = taskCard({ id: "t1" });
    const drawn = answer({ open: [moved, still], in_progress: [lane], pending: [task] });
    const next = keepDrawnCards(
      drawn,
      answer({
        open: [structuredClone(still)],
        in_progress: [orderCard({ id: "o2", status: "in_progress", version: 2 }), orderCard({ id: "o3", specialties: ["brakes"] })],
        paused: [taskCard({ id: "t1" }, { version: 4 })],
        completed: [orderCard({ id: "o9" })],
      }),
    );
    expect(next.columns.open![0]).toBe(still);
    expect(next.columns.in_progress![0]).not.toBe(moved);
    expect(next.columns.in_progress![0]).toMatchObject({ status: "in_progress", version: 2 });
    expect(next.columns.in_progress![1]).not.toBe(lane);
    expect(next.columns.paused![0]).not.toBe(task);
    expect(next.columns.completed![0]).toMatchObject({ id: "o9" });
  });

  it("takes the first answer as it came", () => {
    const first = answer({ open: [orderCard()] });
    expect(keepDrawnCards(null, first)).toBe(first);
  });
});
