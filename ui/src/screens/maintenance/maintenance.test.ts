import { describe, expect, it } from "vitest";
import { canPrepare, tableCountsLine } from "./maintenance";

describe("tableCountsLine", () => {
  it("lists only the held tables of the nine, in their fixed order, whatever the map's order", () => {
    const tables = {
      service_orders: { rows: 4 },
      app_settings: { rows: 1 },
      customers: { rows: 12 },
      appointments: { rows: 0 },
      estimate_revisions: { rows: 3 },
    };
    expect(tableCountsLine(tables)).toBe("Clientes: 12 · Revisões: 3 · Ordens de serviço: 4 · Compromissos: 0");
  });

  it("writes all nine with their labels", () => {
    const names = ["customers", "vehicles", "employees", "inspections", "estimates", "estimate_revisions", "service_orders", "finance_titles", "appointments"];
    const tables = Object.fromEntries(names.map((name, index) => [name, { rows: index + 1 }]));
    expect(tableCountsLine(tables)).toBe(
      "Clientes: 1 · Veículos: 2 · Funcionários: 3 · Vistorias: 4 · Orçamentos: 5 · Revisões: 6 · Ordens de serviço: 7 · Títulos: 8 · Compromissos: 9",
    );
  });

  it("is empty for a map without any of the nine", () => {
    expect(tableCountsLine({})).toBe("");
    expect(tableCountsLine({ stock_items: { rows: 9 } })).toBe("");
  });
});

describe("canPrepare", () => {
  // confirmation × other installation × ticked box → enabled
  const cases: [string, boolean, boolean, boolean][] = [
    ["RESTAURAR", false, false, true],
    ["RESTAURAR", false, true, true],
    ["RESTAURAR", true, false, false],
    ["RESTAURAR", true, true, true],
    ["restaurar", false, false, false],
    ["RESTAURAR ", false, false, false],
    [" RESTAURAR", true, true, false],
    ["", false, false, false],
  ];
  it.each(cases)("%j, other installation %s, ticked %s → %s", (confirmation, other, ticked, enabled) => {
    expect(canPrepare(confirmation, other, ticked, false)).toBe(enabled);
  });

  it("is never enabled while an action runs", () => {
    expect(canPrepare("RESTAURAR", false, false, true)).toBe(false);
  });
});
