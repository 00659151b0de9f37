import { describe, expect, it } from "vitest";
import {
  cohortFigures,
  periodFigures,
  portfolioFigures,
  positionFigures,
  reportPresetOf,
  settlementDays,
  withStart,
} from "./dashboardModel";
import { testDashboard as answer } from "./testDashboard";


const period = { from: answer.from, until: answer.until };
const opens = (figures: ReturnType<typeof portfolioFigures>, label: string) =>
  reportPresetOf(period, figures.find((figure) => figure.label === label)!.preset);

describe("dashboard period", () => {
  it("moves the end to a later start and leaves an end before the start to the core", () => {
    expect(withStart(period, "2026-03-20")).toEqual({ from: "2026-03-20", until: "2026-03-20" });
    expect(withStart(period, "2026-02-20")).toEqual({ from: "2026-02-20", until: "2026-03-10" });
  });
});

describe("dashboard figures", () => {
  it.each([
    ["OS abertas", { kind: "orders", current: true, status: "active" }],
    ["OS com prazo em atraso", { kind: "orders", current: true, status: "overdue" }],
    ["Produtos abaixo do mínimo", { kind: "stock", current: true, status: "low_stock" }],
    ["Recebíveis vencidos", { kind: "titles", current: true, status: "overdue", direction: "receivable" }],
    // Today's agenda, whatever the dashboard's period.
    ["Atendimentos ativos hoje", { kind: "agenda", current: false, status: "active", from: "2026-03-12", until: "2026-03-12" }],
  ])("%s opens its report", (label, preset) => {
    expect(opens(portfolioFigures(answer), label)).toEqual({ ...period, ...preset });
  });

  it("opens the period's and the positions' reports over the period", () => {
    expect(opens(periodFigures(answer), "Pago líquido")).toEqual({ ...period, kind: "cash", current: false, direction: "payable" });
    expect(opens(positionFigures(answer), "Saldo a pagar")).toEqual({
      ...period,
      kind: "titles",
      current: true,
      status: "open_balance",
      direction: "payable",
    });
  });

  it("leaves out the late orders when the answer lacks them, and writes money exactly", () => {
    const { late_orders: _late, ...portfolio } = answer.portfolio;
    const labels = portfolioFigures({ ...answer, portfolio }).map((figure) => figure.label);
    expect(labels).toHaveLength(9);
    expect(labels).not.toContain("OS com prazo em atraso");
    expect(positionFigures(answer).map((figure) => figure.value)).toEqual(["R$ 90.071.992.547.409,93", "R$ 10,00", "-R$ 25,00"]);
    expect(portfolioFigures(answer).find((figure) => figure.label === "Recebíveis vencidos")?.note).toBe("R$ 10,00");
  });

  it("shows an empty cohort as 0 and 'Sem base', its notes from 0 de 0", () => {
    const figures = cohortFigures(answer);
    expect(figures.map((figure) => figure.value)).toEqual(["0", "Sem base", "Sem base"]);
    expect(figures[1]!.note).toBe("0 de 0 emitidos; até esta consulta.");
    expect(figures[2]!.note).toBe("0 de 0 emitidos; inclui OS depois cancelada.");
    expect(cohortFigures({ ...answer, conversion: null })).toEqual([]);
  });
});

describe("settlement bars", () => {
  it("puts negatives left of the centre and gives the largest absolute value half the track", () => {
    const days = settlementDays([
      { entry_date: "2026-03-02", income_cents: "9007199254740993", expense_cents: "0" },
      { entry_date: "2026-03-03", income_cents: "-9007199254740993", expense_cents: "3002399751580331" },
    ]);
    expect(days.map((day) => [day.income, day.expense])).toEqual([
      [
        { side: "right", width: 50 },
        { side: "right", width: 0 },
      ],
      [
        { side: "left", width: 50 },
        { side: "right", width: 16.665 },
      ],
    ]);
  });

  it("draws no bar when every value is zero", () => {
    expect(settlementDays([{ entry_date: "2026-03-02", income_cents: "0", expense_cents: "0" }])[0]!.income.width).toBe(0);
  });
});
