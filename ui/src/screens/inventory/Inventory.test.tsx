// The inventory screen over mocked clients: loads wait for the typing to stop and drop late
// answers; a change whose answer is lost is sent again unchanged; "Registro alterado" closes
// the dialog, reloads and keeps the sentence.
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { TransportError } from "../../lib/invoke";
import { stockProduct, stockWorkspace } from "../../testing/listRows";
import { offered, pick } from "../../testing/picker";
import { Inventory } from "./Inventory";
import type { Product, Workspace } from "./inventoryModel";

const inventory = vi.hoisted(() => ({ load: vi.fn(), kept: vi.fn(), change: vi.fn(), history: vi.fn() }));
vi.mock("./api", () => ({ inventoryApi: inventory }));
const others = vi.hoisted(() => ({
  employees: vi.fn(() => Promise.resolve([{ id: "e1", name: "Ana Souza", archived_at: null }])),
  orders: vi.fn(() => Promise.resolve([])),
}));
vi.mock("../registers/api", () => ({ registryApi: { employees: others.employees } }));
vi.mock("../service_orders/api", () => ({ serviceOrdersApi: { list: others.orders, get: vi.fn(() => Promise.resolve({ materials: [] })) } }));

const product = stockProduct({ id: "0a000000-0000-4000-8000-000000000001", minimum_milli: 2000, version: 3 });

function workspace(products: Product[] = [product], movementsTotal = 0): Workspace {
  return stockWorkspace({ products, movements_total: movementsTotal });
}

function renderInventory(query = "") {
  const props = {
    onClearQuery: () => {},
    onDirty: vi.fn(),
    onBusy: vi.fn(),
    open: vi.fn(),
    workspace: null,
    canSave: true,
    initialArchived: false,
    initialTab: "products" as const,
    initialPurchaseId: null,
    initialOrderId: null,
  };
  const view = render(<Inventory query={query} {...props} />);
  return { ...props, rerender: (next: string) => view.rerender(<Inventory query={next} {...props} />) };
}

/** Opens the movement dialog of the product with the employee chosen and an entry typed. */
async function typeEntry(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByRole("button", { name: "Movimentar" }));
  const dialog = await screen.findByRole("dialog", { name: "Movimentar estoque" });
  await user.selectOptions(within(dialog).getByRole("combobox", { name: /^Funcionário que registra/ }), "e1");
  await user.clear(within(dialog).getByLabelText("Quantidade"));
  await user.type(within(dialog).getByLabelText("Quantidade"), "12,5");
  await user.type(within(dialog).getByLabelText("Motivo do registro"), "Compra no balcão");
  await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
  return dialog;
}

