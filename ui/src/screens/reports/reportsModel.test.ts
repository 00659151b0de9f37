import { describe, expect, it, vi } from "vitest";
import { defaultReportRead } from "../../lib/labels";
import {
  clearedRequest,
  exportMessage,
  pageText,
  periodExtent,
  reportFigures,
  withKind,
  type ReportSnapshot,
} from "./reportsModel";

vi.stubEnv("TZ", "America/Sao_Paulo");

const summary = { amount_cents: "0", income_cents: "0", expense_cents: "0", receivable_cents: "0", payable_cents: "0" };

function answer(change: Partial<ReportSnapshot> = {}): ReportSnapshot {
  return {
    title: "T",
    basis: "",
    generated_at: "2026-03-10T15:00:00.000Z",
    total: 3,
    columns: [],
    rows: [],
    summary,
    money_label: null,
    unit_totals: [],
    conversion: null,
    undated_approved: 0,
    filters: defaultReportRead(),
    ...change,
  };
}

const figureText = (figures: ReturnType<typeof reportFigures>) => figures.map(({ label, value }) => `${label}: ${value}`);

describe("report request", () => {
  it("keeps the period but drops every filter on a kind change; the stock reads the current state", () => {
    const request = defaultReportRead({
      from: "2026-02-01",
      until: "2026-02-20",
      status: "active",
      direction: "payable",
      employee_id: "e1",
      account_id: "a1",
      category: "Peças",
      specialty: "brakes",
      offset: 50,
    });
    const stock = withKind(request, "stock");
    expect(stock).toEqual(defaultReportRead({ kind: "stock", from: "2026-02-01", until: "2026-02-20", current: true }));
    expect(periodExtent(stock)).toBe("Sem recorte por data");
    expect(withKind(stock, "cash").current).toBe(false);
    expect(periodExtent(withKind(stock, "cash"))).toBe("01/02/2026 a 20/02/2026");
  });

  it("'Limpar filtros' also brings the period back to this month until today", () => {
    const today = defaultReportRead();
    expect(clearedRequest(defaultReportRead({ kind: "titles", from: "2025-01-01", status: "overdue" }))).toEqual({
      ...today,
      kind: "titles",
    });
    expect(clearedRequest(defaultReportRead({ kind: "stock", current: true })).current).toBe(true);
  });

  it.each([
    [0, 50, 120, "50 de 120 · página 1"],
    [100, 20, 120, "120 de 120 · página 3"],
    [0, 0, 0, "0 de 0 · página 1"],
  ])("page line at offset %i with %i rows of %i", (offset, shown, total, text) => {
    expect(pageText(offset, shown, total, 50)).toBe(text);
  });
});

describe("report figures", () => {
  it("labels the titles' money by the chosen direction, both balances without one", () => {
    const titles = answer({ money_label: "Saldo em aberto", summary: { ...summary, amount_cents: 2500, payable_cents: 2500 } });
    expect(figureText(reportFigures(titles, defaultReportRead({ kind: "titles", direction: "payable" })))).toEqual([
      "Registros nos filtros: 3",
      "Saldo atual a pagar: R$ 25,00",
    ]);
    expect(figureText(reportFigures(titles, defaultReportRead({ kind: "titles" })))).toEqual([
      "Registros nos filtros: 3",
      "Saldo atual a receber: R$ 0,00",
      "Saldo atual a pagar: R$ 25,00",
    ]);
  });

  it("subtracts cash exactly beyond 2^53 cents and notes amounts it could not sum", () => {
    const cash = answer({
      money_label: "Líquido",
      summary: { ...summary, amount_cents: "1", income_cents: "9007199254740993", expense_cents: "-2", unknown_amounts: 2 },
    });
    const figures = reportFigures(cash, defaultReportRead({ kind: "cash" }));
    expect(figures.find((figure) => figure.label === "Recebido menos pago")?.value).toBe("R$ 90.071.992.547.409,95");
    expect(figures.find((figure) => figure.label === "Líquido")?.note).toBe("2 registros sem valor conhecido não compõem a soma.");
  });

  it("shows the cohort without a base and quantities per unit", () => {
    const conversions = answer({
      conversion: { emitted: 0, approved: 0, converted: 0, approval_basis_points: null, order_basis_points: null, untracked_emissions: 0 },
      unit_totals: [{ unit: "liter", quantity_milli: "1234500" }],
    });
    const figures = reportFigures(conversions, defaultReportRead({ kind: "conversions" }));
    expect(figureText(figures).slice(1)).toEqual([
      "Emitidos na coorte: 0",
      "Com aprovação registrada: Sem base",
      "Com OS da revisão aprovada: Sem base",
      "Litro · quantidade nos filtros: 1.234,500",
    ]);
    expect(figures[2]!.note).toBe("0 de 0 emitidos.");
  });
});

it("says where an export went, or that it was cancelled", () => {
  expect(exportMessage(null)).toBe("Exportação cancelada. Nenhum arquivo novo confirmado.");
  expect(exportMessage({ path: "/tmp/r.csv", rows: 7, generated_at: "2026-03-10T15:00:00.000Z" })).toBe(
    "7 registros exportados em /tmp/r.csv. Consulta em 10/03/2026, 12:00:00.",
  );
});
