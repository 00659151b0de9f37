// Every searchable picker whose value can lie outside its options (a record archived since, an order
// no longer open, a list not read yet or failed, an origin a newer answer no longer lists), brought
// up that way on its real screen over the fake core: the closed box shows the record's label, or
// nothing, never its internal id.
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { Estimates } from "../screens/estimates/Estimates";
import type { EstimateDetail } from "../screens/estimates/estimateModel";
import { financeApi } from "../screens/finance/api";
import { Finance } from "../screens/finance/Finance";
import type { FinanceAnswer, FinanceSource } from "../screens/finance/financeModel";
import { Inspections } from "../screens/inspections/Inspections";
import { newInspectionDraft, type InspectionDetail } from "../screens/inspections/inspectionModel";
import { Inventory } from "../screens/inventory/Inventory";
import type { OrderSummary, Purchase, Reservation, Workspace as Stock } from "../screens/inventory/inventoryModel";
import { RecordForm } from "../screens/registers/RecordForm";
import type { Workspace } from "../screens/registers/workspace";
import { customer, installFakeCore, vehicle, workspace, type FakeCore, type Handler } from "../testing/fakeCore";
import { stockProduct, stockWorkspace } from "../testing/listRows";
import { offered } from "../testing/picker";

const anyId = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/i;
const noop = () => undefined;
const screenProps = { query: "", onClearQuery: noop, onDirty: noop, onBusy: noop, open: noop, canSave: true };
const employees = [{ id: "e1", name: "Ana Souza", role: "", archived_at: null }];
const archivedAt = "2026-01-01T00:00:00.000Z";
/** A list the core has not answered yet. */
const never: Handler = () => new Promise(() => undefined);

let core: FakeCore | null = null;
afterEach(() => {
  core?.uninstall();
  core = null;
});

const picker = (name: string) => screen.findByRole("combobox", { name });

// ---- Inventory ---------------------------------------------------------------------------------

const delivered: OrderSummary = { id: "0b000000-0000-4000-8000-000000000007", number: 7, status: "delivered", vehicle: "Fiat Uno" };
const running: OrderSummary = { id: "0b000000-0000-4000-8000-000000000003", number: 3, status: "in_progress", vehicle: "Ford Ka" };
const product = stockProduct({ id: "0a000000-0000-4000-8000-000000000001" });
const oldProduct = stockProduct({ id: "0a000000-0000-4000-8000-000000000009", sku: "OLD-01", name: "Pastilha antiga", archived_at: archivedAt });
const oldSupplier = { id: "0c000000-0000-4000-8000-000000000002", name: "Antigo Ltda", document: "", phone: "", email: "", address: "", notes: "", version: 1, archived_at: archivedAt };
const purchaseId = "0d000000-0000-4000-8000-000000000001";
const draftPurchase: Purchase = {
  id: purchaseId,
  number: 12,
  supplier_id: oldSupplier.id,
  supplier_name: oldSupplier.name,
  status: "draft",
  due_date: "",
  notes: "",
  version: 1,
  total_cents: 0,
  items: [
    { id: "l1", purchase_id: purchaseId, product_id: oldProduct.id, description: oldProduct.name, unit: "unit",
      quantity_milli: 1000, unit_cost_cents: 0, received_milli: 0, total_cents: 0 },
  ],
};
const reservationOf = (order: OrderSummary): Reservation => ({
  id: "r1", product_id: product.id, order_id: order.id, material_id: null, remaining_milli: 1000, original_milli: 1000, version: 1,
  sku: product.sku, product_name: product.name, unit: "unit", product_version: 1, order_number: order.number, order_status: order.status,
  material_description: null, notes: "Separado", employee_name: "Ana Souza",
});

interface StockStart {
  stock?: Stock;
  orders?: Handler;
  initialOrderId?: string | null;
  initialPurchaseId?: string | null;
}

