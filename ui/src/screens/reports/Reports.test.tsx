// The reports screen over a mocked client: a kind change keeps the period and drops the
// filters, the stock reads the current state, and an export runs once however often it is asked.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ReportRead } from "../../lib/labels";
import { Reports } from "./Reports";
import type { ReportAnswer } from "./reportsModel";

vi.stubEnv("TZ", "America/Sao_Paulo");

const reports = vi.hoisted(() => ({ load: vi.fn(), export: vi.fn(), exportPdf: vi.fn(), dashboard: vi.fn() }));
vi.mock("./api", () => ({ reportsApi: reports }));

function answerFor(read: ReportRead): ReportAnswer {
  return {
    title: "Ordens de Serviço",
    basis: "Nota",
    generated_at: "2026-03-10T15:00:00.000Z",
    total: 1,
    columns: [
      { key: "number", label: "OS", format: "integer" },
      { key: "notes", label: "Notas", format: "text" },
    ],
    rows: [{ id: "o1", number: 7, notes: null }],
    summary: { amount_cents: "0", income_cents: "0", expense_cents: "0", receivable_cents: "0", payable_cents: "0" },
    money_label: null,
    unit_totals: [],
    conversion: null,
    undated_approved: 0,
    filters: read,
    employee_label: null,
    supports_specialty: false,
    supports_category: false,
    supports_current: true,
    statuses: ["active", "overdue"],
    options: { employees: [], specialties: [], categories: [], accounts: [] },
  };
}

function start(preset: Partial<ReportRead> | null = null) {
  const props = {
    query: "",
    onClearQuery: vi.fn(),
    onDirty: vi.fn(),
    onBusy: vi.fn(),
    open: vi.fn(),
    workspace: null,
    canSave: true,
    initialPreset: preset,
  };
  render(<Reports {...props} />);
  return { props, user: userEvent.setup() };
}

const lastRead = (): ReportRead => reports.load.mock.calls.at(-1)![0] as ReportRead;

beforeEach(() => {
  vi.clearAllMocks();
  reports.load.mockImplementation((read: ReportRead) => Promise.resolve(answerFor(read)));
});

describe("Reports", () => {
  it("keeps the period on a kind change, drops the filters, and reads the stock's current state", async () => {
    const { user } = start({ kind: "orders", from: "2026-02-01", until: "2026-02-20", status: "overdue" });
    expect(await screen.findByText("—")).toBeVisible(); // the empty cell
    expect(lastRead()).toMatchObject({ kind: "orders", status: "overdue", from: "2026-02-01" });
    expect(screen.getByText(/01\/02\/2026 a 20\/02\/2026/)).toBeVisible();

    await user.selectOptions(screen.getByLabelText("Relatório"), "stock");
    await waitFor(() => expect(lastRead().kind).toBe("stock"));
    expect(lastRead()).toMatchObject({ status: "", current: true, from: "2026-02-01", until: "2026-02-20" });
    expect(await screen.findByText(/Sem recorte por data/)).toBeVisible();
    expect(screen.getByLabelText("Período de")).toBeDisabled();
    expect(screen.getByLabelText("Sem filtro de período")).toBeChecked();
  });

  it("exports once for a double click and says when the dialog was closed", async () => {
    const { user, props } = start();
    let finish: (value: null) => void = () => {};
    reports.export.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const button = await screen.findByRole("button", { name: "Exportar CSV (todos os resultados)" });
    await waitFor(() => expect(button).toBeEnabled());
    await user.dblClick(button);
    expect(reports.export).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Preparando exportação…" })).toBeDisabled();
    expect(props.onBusy).toHaveBeenLastCalledWith(true);
    finish(null);
    expect(await screen.findByText("Exportação cancelada. Nenhum arquivo novo confirmado.")).toBeVisible();
    expect(props.onBusy).toHaveBeenLastCalledWith(false);
  });

  it("names the specialties and service categories of the filter by their labels", async () => {
    reports.load.mockImplementation((read: ReportRead) =>
      Promise.resolve({
        ...answerFor(read),
        supports_specialty: true,
        options: { employees: [], specialties: [{ code: "labor" }, { code: "parts" }, { code: "paint" }], categories: [], accounts: [] },
      }),
    );
    start();
    const filter = await screen.findByRole("combobox", { name: "Especialidade" });
    expect([...filter.querySelectorAll("option")].map((option) => option.textContent)).toEqual([
      "Todas",
      "Mão de obra",
      "Peças",
      "Pintura",
    ]);
  });

  it.each([1, 2])("counts %i estimate(s) left out of the conversion cohort with (s)", async (untracked) => {
    reports.load.mockImplementation((read: ReportRead) =>
      Promise.resolve({
        ...answerFor(read),
        conversion: { emitted: 3, approved: 1, converted: 1, approval_basis_points: 3333, order_basis_points: 3333, untracked_emissions: untracked },
      }),
    );
    start({ kind: "conversions" });
    expect(
      await screen.findByText(
        `${untracked} orçamento(s) com documento emitido e sem evento de emissão válido no histórico global ficaram fora da coorte. Nenhuma data foi presumida.`,
      ),
    ).toBeVisible();
  });

  it("shows a refused load's sentence unchanged", async () => {
    reports.load.mockRejectedValue(new Error("Use período de até 366 dias."));
    start();
    expect(await screen.findByRole("alert")).toHaveTextContent("Use período de até 366 dias.");
  });
});
