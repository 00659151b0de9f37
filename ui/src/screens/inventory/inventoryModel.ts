// The inventory screen's rules without the page: label tables, the working set's rows, amounts
// read from typed text, the dialogs' schemas and envelopes, the tabs' local filters and pages,
// and the history's lines. Money and quantities stay BigInt from the wire to the text.
import { z } from "zod";
import { readField } from "../../kit/refusal";
import { isCivilDate } from "../../lib/dates";
import { formatDecimal, moneyLimit, parseDecimal, toBigInt, type Scaled } from "../../lib/decimal";
import type { ChangeEnvelope } from "../../lib/envelope";
import { newRequestId } from "../../lib/requests";
import { normalizeSearch } from "../../lib/text";
import { checkCustomer } from "../registers/recordRules";

export const pageSize = 50;

export const unitLabels = { unit: "Unidade", liter: "Litro", kg: "Quilograma", meter: "Metro", m2: "Metro quadrado" };
export const productTypeLabels = { unclassified: "Não classificado", part: "Peça", material: "Material / insumo" };
export const purchaseStatusLabels = {
  draft: "Rascunho",
  ordered: "Confirmado",
  partial: "Recebido parcialmente",
  received: "Recebido",
  cancelled: "Saldo cancelado",
};
export const movementKindLabels = {
  in: "Entrada manual",
  out: "Saída",
  return: "Devolução de OS",
  adjustment: "Ajuste",
  purchase: "Recebimento de compra",
  reversal: "Estorno",
};
export const eventActionLabels = {
  reservation_create: "Estoque reservado para OS",
  reservation_consume: "Reserva consumida na OS",
  reservation_release: "Reserva liberada",
  product_save: "Produto salvo",
  supplier_save: "Fornecedor salvo",
  product_archive: "Arquivamento/restauração de produto",
  supplier_archive: "Arquivamento/restauração de fornecedor",
  movement_create: "Estoque movimentado",
  movement_reverse: "Movimentação estornada",
  purchase_save: "Pedido salvo",
  purchase_status: "Situação do pedido alterada",
  purchase_receive: "Compra recebida",
};

/** A stored value's label, or the value itself when the table has none. */
export function label(table: Readonly<Record<string, string>>, value: string): string {
  return Object.hasOwn(table, value) ? table[value]! : value;
}

export type Tab = "products" | "purchases" | "suppliers" | "movements" | "reservations";
export const tabs: { id: Tab; label: string }[] = [
  { id: "products", label: "Produtos" },
  { id: "purchases", label: "Compras" },
  { id: "suppliers", label: "Fornecedores" },
  { id: "movements", label: "Movimentações" },
  { id: "reservations", label: "Reservas por OS" },
];

export interface Product {
  id: string;
  sku: string;
  name: string;
  unit: string;
  minimum_milli: Scaled;
  product_type: string;
  category: string;
  manufacturer_reference: string;
  location: string;
  acquisition_cost_cents: Scaled | null;
  suggested_price_cents: Scaled | null;
  version: number;
  archived_at: string | null;
  balance_milli: Scaled;
  reserved_milli: Scaled;
  available_milli: Scaled;
}

export interface Supplier {
  id: string;
  name: string;
  document: string;
  phone: string;
  email: string;
  address: string;
  notes: string;
  version: number;
  archived_at: string | null;
}

export interface PurchaseLine {
  id: string;
  purchase_id: string;
  product_id: string;
  description: string;
  unit: string;
  quantity_milli: Scaled;
  unit_cost_cents: Scaled;
  received_milli: Scaled;
  total_cents: Scaled;
}

export interface Purchase {
  id: string;
  number: number;
  supplier_id: string;
  supplier_name: string;
  status: string;
  due_date: string;
  notes: string;
  version: number;
  items: PurchaseLine[];
  total_cents: Scaled;
}

export interface Movement {
  id: string;
  product_id: string;
  quantity_milli: Scaled;
  kind: string;
  notes: string;
  created_at: string;
  sku: string;
  product_name: string;
  unit: string;
  order_id: string | null;
  order_number: number | null;
  purchase_id: string | null;
  employee_name: string;
  reversed: number | boolean;
}