function showInventory({ stock = stockWorkspace({ products: [product] }), orders = () => [delivered, running], initialOrderId = null, initialPurchaseId = null }: StockStart) {
  core = installFakeCore({
    load_inventory: () => stock,
    list_employees: () => employees,
    list_service_orders: orders,
    get_service_order: () => ({ materials: [] }),
    change_inventory: () => ({ changed_id: product.id }),
  });
  render(
    <Inventory
      {...screenProps}
      workspace={null}
      initialArchived={false}
      initialTab="products"
      initialPurchaseId={initialPurchaseId}
      initialOrderId={initialOrderId}
    />,
  );
  return userEvent.setup();
}

async function openReservation(start: StockStart) {
  const user = showInventory(start);
  await user.click(await screen.findByRole("button", { name: "Reservar" }));
  return { user, dialog: await screen.findByRole("dialog", { name: "Reservar estoque para OS" }) };
}

/** Waits until the order picker offers what the orders read make of it (the open ones), then closes it. */
async function offersOpenOrders(user: ReturnType<typeof userEvent.setup>, order: HTMLElement) {
  await user.click(order);
  await waitFor(() => expect(offered(order)).toEqual(["OS 000003 · Ford Ka"]));
  await user.keyboard("{Escape}");
}

async function filterTab(start: StockStart) {
  const user = showInventory(start);
  await user.click(await screen.findByRole("tab", { name: "Reservas por OS" }));
  return picker("Filtrar reservas por OS");
}

async function editDraftPurchase() {
  const user = showInventory({ stock: stockWorkspace({ products: [product, oldProduct], suppliers: [oldSupplier], purchases: [draftPurchase] }), initialPurchaseId: draftPurchase.id });
  await user.click(await screen.findByRole("button", { name: "Editar pedido" }));
  return screen.findByRole("dialog", { name: "Pedido de compra" });
}

// ---- Registers, estimates, inspections ----------------------------------------------------------

const maria = customer("11111111-1111-4111-8111-111111111111", "Maria Lima", { document: "123.456.789-09", archived_at: archivedAt });
const uno = vehicle("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa", maria.id, "ABC1D23", { brand: "Fiat", model: "Uno" });
const registers: Workspace = workspace({ customers: [maria], vehicles: [uno] });

function showVehicleForm() {
  core = installFakeCore({ load_vehicle_catalog: () => ({ brands: [], models: [], colors: [] }) });
  const initial = { id: uno.id, customer_id: maria.id, plate: uno.plate, brand: "Fiat", model: "Uno", year: null, color: "", notes: "" };
  render(
    <RecordForm
      dialog={{ kind: "vehicle", initial, archived: false }}
      workspace={registers}
      canSave
      onClose={noop}
      onSave={() => Promise.resolve()}
      onArchive={() => Promise.resolve()}
      onViewInspections={noop}
    />,
  );
  return picker("Cliente proprietário");
}

function draftEstimate(): EstimateDetail {
  const data = {
    id: "r1", expected_version: 1, customer_id: maria.id, vehicle_id: uno.id, employee_id: null, inspection_id: null,
    issue_date: "2026-03-02", valid_until: "2026-03-17", notes: "", conditions: "", discount_kind: "fixed", discount_value: 0, items: [],
  };
  const totals = { lines: [], labor: 0, parts: 0, materials: 0, other: 0, subtotal: 0, discount: 0, total: 0, known_cost: 0,
    partial_cost: true, gross_profit: 0, margin_bps: "0" };
  const identity = {
    customer: { id: maria.id, name: maria.name, document: "", phone: "", email: "", address: "" },
    vehicle: { id: uno.id, plate: uno.plate, brand: "Fiat", model: "Uno", year: null, color: "" },
    workshop: registers.workshop,
    employee: null,
    inspection: null,
  };
  return {
    id: "r1", estimate_id: "est1", number: 42, revision: 1, status: "draft", version: 1, created_at: archivedAt, updated_at: archivedAt,
    data, totals, identity, snapshot: null, events: [], decisions: [], revisions: [{ id: "r1", revision: 1, status: "draft" }],
  } as unknown as EstimateDetail;
}

function showEstimateBeforeRegisters() {
  core = installFakeCore({
    list_estimates: () => [],
    get_estimate: () => draftEstimate(),
    list_inspections: () => [],
    list_employees: () => employees,
  });
  render(<Estimates {...screenProps} workspace={null} preferences={null} initialRevisionId="r1" />);
  return picker("Cliente do orçamento");
}

