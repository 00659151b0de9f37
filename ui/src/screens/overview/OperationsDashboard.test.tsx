import { act, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { OperationsDashboard } from "./OperationsDashboard";
import { testDashboard } from "./testDashboard";

/** The figure "OS abertas" as shown. */
const openOrders = () =>
  within(screen.getByRole("group", { name: "Estado atual da operação" }))
    .getByRole("button", { name: /OS abertas/ })
    .querySelector("strong")?.textContent;

describe("operations dashboard", () => {
  it("shows the figures of the last visit at once when opened again, and the core's new ones when they arrive", async () => {
    let answerLater: (orders: number) => void = () => {};
    const core = installDesktop(async (name) => {
      if (name !== "load_operations_dashboard") return null;
      if (core.mock.calls.length === 1) return testDashboard;
      return new Promise((resolve) => (answerLater = (orders) => resolve({ ...testDashboard, portfolio: { ...testDashboard.portfolio, orders } })));
    });
    const first = render(<OperationsDashboard onReport={vi.fn()} />);
    expect(screen.getByText("Consultando indicadores no SQLite…")).toBeInTheDocument();
    await screen.findByRole("group", { name: "Estado atual da operação" });
    expect(openOrders()).toBe("4");
    first.unmount();

    render(<OperationsDashboard onReport={vi.fn()} />);
    expect(screen.queryByText("Consultando indicadores no SQLite…")).toBeNull();
    expect(openOrders()).toBe("4");
    // Asked again once the page has drawn them.
    await waitFor(() => expect(core).toHaveBeenCalledTimes(2));
    expect(openOrders()).toBe("4");
    await act(async () => answerLater(9));
    expect(openOrders()).toBe("9");
  });
});

describe("the approvals notice", () => {
  it.each([
    [1, "Últimas aprovações: 1 registro filtrado sem valor conhecido; 0 sem data de aprovação registrada e fora do período."],
    [2, "Últimas aprovações: 2 registros filtrados sem valor conhecido; 0 sem data de aprovação registrada e fora do período."],
  ])("counts %i approval(s) without a known value in agreement", async (unknown, notice) => {
    installDesktop(async (name) =>
      name === "load_operations_dashboard" ? { ...testDashboard, money: { ...testDashboard.money, approved_unknown: unknown } } : null,
    );
    render(<OperationsDashboard onReport={vi.fn()} />);
    expect(await screen.findByText(notice)).toBeInTheDocument();
  });
});