export interface Reservation {
  id: string;
  product_id: string;
  order_id: string;
  material_id: string | null;
  remaining_milli: Scaled;
  original_milli: Scaled;
  version: number;
  sku: string;
  product_name: string;
  unit: string;
  product_version: number;
  order_number: number;
  order_status: string;
  material_description: string | null;
  notes: string;
  employee_name: string;
}

export interface Workspace {
  products: Product[];
  suppliers: Supplier[];
  purchases: Purchase[];
  movements: Movement[];
  movements_total: number;
  reservations: Reservation[];
  reservations_total: number;
}

export interface InventoryEvent {
  sequence: number;
  id: string;
  entity_id: string;
  action: string;
  detail: string;
  employee_name: string;
  created_at: string;
}

export interface HistoryAnswer {
  events: InventoryEvent[];
  total: number;
}

export interface Employee {
  id: string;
  name: string;
  archived_at: string | null;
}

export interface OrderSummary {
  id: string;
  number: number;
  status: string;
  vehicle: string;
}

export interface OrderMaterial {
  id: string;
  description: string;
  unit: string;
}

// ---- Display -------------------------------------------------------------------------------

/** Thousandths with three decimals and no grouping ("1500" → "1,500"). */
export const quantityText = (milli: Scaled) => formatDecimal(milli, 3);
export const padNumber = (number: number | string) => String(number).padStart(6, "0");
export const orderLabel = (order: OrderSummary) => `OS ${padNumber(order.number)} · ${order.vehicle}`;
export const operationalStatuses = ["open", "in_progress", "waiting_parts"];
export const closedStatuses = ["completed", "delivered", "cancelled"];

/**
 * The order a reservation holds: the one proposed or chosen while it is among the orders read and
 * still operational, else none. A closed order (or one not read yet) is neither shown nor sent;
 * the user chooses an open one.
 */
export function reservableOrder(orderId: string, orders: readonly OrderSummary[]): string {
  return orders.some((order) => order.id === orderId && operationalStatuses.includes(order.status)) ? orderId : "";
}

/**
 * The reservation filter's text for an order not among the orders read (their list not answered
 * yet, or failed): its number from one of its reservations listed, else a plain word.
 */
export function unlistedOrderText(orderId: string, reservations: readonly Reservation[]): string {
  const row = reservations.find((reservation) => reservation.order_id === orderId);
  return row ? `OS ${padNumber(row.order_number)}` : "OS selecionada";
}

/** Below its minimum: not archived and a balance under the minimum (equal is not below). */
export function isLowStock(product: Pick<Product, "archived_at" | "balance_milli" | "minimum_milli">): boolean {
  return product.archived_at === null && toBigInt(product.balance_milli) < toBigInt(product.minimum_milli);
}

export function figures(workspace: Workspace | null): { lowStock: string; awaiting: string } {
  if (!workspace) return { lowStock: "—", awaiting: "—" };
  return {
    lowStock: String(workspace.products.filter(isLowStock).length),
    awaiting: String(workspace.purchases.filter((purchase) => ["ordered", "partial"].includes(purchase.status)).length),
  };
}

// ---- Search, filters and pages ---------------------------------------------------------------

function matches(fields: string[], query: string): boolean {
  const wanted = normalizeSearch(query.trim());
  return wanted === "" || normalizeSearch(fields.join(" ")).includes(wanted);
}

export interface Filters {
  query: string;
  showArchived: boolean;
  belowMinimum: boolean;
  purchaseStatus: string;
}

/** The rows a tab keeps, in the working set's order. */
export function keptRows(workspace: Workspace, tab: Tab, filters: Filters): unknown[] {
  switch (tab) {
    case "products":
      return workspace.products.filter(
        (row) =>
          (filters.showArchived || row.archived_at === null) &&
          (!filters.belowMinimum || isLowStock(row)) &&
          matches([row.sku, row.name, row.category, row.manufacturer_reference, row.location], filters.query),
      );
    case "suppliers":
      return workspace.suppliers.filter(
        (row) => (filters.showArchived || row.archived_at === null) && matches([row.name, row.document, row.email], filters.query),
      );
    case "purchases":
      return workspace.purchases.filter(
        (row) =>
          (filters.purchaseStatus === "" || row.status === filters.purchaseStatus) &&
          matches([padNumber(row.number), row.supplier_name, row.notes], filters.query),
      );
    case "movements":
      return workspace.movements;
    case "reservations":
      return workspace.reservations;
  }
}

