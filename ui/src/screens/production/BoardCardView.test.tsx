// An order card's counters: the blocked tasks' warning counts them with "(s)".
import { render } from "@testing-library/react";
import { expect, it } from "vitest";
import { BoardCardView } from "./BoardCardView";
import type { OrderCard } from "./boardModel";

const order = (blocked_tasks: number): OrderCard => ({
  id: "o1", number: 42, version: 3, status: "in_progress", priority: "normal", employee_name: "", due_date: "",
  effective_due: "", customer: "Marta", vehicle: "Uno", plate: "ABC1D23", task_total: 3, task_completed: 1,
  task_cancelled: 0, specialties: ["brakes"], blocked_tasks,
});

it.each<[number, string | null]>([
  [0, null],
  [1, "1 tarefa(s) bloqueada(s)"],
  [2, "2 tarefa(s) bloqueada(s)"],
])("an order with %i blocked task(s) warns %j", (blocked, warning) => {
  const { container } = render(
    <BoardCardView card={order(blocked)} scheme="order_status" today="2026-03-10" onOpenOrder={() => {}} onOperation={() => {}} />,
  );
  expect(container.querySelector(".board-blocked-line")?.textContent?.trim() ?? null).toBe(warning);
});