async function showInspectionWithoutRegisters() {
  const detail: InspectionDetail = {
    ...newInspectionDraft(uno.id, "general"),
    id: "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b", number: 3, status: "draft", version: 2, created_at: archivedAt, updated_at: archivedAt,
    completed_at: null, snapshot: null, history: [], photos: [], checklist_template: null,
  };
  core = installFakeCore({ list_employees: () => employees, list_inspections: () => [], get_inspection: () => detail });
  const props = { ...screenProps, preferences: null, vehicleId: null, initialInspectionId: detail.id };
  const view = render(<Inspections {...props} workspace={registers} />);
  const vehiclePicker = await picker("Veículo");
  await waitFor(() => expect(vehiclePicker).toHaveValue("ABC1D23 · Fiat Uno"));
  // A reload of the registers failed: the shell holds no workspace.
  view.rerender(<Inspections {...props} workspace={null} />);
  return vehiclePicker;
}

// ---- Finance ----------------------------------------------------------------------------------

const charge: FinanceSource = {
  key: "0e000000-0000-4000-8000-000000000001", source_kind: "order", source_id: "0e000000-0000-4000-8000-000000000001",
  direction: "receivable", party_kind: "customer", party_id: maria.id, party_name: maria.name, reference_cents: 15000,
  description: "OS 000007",
};

function financeAnswer(sources: FinanceSource[]): FinanceAnswer {
  return {
    accounts: [], titles: [], entries: [], entries_total: 0, transfers: [], sources, today: "2026-03-10",
    summary: { balance_cents: "0", income_cents: "0", expense_cents: "0", net_cents: "0", expected_in_cents: "0", expected_out_cents: "0" },
  };
}

/**
 * The title dialog opened on the answer the page kept, its origin chosen, then the core's newer
 * answer, in which that origin no longer waits for a title.
 */
async function titleWithVanishedOrigin() {
  let answerNow: (answer: FinanceAnswer) => void = noop;
  const loads = [financeAnswer([charge]), new Promise<FinanceAnswer>((resolve) => (answerNow = resolve))];
  core = installFakeCore({
    load_finance: () => loads.shift(),
    list_employees: () => employees,
    load_inventory: () => stockWorkspace(),
  });
  // Another view read the finance first: the page keeps that answer.
  await financeApi.load({ from: "", until: "", account_id: null, query: "", offset: 0, limit: 50 });
  render(<Finance {...screenProps} workspace={registers} initialTab="receivable" initialTitleId={null} />);
  const user = userEvent.setup();
  const create = await screen.findByRole("button", { name: "Novo título a receber" });
  await waitFor(() => expect(create).toBeEnabled());
  await user.click(create);
  const origin = await picker("Origem");
  await user.click(origin);
  await user.click(within(screen.getByRole("listbox")).getByRole("option", { name: /^OS 000007/ }));
  answerNow(financeAnswer([]));
  await screen.findByRole("combobox", { name: "Tipo de contraparte" });
  return origin;
}

// ---- The table ---------------------------------------------------------------------------------