export const pagedByCore = (tab: Tab) => tab === "movements" || tab === "reservations";

/** The tab's total: rows kept here, or the core's count of its filtered list. */
export function tabTotal(workspace: Workspace, tab: Tab, kept: unknown[]): number {
  if (tab === "movements") return workspace.movements_total;
  if (tab === "reservations") return workspace.reservations_total;
  return kept.length;
}

/** The rows of one page of a list the screen pages itself. */
export function pageRows<T>(rows: T[], page: number): T[] {
  return rows.slice(page * pageSize, page * pageSize + pageSize);
}

/** A page beyond the end moves to the last one. */
export function clampPage(page: number, total: number): number {
  if (page > 0 && page * pageSize >= total) return Math.max(0, Math.ceil(total / pageSize) - 1);
  return page;
}

export const hasNextPage = (page: number, total: number) => (page + 1) * pageSize < total;

export interface LoadRequest {
  query: string;
  offset: number;
  limit: number;
  reservation_order_id: string | null;
}

export function loadRequest(query: string, tab: Tab, page: number, orderFilter: string): LoadRequest {
  return {
    query,
    offset: pagedByCore(tab) ? page * pageSize : 0,
    limit: pageSize,
    reservation_order_id: orderFilter === "" ? null : orderFilter,
  };
}

/** The read of the inventory screen just opened, which other screens share through the page's kept answers. */
export const defaultInventoryRead: LoadRequest = loadRequest("", "products", 0, "");

// ---- Amounts ---------------------------------------------------------------------------------

export const readQuantity = (text: string) => parseDecimal(text, 3);
export const readMoney = (text: string) => parseDecimal(text, 2);

/** A signed quantity in thousandths: "-2" → −2000, "+2" → 2000. */
export function parseSignedQuantity(text: string): bigint {
  const trimmed = text.trim();
  if (trimmed.startsWith("-")) return -readQuantity(trimmed.slice(1));
  return readQuantity(trimmed.startsWith("+") ? trimmed.slice(1) : trimmed);
}

/** Σ (quantity × unit cost + 500) / 1000 over the lines, exact at any size. */
export function purchaseTotalCents(lines: { quantity_milli: bigint; unit_cost_cents: bigint }[]): bigint {
  return lines.reduce((total, line) => total + (line.quantity_milli * line.unit_cost_cents + 500n) / 1000n, 0n);
}

// ---- Schemas ---------------------------------------------------------------------------------

const characters = (text: string) => [...text].length;
const guid = z.guid({ error: "Identificador inválido." });
const tooLong = (limit: number) => `Use até ${limit} caracteres.`;
const boundedText = (limit: number, message = tooLong(limit)) =>
  z.string().refine((text) => characters(text) <= limit, { error: message });
const trimmedText = (minimum: number, limit: number, message: string) =>
  z
    .string()
    .trim()
    .refine((text) => characters(text) >= minimum && characters(text) <= limit, { error: message });
const wholeBetween = (minimum: bigint, maximum: bigint, message: string) =>
  z.bigint({ error: message }).refine((value) => value >= minimum && value <= maximum, { error: message });

const quantityRule = wholeBetween(1n, 1_000_000_000n, "Informe quantidade entre 0,001 e 1000000,000.");
const reasonRule = trimmedText(3, 2000, "Informe o motivo do registro com 3 a 2000 caracteres.");
const referenceValue = wholeBetween(0n, 9_000_000_000n, "Valor de referência acima do limite.").nullable();

export const productSchema = z.strictObject({
  sku: trimmedText(1, 80, "Informe o código do produto com até 80 caracteres."),
  name: trimmedText(1, 200, "Informe o nome do produto com até 200 caracteres."),
  unit: z.enum(["unit", "liter", "kg", "meter", "m2"], { error: "Selecione uma unidade." }),
  minimum_milli: wholeBetween(0n, 1_000_000_000n, "Estoque mínimo acima do limite."),
  product_type: z.enum(["unclassified", "part", "material"], { error: "Selecione o tipo de produto." }).default("unclassified"),
  category: z.string().trim().pipe(boundedText(80)).default(""),
  manufacturer_reference: z.string().trim().pipe(boundedText(120)).default(""),
  location: z.string().trim().pipe(boundedText(120)).default(""),
  acquisition_cost_cents: referenceValue.default(null),
  suggested_price_cents: referenceValue.default(null),
});

