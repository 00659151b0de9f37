// The history's page bar counts the record's events in agreement with their number.
import { render, screen } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { HistoryDialog } from "./HistoryDialog";

const inventory = vi.hoisted(() => ({ history: vi.fn() }));
vi.mock("./api", () => ({ inventoryApi: inventory }));

const event = (sequence: number) => ({
  sequence,
  id: `e${sequence}`,
  entity_id: "p1",
  action: "product_save",
  employee_name: "Ana Souza",
  created_at: "2026-03-10T12:00:00.000Z",
  detail: "{}",
});

it.each([
  [1, "Página 1 · 1 evento"],
  [2, "Página 1 · 2 eventos"],
])("a history of %i event(s) reads %j", async (total, bar) => {
  inventory.history.mockResolvedValue({ events: Array.from({ length: total }, (_, index) => event(index + 1)), total });
  render(<HistoryDialog recordId="p1" onClose={() => {}} />);
  expect(await screen.findByText(bar)).toBeInTheDocument();
});
