// The page's estimate totals, shown while the user types: the same rounding and grouping as the
// core's computation, in exact BigInt arithmetic, so a saved revision shows the same figures.
// The core words its refusals differently; these are the page's own.
import { moneyLimit } from "../../lib/decimal";

export interface TotalsItem {
  category: string;
  quantity_milli: bigint;
  price_cents: bigint;
  /** Null: the cost is not known. */
  cost_cents: bigint | null;
}

export interface EstimateTotals {
  /** One amount per item, in item order. */
  lines: bigint[];
  labor: bigint;
  parts: bigint;
  materials: bigint;
  other: bigint;
  subtotal: bigint;
  discount: bigint;
  total: bigint;
  known_cost: bigint;
  /** Some item has no cost: known cost, result and margin leave it out. */
  partial_cost: boolean;
  gross_profit: bigint;
  /** Basis points as decimal text (may be negative), or null when the total is zero. */
  margin_bps: string | null;
}

export const maxItems = 200;
const maxSafe = 2n ** 53n - 1n;
const maxQuantity = 1_000_000_000n;
const fullPercent = 10_000n;

const invalidDiscountOrCount = "Desconto ou quantidade de itens inválidos.";
const invalidQuantity = "Quantidade inválida.";
const invalidPrice = "Valor unitário inválido.";
const limitExceeded = "Limite financeiro excedido.";
const invalidCategory = "Categoria inválida.";
const percentTooLarge = "Percentual máximo de 100%.";
const discountAboveSubtotal = "O desconto não pode superar o subtotal.";

type Group = "labor" | "parts" | "materials" | "other";

const groupOf: Readonly<Record<string, Group>> = {
  labor: "labor",
  bodywork: "labor",
  paint: "labor",
  mechanical: "labor",
  engine: "labor",
  brakes: "labor",
  electrical: "labor",
  ac: "labor",
  tires: "labor",
  maintenance: "labor",
  parts: "parts",
  materials: "materials",
  outsourced: "other",
  other: "other",
  custom: "other",
};

/** a ÷ k rounded half up, for a ≥ 0. */
const halfUp = (a: bigint, k: bigint) => (a + k / 2n) / k;

const isMoney = (value: bigint) => value >= 0n && value <= moneyLimit;

function withinLimit(value: bigint): bigint {
  if (value > moneyLimit) throw new Error(limitExceeded);
  return value;
}

/** The totals of `items` under a discount of `kind` ("fixed" cents or "percent" basis points); throws one sentence. */
export function estimateTotals(items: readonly TotalsItem[], kind: string, value: bigint): EstimateTotals {
  if ((kind !== "fixed" && kind !== "percent") || value < 0n || value > maxSafe || items.length > maxItems) {
    throw new Error(invalidDiscountOrCount);
  }
  const groups: Record<Group, bigint> = { labor: 0n, parts: 0n, materials: 0n, other: 0n };
  const lines: bigint[] = [];
  let subtotal = 0n;
  let knownCost = 0n;
  let partialCost = false;
  for (const item of items) {
    if (item.quantity_milli < 1n || item.quantity_milli > maxQuantity) throw new Error(invalidQuantity);
    if (!isMoney(item.price_cents) || (item.cost_cents !== null && !isMoney(item.cost_cents))) {
      throw new Error(invalidPrice);
    }
    const line = withinLimit(halfUp(item.quantity_milli * item.price_cents, 1000n));
    subtotal = withinLimit(subtotal + line);
    const group = Object.hasOwn(groupOf, item.category) ? groupOf[item.category] : undefined;
    if (!group) throw new Error(invalidCategory);
    groups[group] += line;
    lines.push(line);
    if (item.cost_cents === null) partialCost = true;
    else knownCost = withinLimit(knownCost + halfUp(item.quantity_milli * item.cost_cents, 1000n));
  }
  if (kind === "percent" && value > fullPercent) throw new Error(percentTooLarge);
  const discount = kind === "percent" ? halfUp(subtotal * value, fullPercent) : value;
  if (discount > subtotal) throw new Error(discountAboveSubtotal);
  const total = subtotal - discount;
  const grossProfit = total - knownCost;
  let margin: string | null = null;
  if (total > 0n) {
    const magnitude = halfUp((grossProfit < 0n ? -grossProfit : grossProfit) * fullPercent, total);
    margin = (grossProfit < 0n ? -magnitude : magnitude).toString();
  }
  return {
    lines,
    ...groups,
    subtotal,
    discount,
    total,
    known_cost: knownCost,
    partial_cost: partialCost,
    gross_profit: grossProfit,
    margin_bps: margin,
  };
}