export const purchaseSchema = z.strictObject({
  supplier_id: z.guid({ error: "Selecione o fornecedor." }),
  due_date: z.string().refine((text) => text === "" || isCivilDate(text), { error: "Prazo inválido" }),
  notes: boundedText(2000),
  items: z
    .array(
      z.strictObject({
        product_id: z.guid({ error: "Selecione o produto de cada item." }),
        quantity_milli: quantityRule,
        unit_cost_cents: wholeBetween(0n, 9_000_000_000n, "Custo unitário acima do limite."),
      }),
    )
    .min(1, { error: "Inclua de 1 a 100 itens no pedido." })
    .max(100, { error: "Inclua de 1 a 100 itens no pedido." }),
});

export const reserveSchema = z.strictObject({
  order_id: z.guid({ error: "Selecione a OS da reserva." }),
  material_id: guid.nullable(),
  quantity_milli: quantityRule,
  notes: reasonRule,
});

export const operationSchema = z.strictObject({
  quantity_milli: quantityRule,
  notes: reasonRule,
  product_expected_version: z.number({ error: "Versão do produto inválida." }).int().min(1, { error: "Versão do produto inválida." }),
});

/** A schema's verdict: the cleaned payload, or every broken rule's message joined by spaces. */
function applySchema<T>(schema: z.ZodType<T>, value: unknown): T {
  const result = schema.safeParse(value);
  if (result.success) return result.data;
  throw new Error(result.error.issues.map((issue) => issue.message).join(" "));
}

/** The supplier's payload: the shared rules of a person or company register, without `id`. */
export function supplierPayload(fields: Pick<Fields, "name" | "document" | "phone" | "email" | "address" | "notes">) {
  const checked = checkCustomer({ id: null, ...fields });
  if (!checked.ok) throw new Error(Object.values(checked.errors).join(" "));
  const { id: _none, ...record } = checked.record;
  return record;
}

export interface LineDraft {
  product_id: string;
  quantity: string;
  cost: string;
}

export const purchaseLineLimit = 100;

/** The name of a purchase line's typed field in the dialog's refusals. */
export const lineField = (index: number, field: "quantity" | "cost") => `lines.${index}.${field}`;
/** The name of a receipt line's typed quantity in the dialog's refusals. */
export const receiptField = (lineId: string) => `receipt.${lineId}`;

export function buildPurchasePayload(supplierId: string, dueDate: string, notes: string, lines: LineDraft[]) {
  const items = lines.map((line, index) => ({
    product_id: line.product_id,
    quantity_milli: readField(lineField(index, "quantity"), () => readQuantity(line.quantity)),
    unit_cost_cents: readField(lineField(index, "cost"), () => readMoney(line.cost)),
  }));
  const payload = applySchema(purchaseSchema, { supplier_id: supplierId, due_date: dueDate, notes, items });
  if (purchaseTotalCents(payload.items) > moneyLimit) throw new Error("Valor da compra excede o limite.");
  return payload;
}

// ---- Dialogs and their envelopes ------------------------------------------------------------

export type DialogKind =
  | "product"
  | "supplier"
  | "purchase"
  | "movement"
  | "reverse"
  | "receipt"
  | "purchase_status"
  | "archive"
  | "reserve"
  | "consume"
  | "release";

export type Dialog =
  | { kind: "product"; record: Product | null }
  | { kind: "supplier"; record: Supplier | null }
  | { kind: "purchase"; record: Purchase | null }
  | { kind: "movement" | "reserve"; record: Product }
  | { kind: "reverse"; record: Movement }
  | { kind: "receipt"; record: Purchase }
  | { kind: "purchase_status"; record: Purchase; status: "ordered" | "cancelled" }
  | { kind: "archive"; record: Product; target: "product" }
  | { kind: "archive"; record: Supplier; target: "supplier" }
  | { kind: "consume" | "release"; record: Reservation };

