// The estimate form of the editor: money and quantity fields as the texts the user types, the
// conversion from a revision's data and back into the input of `save_estimate` (checked with the
// page's own schema and messages, so an obvious mistake costs no call; the core checks again).
import { z } from "zod";
import { addDays, todayCivil } from "../../lib/dates";
import { readField } from "../../kit/refusal";
import { formatDecimal, moneyLimit, parseDecimal, type Scaled } from "../../lib/decimal";
import { maxItems } from "./estimateTotals";

export type DiscountKind = "fixed" | "percent";

/** An item of a revision's data as the core answers it. */
export interface EstimateItemData {
  id?: string | null;
  source_damage_id?: string | null;
  category: string;
  category_label: string;
  description: string;
  unit: string;
  quantity_milli: Scaled;
  price_cents: Scaled;
  cost_cents: Scaled | null;
  notes: string;
}

/** A revision's data (the `data` of a detail, or a new estimate's). */
export interface EstimateData {
  id: string | null;
  expected_version: number | null;
  customer_id: string;
  vehicle_id: string;
  employee_id: string | null;
  inspection_id: string | null;
  issue_date: string;
  valid_until: string;
  notes: string;
  conditions: string;
  discount_kind: string;
  discount_value: Scaled;
  items: EstimateItemData[];
}

export interface ItemForm {
  id?: string;
  source_damage_id: string | null;
  category: string;
  category_label: string;
  description: string;
  unit: string;
  notes: string;
  /** Three decimals. */
  quantity_text: string;
  /** Two decimals. */
  price_text: string;
  /** Two decimals; empty for an unknown cost. */
  cost_text: string;
}

export interface EstimateForm {
  id: string | null;
  expected_version: number | null;
  customer_id: string;
  vehicle_id: string;
  employee_id: string | null;
  inspection_id: string | null;
  issue_date: string;
  valid_until: string;
  notes: string;
  conditions: string;
  discount_kind: string;
  /** Two decimals: cents for a fixed discount, basis points for a percent one. */
  discount_text: string;
  items: ItemForm[];
}

export interface EstimateItemInput {
  id?: string;
  source_damage_id?: string | null;
  category: string;
  category_label: string;
  description: string;
  unit: string;
  quantity_milli: bigint;
  price_cents: bigint;
  cost_cents: bigint | null;
  notes: string;
}

/** The input of `save_estimate`; BigInt values travel as JSON numbers. */
export interface EstimateInput extends Omit<EstimateData, "discount_value" | "items" | "discount_kind"> {
  discount_kind: DiscountKind;
  discount_value: bigint;
  items: EstimateItemInput[];
}

export const itemCategories = [
  "labor",
  "mechanical",
  "engine",
  "brakes",
  "electrical",
  "ac",
  "tires",
  "maintenance",
  "custom",
  "bodywork",
  "paint",
  "parts",
  "materials",
  "outsourced",
  "other",
] as const;

export const itemUnits = ["unit", "hour", "liter", "kg", "m2", "service", "other"] as const;

/** A new estimate: today's issue, valid for 15 calendar days, nothing chosen. */
export function newEstimateForm(): EstimateData {
  const today = todayCivil();
  return {
    id: null,
    expected_version: null,
    customer_id: "",
    vehicle_id: "",
    employee_id: null,
    inspection_id: null,
    issue_date: today,
    valid_until: addDays(today, 15),
    notes: "",
    conditions: "",
    discount_kind: "fixed",
    discount_value: 0n,
    items: [],
  };
}

/** A new item line: a suggestion's category, label and description, or labour. */
export function newItemForm(from: Partial<Pick<ItemForm, "category" | "category_label" | "description" | "source_damage_id">> = {}): ItemForm {
  return {
    source_damage_id: from.source_damage_id ?? null,
    category: from.category ?? "labor",
    category_label: from.category_label ?? "",
    description: from.description ?? "",
    unit: "service",
    notes: "",
    quantity_text: "1,000",
    price_text: "",
    cost_text: "",
  };
}

export function toEstimateForm(data: EstimateData): EstimateForm {
  const { discount_value, items, ...rest } = data;
  return {
    ...rest,
    discount_text: formatDecimal(discount_value, 2),
    items: items.map(({ id, quantity_milli, price_cents, cost_cents, ...item }) => ({
      ...(id ? { id } : {}),
      ...item,
      source_damage_id: item.source_damage_id ?? null,
      quantity_text: formatDecimal(quantity_milli, 3),
      price_text: formatDecimal(price_cents, 2),
      cost_text: cost_cents === null ? "" : formatDecimal(cost_cents, 2),
    })),
  };
}

