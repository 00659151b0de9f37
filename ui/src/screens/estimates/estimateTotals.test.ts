// The page totals against the table of cases the core's totals run too: every case answers the
// same figures, or a refusal in the page's wording.
import { describe, expect, it } from "vitest";
import shared from "../../../../tests/fixtures/estimate_totals.json";
import { estimateTotals, type EstimateTotals, type TotalsItem } from "./estimateTotals";

interface SharedCase {
  name: string;
  discount_kind: string;
  discount_value: string;
  items: Array<{ category: string; quantity_milli: string; price_cents: string; cost_cents: string | null }>;
  totals?: Record<string, unknown>;
  refusal?: { core: string; page: string };
}

const cases = shared.cases as SharedCase[];

/** The totals in the fixture's spelling: integers as decimal text. */
function asFixture(totals: EstimateTotals): Record<string, unknown> {
  const text = (value: bigint) => value.toString();
  return {
    lines: totals.lines.map(text),
    labor: text(totals.labor),
    parts: text(totals.parts),
    materials: text(totals.materials),
    other: text(totals.other),
    subtotal: text(totals.subtotal),
    discount: text(totals.discount),
    total: text(totals.total),
    known_cost: text(totals.known_cost),
    partial_cost: totals.partial_cost,
    gross_profit: text(totals.gross_profit),
    margin_bps: totals.margin_bps,
  };
}

function items(entry: SharedCase): TotalsItem[] {
  return entry.items.map((item) => ({
    category: item.category,
    quantity_milli: BigInt(item.quantity_milli),
    price_cents: BigInt(item.price_cents),
    cost_cents: item.cost_cents === null ? null : BigInt(item.cost_cents),
  }));
}

describe("estimateTotals", () => {
  it("holds enough shared cases to mean something", () => {
    expect(cases.length).toBeGreaterThanOrEqual(30);
  });

  it.each(cases.map((entry) => [entry.name, entry] as const))("%s", (_name, entry) => {
    const compute = () => estimateTotals(items(entry), entry.discount_kind, BigInt(entry.discount_value));
    if (entry.refusal) expect(compute).toThrow(entry.refusal.page);
    else expect(asFixture(compute())).toEqual(entry.totals);
  });

  it("refuses more than 200 items before looking at any of them", () => {
    const broken: TotalsItem = { category: "nope", quantity_milli: 0n, price_cents: -1n, cost_cents: null };
    expect(() => estimateTotals(Array(201).fill(broken), "fixed", 0n)).toThrow("Desconto ou quantidade de itens inválidos.");
    const cent: TotalsItem = { category: "labor", quantity_milli: 1000n, price_cents: 1n, cost_cents: 1n };
    expect(estimateTotals(Array(200).fill(cent), "fixed", 0n).labor).toBe(200n);
  });
});