export interface Fields {
  sku: string;
  name: string;
  unit: string;
  minimum: string;
  product_type: string;
  category: string;
  manufacturer_reference: string;
  location: string;
  acquisition_cost: string;
  suggested_price: string;
  document: string;
  phone: string;
  email: string;
  address: string;
  notes: string;
  supplier_id: string;
  due_date: string;
  order_id: string;
  material_id: string;
  kind: string;
  quantity: string;
}

export const defaultFields: Fields = {
  sku: "",
  name: "",
  unit: "unit",
  minimum: "0",
  product_type: "unclassified",
  category: "",
  manufacturer_reference: "",
  location: "",
  acquisition_cost: "",
  suggested_price: "",
  document: "",
  phone: "",
  email: "",
  address: "",
  notes: "",
  supplier_id: "",
  due_date: "",
  order_id: "",
  material_id: "",
  kind: "in",
  quantity: "1",
};

/** The form a dialog opens with: the defaults overlaid with its record's values. */
export function fieldsFor(dialog: Dialog, orderFilter: string): { fields: Fields; lines: LineDraft[] } {
  const fields = { ...defaultFields };
  let lines: LineDraft[] = [];
  switch (dialog.kind) {
    case "product":
      if (dialog.record) {
        const record = dialog.record;
        Object.assign(fields, {
          sku: record.sku,
          name: record.name,
          unit: record.unit,
          minimum: quantityText(record.minimum_milli),
          product_type: record.product_type,
          category: record.category,
          manufacturer_reference: record.manufacturer_reference,
          location: record.location,
          acquisition_cost: record.acquisition_cost_cents === null ? "" : formatDecimal(record.acquisition_cost_cents, 2),
          suggested_price: record.suggested_price_cents === null ? "" : formatDecimal(record.suggested_price_cents, 2),
        });
      }
      break;
    case "supplier":
      if (dialog.record) {
        const { name, document, phone, email, address, notes } = dialog.record;
        Object.assign(fields, { name, document, phone, email, address, notes });
      }
      break;
    case "purchase":
      if (dialog.record) {
        Object.assign(fields, {
          supplier_id: dialog.record.supplier_id,
          due_date: dialog.record.due_date,
          notes: dialog.record.notes,
        });
        lines = dialog.record.items.map((item) => ({
          product_id: item.product_id,
          quantity: quantityText(item.quantity_milli),
          cost: formatDecimal(item.unit_cost_cents, 2),
        }));
      }
      break;
    case "reserve":
      fields.order_id = orderFilter;
      break;
    case "consume":
    case "release":
      fields.quantity = quantityText(dialog.record.remaining_milli);
      break;
    default:
      break;
  }
  return { fields, lines };
}

const emptyToNull = (text: string) => (text === "" ? null : text);
const optionalMoney = (text: string) => (text.trim() === "" ? null : readMoney(text));

/** The lines still to receive and what is left of each. */
export function openLines(purchase: Purchase): { line: PurchaseLine; left: bigint }[] {
  return purchase.items
    .map((line) => ({ line, left: toBigInt(line.quantity_milli) - toBigInt(line.received_milli) }))
    .filter(({ left }) => left > 0n);
}

export interface EnvelopeInput {
  dialog: Dialog;
  fields: Fields;
  lines: LineDraft[];
  receipt: Record<string, string>;
  workspace: Workspace;
  employeeId: string;
}