const cases: { screen: string; how: string; picker: string; shows: string; bring: () => Promise<HTMLElement> }[] = [
  {
    screen: "Estoque",
    how: "a reservation opened from a delivered order",
    picker: "OS da reserva",
    shows: "",
    bring: async () => {
      const { user, dialog } = await openReservation({ initialOrderId: delivered.id });
      const order = within(dialog).getByRole("combobox", { name: "OS da reserva" });
      await offersOpenOrders(user, order);
      return order;
    },
  },
  {
    screen: "Estoque",
    how: "a reservation opened from an order before the orders are read",
    picker: "OS da reserva",
    shows: "",
    bring: async () => within((await openReservation({ initialOrderId: running.id, orders: never })).dialog).getByRole("combobox", { name: "OS da reserva" }),
  },
  {
    screen: "Estoque",
    how: "the reservations of an order before the orders are read",
    picker: "Filtrar reservas por OS",
    shows: "OS 000007",
    bring: async () => {
      const filter = await filterTab({
        initialOrderId: delivered.id,
        orders: never,
        stock: stockWorkspace({ products: [product], reservations: [reservationOf(delivered)], reservations_total: 1 }),
      });
      await screen.findByRole("button", { name: "OS 000007" });
      return filter;
    },
  },
  {
    screen: "Estoque",
    how: "the reservations of an order, with no reservation, when the orders cannot be read",
    picker: "Filtrar reservas por OS",
    shows: "OS selecionada",
    bring: () =>
      filterTab({
        initialOrderId: delivered.id,
        orders: () => {
          throw "Não foi possível ler as ordens de serviço.";
        },
      }),
  },
  {
    screen: "Estoque",
    how: "a draft purchase whose supplier was archived since",
    picker: "Fornecedor",
    shows: "Antigo Ltda",
    bring: async () => within(await editDraftPurchase()).getByRole("combobox", { name: "Fornecedor" }),
  },
  {
    screen: "Estoque",
    how: "a draft purchase line whose product was archived since",
    picker: "Produto (item 1)",
    shows: "OLD-01 · Pastilha antiga (Unidade)",
    bring: async () => within(await editDraftPurchase()).getByRole("combobox", { name: "Produto (item 1)" }),
  },
  {
    screen: "Cadastros",
    how: "an active vehicle whose owner was archived since",
    picker: "Cliente proprietário",
    shows: "Maria Lima · 123.456.789-09",
    bring: showVehicleForm,
  },
  {
    screen: "Orçamentos",
    how: "a draft opened before the registers are loaded",
    picker: "Cliente do orçamento",
    shows: "Maria Lima",
    bring: async () => {
      const chosen = await showEstimateBeforeRegisters();
      await waitFor(() => expect(chosen).not.toHaveValue(""));
      return chosen;
    },
  },
  {
    screen: "Vistorias",
    how: "a draft whose registers could not be read again",
    picker: "Veículo",
    shows: "",
    bring: showInspectionWithoutRegisters,
  },
  {
    screen: "Financeiro",
    how: "a new title whose origin no longer waits in the core's newer answer",
    picker: "Origem",
    shows: "Título manual",
    bring: titleWithVanishedOrigin,
  },
  {
    screen: "Financeiro",
    how: "a new title whose origin, no longer waiting, names an archived customer",
    picker: "Cadastro vinculado",
    shows: "Maria Lima",
    bring: async () => {
      await titleWithVanishedOrigin();
      return picker("Cadastro vinculado");
    },
  },
];

describe("a picker whose value is not among its options", () => {
  it.each(cases)("$screen, $how: $picker shows $shows", async ({ bring, shows }) => {
    const chosen = await bring();
    expect(chosen).toHaveAttribute("aria-expanded", "false");
    expect((chosen as HTMLInputElement).value).not.toMatch(anyId);
    expect(chosen).toHaveValue(shows);
  });
});

describe("a reservation opened from an order", () => {
  it("proposes the order once the orders read show it open", async () => {
    let answerOrders: (orders: OrderSummary[]) => void = noop;
    const { dialog } = await openReservation({ initialOrderId: running.id, orders: () => new Promise((resolve) => (answerOrders = resolve)) });
    const order = within(dialog).getByRole("combobox", { name: "OS da reserva" });
    expect(order).toHaveValue("");
    answerOrders([delivered, running]);
    await waitFor(() => expect(order).toHaveValue("OS 000003 · Ford Ka"));
  });

  it("confirmed from a delivered order without choosing one, refuses with its sentence and sends nothing", async () => {
    const { user, dialog } = await openReservation({ initialOrderId: delivered.id });
    await offersOpenOrders(user, within(dialog).getByRole("combobox", { name: "OS da reserva" }));
    await user.selectOptions(within(dialog).getByRole("combobox", { name: /^Funcionário que registra/ }), "e1");
    await user.type(within(dialog).getByLabelText("Motivo do registro"), "Separar para a OS");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
    expect(await within(dialog).findByText("Selecione a OS da reserva.")).toBeVisible();
    expect(core!.callsOf("change_inventory")).toEqual([]);
  });
});