describe("the inventory screen", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    inventory.load.mockResolvedValue(workspace());
  });

  it("loads once after the typing stops and shows only the latest answer", async () => {
    vi.useFakeTimers();
    try {
      let answerEarly: (value: Workspace) => void = () => {};
      inventory.load.mockImplementationOnce(() => new Promise((resolve) => (answerEarly = resolve)));
      const view = renderInventory("fi");
      await act(() => vi.advanceTimersByTimeAsync(130));
      expect(inventory.load).toHaveBeenCalledTimes(1);
      view.rerender("fil");
      view.rerender("filt");
      view.rerender("filtro");
      await act(() => vi.advanceTimersByTimeAsync(240));
      expect(inventory.load).toHaveBeenCalledTimes(1);
      await act(() => vi.advanceTimersByTimeAsync(10));
      expect(inventory.load).toHaveBeenCalledTimes(2);
      expect(inventory.load).toHaveBeenLastCalledWith({ query: "filtro", offset: 0, limit: 50, reservation_order_id: null });
      vi.useRealTimers();
      await screen.findByText("FLT-01");
      // The first load's late answer is dropped.
      await act(async () => answerEarly(workspace([{ ...product, id: "x", sku: "OLD-9" }])));
      expect(screen.queryByText("OLD-9")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("sends a change whose answer was lost again with the same envelope, and closes on the repeat's answer", async () => {
    const user = userEvent.setup();
    inventory.change.mockRejectedValueOnce(new TransportError("reset")).mockResolvedValueOnce({ changed_id: product.id, workspace: workspace() });
    const { onDirty, onBusy } = renderInventory();
    const dialog = await typeEntry(user);

    await within(dialog).findByText(/^Resposta não confirmada\./);
    expect(within(dialog).getByLabelText("Quantidade")).toBeDisabled();
    await user.click(within(dialog).getByRole("button", { name: "Repetir mesma operação" }));

    await screen.findByText("Operação registrada e preservada no histórico local.");
    expect(screen.queryByRole("dialog")).toBeNull();
    const [first, second] = inventory.change.mock.calls.map(([envelope]) => envelope);
    expect(second).toBe(first);
    expect(first).toMatchObject({
      employee_id: "e1",
      action: "movement_create",
      entity_id: product.id,
      expected_version: 3,
      payload: { kind: "in", quantity_milli: 12500n, notes: "Compra no balcão", order_id: null, material_id: null },
    });
    await waitFor(() => expect(onDirty).toHaveBeenLastCalledWith(false));
    expect(onBusy).toHaveBeenCalledWith(true);
    expect(onBusy).toHaveBeenLastCalledWith(false);
  });

  it("shows the success text once the reload after a change has finished", async () => {
    const user = userEvent.setup();
    inventory.change.mockResolvedValueOnce({ changed_id: product.id });
    renderInventory();
    await screen.findByRole("button", { name: "Movimentar" });
    let finishReload: (value: Workspace) => void = () => {};
    inventory.load.mockImplementationOnce(() => new Promise((resolve) => (finishReload = resolve)));
    await typeEntry(user);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.queryByText("Operação registrada e preservada no histórico local.")).toBeNull();
    await act(async () => finishReload(workspace()));
    expect(await screen.findByText("Operação registrada e preservada no histórico local.")).toBeInTheDocument();
  });

  it("sends a long search text as typed and shows the core's refusal", async () => {
    const long = "a".repeat(201);
    inventory.load.mockImplementation((read: { query: string }) =>
      read.query === long ? Promise.reject("Informe entre 0 e 200 caracteres.") : Promise.resolve(workspace()));
    renderInventory(long);
    expect(await screen.findByRole("alert")).toHaveTextContent("Informe entre 0 e 200 caracteres.");
    expect(inventory.load).toHaveBeenCalledWith(expect.objectContaining({ query: long }));
  });

  it("closes on a stale version, reloads and keeps the sentence shown", async () => {
    const user = userEvent.setup();
    const stale = "Registro alterado. Atualize a ficha antes de salvar.";
    inventory.change.mockRejectedValueOnce(stale);
    renderInventory();
    await typeEntry(user);

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(await screen.findByRole("alert")).toHaveTextContent(stale);
    await waitFor(() => expect(inventory.load.mock.calls.length).toBeGreaterThanOrEqual(2));
    expect(screen.getByRole("alert")).toHaveTextContent(stale);
  });

  it("keeps a sentence of the core in the open dialog and sends a new request next time", async () => {
    const user = userEvent.setup();
    inventory.change.mockRejectedValueOnce("Saldo insuficiente. Estoque negativo não é permitido.").mockResolvedValueOnce({ changed_id: product.id });
    renderInventory();
    const dialog = await typeEntry(user);
    await within(dialog).findByText("Saldo insuficiente. Estoque negativo não é permitido.");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
    await screen.findByText("Operação registrada e preservada no histórico local.");
    const [first, second] = inventory.change.mock.calls.map(([envelope]) => envelope as { request_id: string });
    expect(second!.request_id).not.toBe(first!.request_id);
  });

  it.each([
    ["Movimentar", "Movimentar estoque", "Quantidade", "1.250,5", "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["Editar", "Produto do estoque", "Estoque mínimo", "2,0001", "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["Editar", "Produto do estoque", "Preço de venda sugerido (R$)", "1.250,00", "Informe número positivo com até 2 casas, sem separador de milhar."],
  ])("'%s' refuses '%s' %s typed %j beside the field, marked, with the focus on it", async (button, title, label, text, sentence) => {
    const user = userEvent.setup();
    renderInventory();
    await user.click(await screen.findByRole("button", { name: button }));
    const dialog = await screen.findByRole("dialog", { name: title });
    await user.selectOptions(within(dialog).getByRole("combobox", { name: /^Funcionário que registra/ }), "e1");
    const field = within(dialog).getByLabelText(label);
    await user.clear(field);
    await user.type(field, text);
    await user.type(within(dialog).getByLabelText(/^Motivo do registro|^Nome do produto/), " x");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
    expect(inventory.change).not.toHaveBeenCalled();
    expect(field).toHaveAttribute("aria-invalid", "true");
    expect(field).toHaveAccessibleDescription(sentence);
    await waitFor(() => expect(field).toHaveFocus());
  });

  it("pages the movements through the core and returns to the first page on another tab", async () => {
    const user = userEvent.setup();
    inventory.load.mockResolvedValue(workspace([product], 170));
    renderInventory();
    await user.click(await screen.findByRole("tab", { name: "Movimentações" }));
    await screen.findByText("Página 1 · 170 registros");
    await user.click(screen.getByRole("button", { name: "Próxima" }));
    await user.click(await screen.findByRole("button", { name: "Próxima" }));
    await waitFor(() => expect(inventory.load).toHaveBeenLastCalledWith(expect.objectContaining({ offset: 100, limit: 50 })));
    await screen.findByText("Página 3 · 170 registros");
    await user.click(screen.getByRole("tab", { name: "Produtos" }));
    await waitFor(() => expect(inventory.load).toHaveBeenLastCalledWith(expect.objectContaining({ offset: 0 })));
    await screen.findByText("Página 1 · 1 registro");
  });

  it("reads the employees once and the orders only when the reservations need them, whatever the reloads", async () => {
    const user = userEvent.setup();
    renderInventory();
    await screen.findByText("Filtro de óleo");
    await user.click(screen.getByRole("button", { name: "Atualizar" }));
    await waitFor(() => expect(inventory.load).toHaveBeenCalledTimes(2));
    expect(others.orders).not.toHaveBeenCalled();
    await user.click(screen.getByRole("tab", { name: "Reservas por OS" }));
    await waitFor(() => expect(others.orders).toHaveBeenCalledTimes(1));
    const loads = inventory.load.mock.calls.length;
    await user.click(screen.getByRole("button", { name: "Atualizar" }));
    await waitFor(() => expect(inventory.load).toHaveBeenCalledTimes(loads + 1));
    expect(others.orders).toHaveBeenCalledTimes(1);
    expect(others.employees).toHaveBeenCalledTimes(1);
  });
});

describe("the order and product pickers", () => {
  const orders = [
    { id: "0b000000-0000-4000-8000-000000000007", number: 7, status: "delivered", vehicle: "Fiat Uno" },
    { id: "0b000000-0000-4000-8000-000000000003", number: 3, status: "in_progress", vehicle: "Ford Ka" },
    { id: "0b000000-0000-4000-8000-000000000005", number: 5, status: "completed", vehicle: "VW Gol" },
    { id: "0b000000-0000-4000-8000-000000000004", number: 4, status: "open", vehicle: "Fiat Argo" },
  ];
  beforeEach(() => {
    vi.clearAllMocks();
    const supplier = (id: string, name: string, archived_at: string | null = null) => ({ id, name, document: "", phone: "", email: "", address: "", notes: "", version: 1, archived_at });
    inventory.load.mockResolvedValue(
      stockWorkspace({
        products: [product, stockProduct({ id: "0a000000-0000-4000-8000-000000000002", sku: "PST-01", name: "Pastilha de freio" })],
        suppliers: [supplier("f1", "Peças Norte"), supplier("f2", "Antigo Ltda", "2026-01-01T00:00:00.000Z"), supplier("f3", "Distribuidora Sul")],
      }),
    );
    others.orders.mockResolvedValue(orders as never);
  });

  it.each([
    {
      kind: "Saída",
      dialog: "Movimentar estoque",
      picker: "OS de origem / destino",
      offers: ["Sem vínculo / saída manual", "OS 000003 · Ford Ka", "OS 000004 · Fiat Argo"],
    },
    {
      kind: "Devolução de OS",
      dialog: "Movimentar estoque",
      picker: "OS de origem / destino",
      offers: ["Sem vínculo / saída manual", "OS 000007 · Fiat Uno", "OS 000003 · Ford Ka", "OS 000005 · VW Gol", "OS 000004 · Fiat Argo"],
    },
    { kind: null, dialog: "Reservar estoque para OS", picker: "OS da reserva", offers: ["OS 000003 · Ford Ka", "OS 000004 · Fiat Argo"] },
  ])("$dialog ($kind) offers the orders of its statuses in the list's order, chosen by typing", async ({ kind, dialog: title, picker: name, offers }) => {
    const user = userEvent.setup();
    renderInventory();
    const [button] = await screen.findAllByRole("button", { name: kind ? "Movimentar" : "Reservar" });
    await user.click(button!);
    const dialog = await screen.findByRole("dialog", { name: title });
    if (kind) await user.selectOptions(within(dialog).getByRole("combobox", { name: "Tipo de movimentação" }), kind);
    const picker = within(dialog).getByRole("combobox", { name });
    await user.click(picker);
    await waitFor(() => expect(offered(picker)).toEqual(offers));
    await user.keyboard("{Escape}");
    await pick(user, picker, "OS 000004 · Fiat Argo", "argo");
    expect(picker).toHaveValue("OS 000004 · Fiat Argo");
  });

  it("offers the active suppliers and, on each purchase line, the active products, chosen by typing", async () => {
    const user = userEvent.setup();
    renderInventory();
    await screen.findByText("PST-01");
    await user.click(screen.getByRole("tab", { name: "Compras" }));
    await user.click(await screen.findByRole("button", { name: "Novo pedido" }));
    const dialog = await screen.findByRole("dialog", { name: "Pedido de compra" });
    const supplier = within(dialog).getByRole("combobox", { name: "Fornecedor" });
    await user.click(supplier);
    expect(offered(supplier)).toEqual(["Peças Norte", "Distribuidora Sul"]);
    await pick(user, supplier, "Distribuidora Sul", "sul");
    expect(supplier).toHaveValue("Distribuidora Sul");
    await user.click(within(dialog).getByRole("button", { name: "Adicionar item" }));
    const picker = within(dialog).getByRole("combobox", { name: "Produto (item 1)" });
    await user.click(picker);
    expect(offered(picker)).toEqual(["FLT-01 · Filtro de óleo (Unidade)", "PST-01 · Pastilha de freio (Unidade)"]);
    await user.keyboard("{Escape}");
    await pick(user, picker, "PST-01 · Pastilha de freio (Unidade)", "pastilha");
    expect(picker).toHaveValue("PST-01 · Pastilha de freio (Unidade)");
  });
});