/** The `InventoryCommand` a confirmed dialog sends; throws the text to show when it cannot be built. */
export function buildEnvelope({ dialog, fields, lines, receipt, workspace, employeeId }: EnvelopeInput): ChangeEnvelope {
  const envelope = (action: string, entityId: string | null, version: number | null, payload: unknown): ChangeEnvelope => ({
    request_id: newRequestId(),
    employee_id: employeeId,
    action,
    entity_id: entityId,
    expected_version: version,
    payload,
  });
  switch (dialog.kind) {
    case "product":
      return envelope(
        "product_save",
        dialog.record?.id ?? null,
        dialog.record?.version ?? null,
        applySchema(productSchema, {
          sku: fields.sku,
          name: fields.name,
          unit: fields.unit,
          minimum_milli: readField("minimum", () => readQuantity(fields.minimum)),
          product_type: fields.product_type,
          category: fields.category,
          manufacturer_reference: fields.manufacturer_reference,
          location: fields.location,
          acquisition_cost_cents: readField("acquisition_cost", () => optionalMoney(fields.acquisition_cost)),
          suggested_price_cents: readField("suggested_price", () => optionalMoney(fields.suggested_price)),
        }),
      );
    case "supplier":
      return envelope("supplier_save", dialog.record?.id ?? null, dialog.record?.version ?? null, supplierPayload(fields));
    case "purchase":
      return envelope(
        "purchase_save",
        dialog.record?.id ?? null,
        dialog.record?.version ?? null,
        buildPurchasePayload(fields.supplier_id, fields.due_date, fields.notes, lines),
      );
    case "movement":
      return envelope("movement_create", dialog.record.id, dialog.record.version, {
        kind: fields.kind,
        quantity_milli: readField("quantity", () =>
          fields.kind === "adjustment" ? parseSignedQuantity(fields.quantity) : readQuantity(fields.quantity),
        ),
        notes: fields.notes,
        order_id: emptyToNull(fields.order_id),
        material_id: emptyToNull(fields.material_id),
      });
    case "reverse": {
      const movement = dialog.record;
      const product = workspace.products.find((row) => row.id === movement.product_id);
      if (!product) throw new Error("Produto não encontrado.");
      const purchase = movement.purchase_id ? workspace.purchases.find((row) => row.id === movement.purchase_id) : undefined;
      return envelope("movement_reverse", movement.id, product.version, {
        notes: fields.notes,
        purchase_expected_version: movement.purchase_id ? (purchase?.version ?? null) : null,
      });
    }
    case "receipt":
      return envelope("purchase_receive", dialog.record.id, dialog.record.version, {
        notes: fields.notes,
        items: dialog.record.items
          .map((line) => ({
            item_id: line.id,
            quantity_milli: readField(receiptField(line.id), () => readQuantity(receipt[line.id] ?? "0")),
          }))
          .filter((item) => item.quantity_milli > 0n),
      });
    case "purchase_status":
      return envelope("purchase_status", dialog.record.id, dialog.record.version, {
        status: dialog.status,
        notes: fields.notes,
      });
    case "archive":
      return envelope(`${dialog.target}_archive`, dialog.record.id, dialog.record.version, {
        archived: dialog.record.archived_at === null,
      });
    case "reserve":
      return envelope(
        "reservation_create",
        dialog.record.id,
        dialog.record.version,
        applySchema(reserveSchema, {
          order_id: fields.order_id,
          material_id: emptyToNull(fields.material_id),
          quantity_milli: readField("quantity", () => readQuantity(fields.quantity)),
          notes: fields.notes,
        }),
      );
    case "consume":
    case "release":
      return envelope(
        `reservation_${dialog.kind}`,
        dialog.record.id,
        dialog.record.version,
        applySchema(operationSchema, {
          quantity_milli: readField("quantity", () => readQuantity(fields.quantity)),
          notes: fields.notes,
          product_expected_version: dialog.record.product_version,
        }),
      );
  }
}

// ---- History ---------------------------------------------------------------------------------

const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const asObject = (value: unknown): Record<string, unknown> | null =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

/** The line under an event's heading, built from its stored `detail`. */
export function historyLine(action: string, detail: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(detail);
  } catch {
    return "Detalhes indisponíveis";
  }
  const payload = asObject(asObject(parsed)?.payload);
  const notes = payload?.notes;
  let text = typeof notes === "string" && notes !== "" ? notes : "Cadastro registrado com rastreabilidade.";
  const quantity = payload?.quantity_milli;
  if (action.startsWith("reservation_") && isNumber(quantity)) text += ` · Quantidade: ${quantityText(quantity)}`;
  const after = asObject(asObject(parsed)?.after);
  const nested = asObject(after?.reservation)?.remaining_milli;
  const remaining = isNumber(nested) ? nested : after?.remaining_milli;
  if (isNumber(remaining)) text += ` · Reservado restante: ${quantityText(remaining)}`;
  return text;
}
