// The inventory screen's rules: amounts read from text, low stock, pages and filters, the
// purchase total and the envelope of every dialog.
import { describe, expect, it } from "vitest";
import {
  buildEnvelope,
  buildPurchasePayload,
  clampPage,
  defaultFields,
  fieldsFor,
  figures,
  historyLine,
  isLowStock,
  keptRows,
  loadRequest,
  parseSignedQuantity,
  purchaseTotalCents,
  readQuantity,
  type Dialog,
  type Fields,
  type Movement,
  type Product,
  type Purchase,
  type Reservation,
  type Supplier,
  type Workspace,
} from "./inventoryModel";

const uuid = (n: number) => `0a000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

function product(overrides: Partial<Product> = {}): Product {
  return {
    id: uuid(1),
    sku: "FLT-01",
    name: "Filtro de óleo",
    unit: "unit",
    minimum_milli: 2000,
    product_type: "part",
    category: "Filtros",
    manufacturer_reference: "W712",
    location: "A-3",
    acquisition_cost_cents: null,
    suggested_price_cents: 4590,
    version: 4,
    archived_at: null,
    balance_milli: 5000,
    reserved_milli: 1000,
    available_milli: 4000,
    ...overrides,
  };
}

const supplier: Supplier = {
  id: uuid(2),
  name: "Auto Peças Sul",
  document: "",
  phone: "",
  email: "",
  address: "",
  notes: "",
  version: 2,
  archived_at: "2026-01-01T00:00:00.000Z",
};

const purchase: Purchase = {
  id: uuid(3),
  number: 7,
  supplier_id: supplier.id,
  supplier_name: supplier.name,
  status: "partial",
  due_date: "",
  notes: "",
  version: 3,
  total_cents: 100,
  items: [
    { id: uuid(31), purchase_id: uuid(3), product_id: uuid(1), description: "Filtro", unit: "unit", quantity_milli: 4000, unit_cost_cents: 25, received_milli: 1000, total_cents: 100 },
    { id: uuid(32), purchase_id: uuid(3), product_id: uuid(1), description: "Filtro 2", unit: "unit", quantity_milli: 1000, unit_cost_cents: 10, received_milli: 1000, total_cents: 10 },
  ],
};

const movement = (overrides: Partial<Movement> = {}): Movement => ({
  id: uuid(4),
  product_id: uuid(1),
  quantity_milli: -2000,
  kind: "out",
  notes: "Saída",
  created_at: "2026-03-10T10:00:00.000Z",
  sku: "FLT-01",
  product_name: "Filtro de óleo",
  unit: "unit",
  order_id: null,
  order_number: null,
  purchase_id: null,
  employee_name: "Ana",
  reversed: 0,
  ...overrides,
});

const reservation: Reservation = {
  id: uuid(5),
  product_id: uuid(1),
  order_id: uuid(6),
  material_id: null,
  remaining_milli: 1500,
  original_milli: 2000,
  version: 2,
  sku: "FLT-01",
  product_name: "Filtro de óleo",
  unit: "unit",
  product_version: 9,
  order_number: 12,
  order_status: "open",
  material_description: null,
  notes: "Reserva",
  employee_name: "Ana",
};

const workspace: Workspace = {
  products: [product()],
  suppliers: [supplier],
  purchases: [purchase],
  movements: [],
  movements_total: 0,
  reservations: [],
  reservations_total: 0,
};

const employee = uuid(9);

function envelopeOf(dialog: Dialog, fields: Partial<Fields> = {}, extra: { receipt?: Record<string, string> } = {}) {
  const { lines } = fieldsFor(dialog, "");
  return buildEnvelope({
    dialog,
    fields: { ...fieldsFor(dialog, "").fields, ...fields },
    lines,
    receipt: extra.receipt ?? {},
    workspace,
    employeeId: employee,
  });
}

describe("amounts typed by the user", () => {
  it.each([
    ["12,5", 12500n],
    ["12.5", 12500n],
    [" 0 ", 0n],
    ["1,234", 1234n],
    ["9000000000", 9_000_000_000_000n],
  ])("reads %j as %s thousandths", (text, milli) => {
    expect(readQuantity(text)).toBe(milli);
  });

  it.each([
    ["1.234,5", "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["1,2345", "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["-2", "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["", "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["9000000000,001", "Valor excede o limite permitido."],
  ])("refuses %j", (text, message) => {
    expect(() => readQuantity(text)).toThrow(message);
  });

  it("reads an adjustment's sign", () => {
    expect(parseSignedQuantity("-2")).toBe(-2000n);
    expect(parseSignedQuantity(" +2 ")).toBe(2000n);
    expect(parseSignedQuantity("0,5")).toBe(500n);
    expect(() => parseSignedQuantity("--2")).toThrow("Informe número positivo");
  });
});

describe("stock below its minimum", () => {
  it.each([
    [{ balance_milli: 2000, minimum_milli: 2000 }, false],
    [{ balance_milli: 1999, minimum_milli: 2000 }, true],
    [{ balance_milli: 1999, minimum_milli: 2000, archived_at: "2026-01-01T00:00:00.000Z" }, false],
    [{ balance_milli: "9000000000000", minimum_milli: 0 }, false],
  ])("%j is low: %s", (fields, low) => {
    expect(isLowStock(product(fields))).toBe(low);
  });

  it("counts the figures over every product whatever the filters, and waits without a working set", () => {
    const set = {
      ...workspace,
      products: [product({ balance_milli: 0 }), product({ id: uuid(11), balance_milli: 0, archived_at: "x" }), product({ id: uuid(12) })],
      purchases: [purchase, { ...purchase, id: uuid(13), status: "ordered" }, { ...purchase, id: uuid(14), status: "draft" }],
    };
    expect(figures(set)).toEqual({ lowStock: "1", awaiting: "2" });
    expect(figures(null)).toEqual({ lowStock: "—", awaiting: "—" });
    const filters = { query: "", showArchived: true, belowMinimum: true, purchaseStatus: "" };
    expect(keptRows(set, "products", filters)).toHaveLength(1);
    expect(keptRows(set, "products", { ...filters, showArchived: false })).toHaveLength(1);
  });
});

describe("filters and pages", () => {
  const filters = { query: "", showArchived: false, belowMinimum: false, purchaseStatus: "" };

  it("searches the local lists folded, over their own fields", () => {
    expect(keptRows(workspace, "products", { ...filters, query: "  OLEO " })).toHaveLength(1);
    expect(keptRows(workspace, "products", { ...filters, query: "a-3" })).toHaveLength(1);
    expect(keptRows(workspace, "products", { ...filters, query: "sul" })).toHaveLength(0);
    expect(keptRows(workspace, "suppliers", filters)).toHaveLength(0);
    expect(keptRows(workspace, "suppliers", { ...filters, showArchived: true, query: "peças" })).toHaveLength(1);
    expect(keptRows(workspace, "purchases", { ...filters, query: "000007" })).toHaveLength(1);
    expect(keptRows(workspace, "purchases", { ...filters, purchaseStatus: "draft" })).toHaveLength(0);
  });

  it("moves a page beyond the end to the last one", () => {
    expect(clampPage(3, 120)).toBe(2);
    expect(clampPage(2, 100)).toBe(1);
    expect(clampPage(1, 0)).toBe(0);
    expect(clampPage(1, 51)).toBe(1);
    expect(clampPage(0, 0)).toBe(0);
  });

  it("asks the core for its pages only on the tabs the core pages", () => {
    expect(loadRequest("óleo", "movements", 2, "")).toEqual({ query: "óleo", offset: 100, limit: 50, reservation_order_id: null });
    expect(loadRequest("", "products", 2, uuid(6))).toEqual({ query: "", offset: 0, limit: 50, reservation_order_id: uuid(6) });
    expect(loadRequest("", "reservations", 1, "").offset).toBe(50);
  });

  it("sends the search text unchanged, even one the core refuses", () => {
    for (const query of [`  ${"a".repeat(200)}  `, "ç".repeat(250), "a\0b"]) {
      expect(loadRequest(query, "products", 0, "").query).toBe(query);
    }
  });
});

describe("the purchase total", () => {
  const line = (quantity: string, cost: string) => ({ product_id: uuid(1), quantity, cost });

  it("rounds each line to whole cents, halves up", () => {
    expect(purchaseTotalCents([{ quantity_milli: 1n, unit_cost_cents: 499n }])).toBe(0n);
    expect(purchaseTotalCents([{ quantity_milli: 1n, unit_cost_cents: 500n }])).toBe(1n);
    expect(purchaseTotalCents([{ quantity_milli: 1500n, unit_cost_cents: 333n }, { quantity_milli: 1n, unit_cost_cents: 500n }])).toBe(501n);
  });

  it("is exact at its maximum and refused above it", () => {
    // 10 units at R$ 90.000.000,00 on each of 100 lines: exactly R$ 90.000.000.000,00.
    const atLimit = Array.from({ length: 100 }, () => line("10", "90000000"));
    expect(() => buildPurchasePayload(supplier.id, "", "", atLimit)).not.toThrow();
    expect(purchaseTotalCents(buildPurchasePayload(supplier.id, "", "", atLimit).items)).toBe(9_000_000_000_000n);
    const above = [...atLimit.slice(1), line("10,001", "90000000")];
    expect(() => buildPurchasePayload(supplier.id, "", "", above)).toThrow("Valor da compra excede o limite.");
  });

  it.each([
    [[], "2026-02-30", "Prazo inválido Inclua de 1 a 100 itens no pedido."],
    [Array.from({ length: 101 }, () => line("1", "0")), "", "Inclua de 1 a 100 itens no pedido."],
    [[line("0", "1")], "", "Informe quantidade entre 0,001 e 1000000,000."],
    [[line("1", "90000000,01")], "", "Custo unitário acima do limite."],
    [[{ product_id: "", quantity: "1", cost: "1" }], "2026-02-28", "Selecione o produto de cada item."],
  ])("refuses %#", (lines, due, message) => {
    expect(() => buildPurchasePayload(supplier.id, due, "", lines)).toThrow(message);
  });
});

describe("the envelope of every dialog", () => {
  it.each<[string, Dialog, Partial<Fields>, Record<string, string>, object]>([
    [
      "a new product with both money inputs empty",
      { kind: "product", record: null },
      { sku: " P-1 ", name: "Pino", minimum: "1,5" },
      {},
      {
        action: "product_save",
        entity_id: null,
        expected_version: null,
        payload: {
          sku: "P-1", name: "Pino", unit: "unit", minimum_milli: 1500n, product_type: "unclassified", category: "",
          manufacturer_reference: "", location: "", acquisition_cost_cents: null, suggested_price_cents: null,
        },
      },
    ],
    [
      "an edited product whose cost is typed as 0",
      { kind: "product", record: product() },
      { acquisition_cost: "0" },
      {},
      {
        action: "product_save",
        entity_id: uuid(1),
        expected_version: 4,
        payload: expect.objectContaining({ minimum_milli: 2000n, acquisition_cost_cents: 0n, suggested_price_cents: 4590n }),
      },
    ],
    [
      "a supplier, cleaned",
      { kind: "supplier", record: null },
      { name: " Distribuidora ", document: "123.456.789-09", email: " A@B.COM " },
      {},
      {
        action: "supplier_save",
        entity_id: null,
        payload: { name: "Distribuidora", document: "12345678909", phone: "", email: "a@b.com", address: "", notes: "" },
      },
    ],
    [
      "an adjustment typed with a minus",
      { kind: "movement", record: product() },
      { kind: "adjustment", quantity: "-2", notes: "Contagem" },
      {},
      {
        action: "movement_create",
        entity_id: uuid(1),
        expected_version: 4,
        payload: { kind: "adjustment", quantity_milli: -2000n, notes: "Contagem", order_id: null, material_id: null },
      },
    ],
    [
      "an exit to an order's material",
      { kind: "movement", record: product() },
      { kind: "out", quantity: "2", notes: "Troca", order_id: uuid(6), material_id: uuid(7) },
      {},
      { payload: { kind: "out", quantity_milli: 2000n, notes: "Troca", order_id: uuid(6), material_id: uuid(7) } },
    ],
    [
      "a reversal of a purchase movement quotes the purchase's version",
      { kind: "reverse", record: movement({ kind: "purchase", purchase_id: uuid(3) }) },
      { notes: "Nota errada" },
      {},
      { action: "movement_reverse", entity_id: uuid(4), expected_version: 4, payload: { notes: "Nota errada", purchase_expected_version: 3 } },
    ],
    [
      "a reversal of a purchase no longer listed",
      { kind: "reverse", record: movement({ kind: "purchase", purchase_id: uuid(99) }) },
      { notes: "Nota errada" },
      {},
      { payload: { notes: "Nota errada", purchase_expected_version: null } },
    ],
    [
      "a receipt keeps only the lines typed above zero",
      { kind: "receipt", record: purchase },
      { notes: "Chegou" },
      { [uuid(31)]: "1,5" },
      { action: "purchase_receive", entity_id: uuid(3), expected_version: 3, payload: { notes: "Chegou", items: [{ item_id: uuid(31), quantity_milli: 1500n }] } },
    ],
    [
      "a receipt with nothing typed",
      { kind: "receipt", record: purchase },
      { notes: "Nada" },
      {},
      { payload: { notes: "Nada", items: [] } },
    ],
    [
      "a purchase confirmed",
      { kind: "purchase_status", record: purchase, status: "ordered" },
      { notes: "Ok fornecedor" },
      {},
      { action: "purchase_status", payload: { status: "ordered", notes: "Ok fornecedor" } },
    ],
    [
      "an archived supplier restored",
      { kind: "archive", record: supplier, target: "supplier" },
      {},
      {},
      { action: "supplier_archive", entity_id: uuid(2), expected_version: 2, payload: { archived: false } },
    ],
    [
      "an active product archived",
      { kind: "archive", record: product(), target: "product" },
      {},
      {},
      { action: "product_archive", payload: { archived: true } },
    ],
    [
      "a reservation",
      { kind: "reserve", record: product() },
      { order_id: uuid(6), quantity: "1", notes: "  Para a OS  " },
      {},
      { action: "reservation_create", entity_id: uuid(1), expected_version: 4, payload: { order_id: uuid(6), material_id: null, quantity_milli: 1000n, notes: "Para a OS" } },
    ],
    [
      "a consumption of the whole remainder",
      { kind: "consume", record: reservation },
      { notes: "Aplicada" },
      {},
      { action: "reservation_consume", entity_id: uuid(5), expected_version: 2, payload: { quantity_milli: 1500n, notes: "Aplicada", product_expected_version: 9 } },
    ],
    [
      "a release",
      { kind: "release", record: reservation },
      { quantity: "0,5", notes: "Sobrou" },
      {},
      { action: "reservation_release", payload: { quantity_milli: 500n, notes: "Sobrou", product_expected_version: 9 } },
    ],
  ])("%s", (_name, dialog, fields, receipt, expected) => {
    const envelope = envelopeOf(dialog, fields, { receipt });
    expect(envelope).toMatchObject({ employee_id: employee, ...expected });
    expect(envelope.request_id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each<[string, Dialog, Partial<Fields>, string]>([
    ["a reversal whose product left the working set", { kind: "reverse", record: movement({ product_id: uuid(98) }) }, { notes: "Erro" }, "Produto não encontrado."],
    ["a product without code or name", { kind: "product", record: null }, { sku: " ", name: "" }, "Informe o código do produto com até 80 caracteres. Informe o nome do produto com até 200 caracteres."],
    ["a product with a thousands dot", { kind: "product", record: null }, { sku: "A", name: "B", minimum: "1.000,5" }, "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["a supplier with a bad phone", { kind: "supplier", record: null }, { name: "Sul", phone: "1234" }, "Informe um telefone com DDD."],
    ["a reservation without order and with a short reason", { kind: "reserve", record: product() }, { notes: "ab" }, "Selecione a OS da reserva. Informe o motivo do registro com 3 a 2000 caracteres."],
    ["a consumption of zero", { kind: "consume", record: reservation }, { quantity: "0", notes: "Aplicada" }, "Informe quantidade entre 0,001 e 1000000,000."],
  ])("refuses %s before sending", (_name, dialog, fields, message) => {
    expect(() => envelopeOf(dialog, fields)).toThrow(message);
  });

  it("opens a dialog with its record's values and a reservation with the order filter", () => {
    expect(fieldsFor({ kind: "product", record: product({ acquisition_cost_cents: null }) }, "").fields).toMatchObject({
      minimum: "2,000",
      acquisition_cost: "",
      suggested_price: "45,90",
    });
    expect(fieldsFor({ kind: "purchase", record: purchase }, "").lines[0]).toEqual({ product_id: uuid(1), quantity: "4,000", cost: "0,25" });
    expect(fieldsFor({ kind: "reserve", record: product() }, uuid(6)).fields.order_id).toBe(uuid(6));
    expect(fieldsFor({ kind: "release", record: reservation }, "").fields.quantity).toBe("1,500");
    expect(fieldsFor({ kind: "product", record: null }, "").fields).toEqual(defaultFields);
  });
});

describe("history lines", () => {
  it.each([
    ["product_save", '{"payload":{"sku":"A"}}', "Cadastro registrado com rastreabilidade."],
    ["movement_create", '{"payload":{"notes":"Entrada","quantity_milli":1000}}', "Entrada"],
    ["reservation_create", '{"payload":{"notes":"Reserva","quantity_milli":1500},"after":{"reservation":{"remaining_milli":1500}}}', "Reserva · Quantidade: 1,500 · Reservado restante: 1,500"],
    ["reservation_consume", '{"payload":{"notes":"","quantity_milli":500},"after":{"remaining_milli":0}}', "Cadastro registrado com rastreabilidade. · Quantidade: 0,500 · Reservado restante: 0,000"],
    ["movement_reverse", "não é JSON", "Detalhes indisponíveis"],
  ])("%s %s", (action, detail, line) => {
    expect(historyLine(action, detail)).toBe(line);
  });
});