const uuidPattern =
  /^(?:[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|0{8}-0{4}-0{4}-0{4}-0{12}|f{8}-f{4}-f{4}-f{4}-f{12})$/i;
const uuid = z.string().regex(uuidPattern);
const civilText = z.string().regex(/^\d{4}-\d{2}-\d{2}$/);
const money = z.bigint().min(0n).max(moneyLimit);

const itemSchema = z
  .strictObject({
    id: uuid.optional(),
    source_damage_id: uuid.nullable().optional(),
    category: z.enum(itemCategories),
    category_label: z.string().trim().max(80),
    description: z.string().trim().min(1, "Descreva os itens.").max(500),
    unit: z.enum(itemUnits),
    quantity_milli: z.bigint().min(1n).max(1_000_000_000n),
    price_cents: money,
    cost_cents: money.nullable(),
    notes: z.string().max(1000),
  })
  .superRefine((item, context) => {
    if (item.category === "custom" && item.category_label.trim() === "") {
      context.addIssue({ code: "custom", path: ["category_label"], message: "Informe a categoria personalizada." });
    }
    if (item.unit === "other" && item.notes.trim() === "") {
      context.addIssue({ code: "custom", path: ["notes"], message: "Justifique a unidade na observação do item." });
    }
  });

const estimateSchema = z
  .strictObject({
    id: uuid.nullable(),
    expected_version: z.number().int().positive().nullable(),
    customer_id: z.string().regex(uuidPattern, "Selecione o cliente."),
    vehicle_id: z.string().regex(uuidPattern, "Selecione o veículo."),
    employee_id: uuid.nullable(),
    inspection_id: uuid.nullable(),
    issue_date: civilText,
    valid_until: civilText,
    notes: z.string().max(4000),
    conditions: z.string().max(6000),
    discount_kind: z.enum(["fixed", "percent"]),
    discount_value: money,
    items: z.array(itemSchema).max(maxItems),
  })
  .superRefine((input, context) => {
    if (input.valid_until < input.issue_date) {
      context.addIssue({ code: "custom", path: [], message: "Validade não pode anteceder a emissão." });
    }
  });

const fieldLabels: Readonly<Record<string, string>> = {
  customer_id: "Cliente",
  vehicle_id: "Veículo",
  employee_id: "Responsável",
  description: "Descrição",
  category_label: "Categoria personalizada",
  quantity_milli: "Quantidade",
  notes: "Observação",
  conditions: "Condições",
  valid_until: "Validade",
  issue_date: "Emissão",
};

function issueText(issue: z.core.$ZodIssue): string {
  const [first, index] = issue.path;
  const prefix = first === "items" && typeof index === "number" ? `Item ${index + 1} · ` : "";
  const last = issue.path[issue.path.length - 1];
  const label = typeof last === "string" && Object.hasOwn(fieldLabels, last) ? fieldLabels[last] : "Campo";
  const text =
    issue.code === "custom"
      ? issue.message
      : issue.code === "too_big"
        ? "acima do limite permitido"
        : issue.code === "too_small"
          ? "preencha com valor válido"
          : "verifique o preenchimento";
  return `${prefix}${label}: ${text}`;
}

/** The name of an item's typed field in the form's refusals. */
export const itemField = (index: number, field: "quantity_text" | "price_text" | "cost_text") => `items.${index}.${field}`;

/**
 * The form as the input of `save_estimate`; throws one sentence: a typed number's refusal naming
 * its field, or the first four issues.
 */
export function toEstimateInput(form: EstimateForm): EstimateInput {
  const { discount_text, items, ...rest } = form;
  const discountValue = readField("discount_text", () => parseDecimal(discount_text, 2));
  const converted = items.map(({ quantity_text, price_text, cost_text, ...item }, index) => ({
    ...item,
    quantity_milli: readField(itemField(index, "quantity_text"), () => parseDecimal(quantity_text, 3)),
    price_cents: readField(itemField(index, "price_text"), () => parseDecimal(price_text, 2)),
    cost_cents: cost_text.trim() === "" ? null : readField(itemField(index, "cost_text"), () => parseDecimal(cost_text, 2)),
  }));
  const result = estimateSchema.safeParse({ ...rest, discount_value: discountValue, items: converted });
  if (!result.success) throw new Error(result.error.issues.slice(0, 4).map(issueText).join(". "));
  return result.data;
}
