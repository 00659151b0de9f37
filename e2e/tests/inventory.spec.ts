// The inventory screen through the real core: a product created and stocked (the entry's answer
// lost once and the same envelope sent again), a supplier and a purchase order confirmed and
// received in part, stock reserved for a service order, consumed, and the consumption reversed;
// the history read and a stale edit refused. Screenshots are left in e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test, type Locator, type Page } from "@playwright/test";
import { core } from "./support/core";
import { openOverview, pickOption, screenshotsAtBothSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));

test.describe.configure({ mode: "serial", timeout: 180_000 });

let host: TestHost;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startTestHost("inventory-screen");
});
test.afterAll(() => host.stop());

const id = (serial: number) => `00000000-0000-4000-8000-${serial.toString().padStart(12, "0")}`;

async function value<T = any>(page: Page, name: string, input: unknown): Promise<T> {
  const answer = await core<T>(page, name, { input });
  expect(answer.ok, `${name}: ${JSON.stringify(answer.value)}`).toBe(true);
  return answer.value;
}

const idOf = (saved: any): string => (typeof saved === "string" ? saved : saved.id);

/** An employee, and an open service order for a registered vehicle with one material line. */
async function prepare(page: Page): Promise<{ employee: string; order: string }> {
  const employee = idOf(await value(page, "save_employee", { id: null, name: "Ana Estoquista", role: "", phone: "", email: "", notes: "" }));
  const customer = idOf(await value(page, "save_customer", { id: null, name: "Marta Quintela", document: "", phone: "", email: "", address: "", notes: "" }));
  const vehicle = idOf(
    await value(page, "save_vehicle", { id: null, customer_id: customer, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2010, color: "", notes: "" }),
  );
  const created = await value(page, "create_service_order", {
    request_id: id(1), customer_id: customer, vehicle_id: vehicle, due_date: "2026-04-10", notes: "Freios",
  });
  const change = (version: number, request: number, action: string, payload: unknown) =>
    value(page, "change_service_order", { id: created.id, expected_version: version, request_id: id(request), employee_id: employee, action, payload });
  await change(1, 2, "material", { id: id(50), description: "Pastilha dianteira", quantity_milli: 2000, unit: "unit", notes: "", status: "planned" });
  await change(2, 3, "status", { status: "open", confirmed: true, notes: "Liberada para execução", delivered_at: "" });
  return { employee, order: created.id };
}

async function openInventory(page: Page) {
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Estoque e compras/ }).click();
  await expect(page.getByRole("tablist", { name: "Estoque e compras" })).toBeVisible();
  await expect(page.getByText("Consultando estoque local…")).toHaveCount(0);
}

const shots = (page: Page, name: string) => screenshotsAtBothSizes(page, screenshotDir, `inventory-${name}`);

const saved = "Operação registrada e preservada no histórico local.";
const employeeSelect = (dialog: Locator) => dialog.getByRole("combobox", { name: /^Funcionário que registra/ });
const tab = (page: Page, name: string) => page.getByRole("tab", { name });

async function confirmDialog(page: Page, dialog: Locator) {
  await dialog.getByRole("button", { name: "Confirmar e registrar" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText(saved)).toBeVisible();
}

test("stock is kept on screen from a new product to a reversed consumption", async ({ page }) => {
  await page.goto(host.url);
  const { employee } = await prepare(page);
  await openInventory(page);
  await expect(page.getByText("Nenhum registro nesta consulta")).toBeVisible();

  // A product.
  await page.getByRole("button", { name: "Novo produto" }).click();
  let dialog = page.getByRole("dialog", { name: "Produto do estoque" });
  await employeeSelect(dialog).selectOption({ label: "Ana Estoquista" });
  await dialog.getByLabel("Código do produto").fill("PST-01");
  await dialog.getByLabel("Nome do produto").fill("Pastilha de freio");
  await dialog.getByLabel("Categoria do produto").fill("Freios");
  await dialog.getByLabel("Estoque mínimo").fill("2");
  await shots(page, "product-dialog");
  await confirmDialog(page, dialog);
  const productRow = page.getByRole("row").filter({ hasText: "PST-01" });
  await expect(productRow).toContainText("Abaixo do mínimo");
  await expect(page.locator(".inventory-metric").first()).toContainText("1");

  // An entry whose answer is lost: the same envelope is sent again and applied once.
  await productRow.getByRole("button", { name: "Movimentar" }).click();
  dialog = page.getByRole("dialog", { name: "Movimentar estoque" });
  await expect(employeeSelect(dialog)).toHaveValue(employee);
  await dialog.getByLabel("Quantidade").fill("10");
  await dialog.getByLabel("Motivo do registro").fill("Compra no balcão");
  const sent: string[] = [];
  await page.route("**/ipc/change_inventory", async (route) => {
    sent.push(route.request().postData() ?? "");
    await route.fetch();
    await route.abort("connectionreset");
  });
  await dialog.getByRole("button", { name: "Confirmar e registrar" }).click();
  await expect(dialog.getByText(/^Resposta não confirmada\./)).toBeVisible();
  await expect(dialog.getByLabel("Quantidade")).toBeDisabled();
  await shots(page, "unconfirmed");
  await page.unroute("**/ipc/change_inventory");
  page.on("request", (request) => {
    if (request.url().endsWith("/ipc/change_inventory")) sent.push(request.postData() ?? "");
  });
  await dialog.getByRole("button", { name: "Repetir mesma operação" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText(saved)).toBeVisible();
  expect(sent).toHaveLength(2);
  expect(JSON.parse(sent[1]!).input.request_id).toBe(JSON.parse(sent[0]!).input.request_id);
  expect((await value(page, "load_inventory", {})).movements_total).toBe(1);
  await expect(productRow).toContainText("10,000");
  await expect(productRow).toContainText("Ativo");

  // A supplier and a purchase order, confirmed and received in part.
  await tab(page, "Fornecedores").click();
  await page.getByRole("button", { name: "Novo fornecedor" }).click();
  dialog = page.getByRole("dialog", { name: "Fornecedor" });
  await dialog.getByLabel("Nome do fornecedor").fill("Distribuidora Sul");
  await dialog.getByLabel("Telefone").fill("(51) 3333-4444");
  await confirmDialog(page, dialog);
  await expect(page.getByRole("row").filter({ hasText: "Distribuidora Sul" })).toContainText("Ativo");

  await tab(page, "Compras").click();
  await page.getByRole("button", { name: "Novo pedido" }).click();
  dialog = page.getByRole("dialog", { name: "Pedido de compra" });
  await pickOption(dialog.getByRole("combobox", { name: "Fornecedor" }), "Distribuidora Sul", "Sul");
  await dialog.getByRole("button", { name: "Adicionar item" }).click();
  await pickOption(dialog.getByRole("combobox", { name: "Produto (item 1)" }), "PST-01 · Pastilha de freio (Unidade)", "PST-01");
  await dialog.getByLabel("Quantidade 1").fill("5");
  await dialog.getByLabel("Custo unitário R$ 1").fill("12,50");
  await shots(page, "purchase-dialog");
  await confirmDialog(page, dialog);
  const panel = page.getByRole("region", { name: "Pedido de compra" });
  await expect(panel.getByRole("heading")).toHaveText("Pedido 000001 · Rascunho");
  await expect(panel).toContainText("Distribuidora Sul · R$ 62,50");

  await panel.getByRole("button", { name: "Confirmar pedido" }).click();
  dialog = page.getByRole("dialog", { name: "Confirmar situação do pedido" });
  await expect(dialog).toContainText("Confirmar o pedido congela seus itens e custos.");
  await dialog.getByLabel("Motivo do registro").fill("Pedido enviado");
  await confirmDialog(page, dialog);
  await expect(panel.getByRole("heading")).toHaveText("Pedido 000001 · Confirmado");
  await expect(page.locator(".inventory-metric").nth(1)).toContainText("1");

  await panel.getByRole("button", { name: "Receber itens" }).click();
  dialog = page.getByRole("dialog", { name: "Receber compra" });
  await expect(dialog).toContainText("Pedido 1 · informe somente as quantidades recebidas agora.");
  await dialog.getByLabel(/saldo 5,000/).fill("2");
  await dialog.getByLabel("Motivo do registro").fill("Primeira entrega");
  await shots(page, "receipt-dialog");
  await confirmDialog(page, dialog);
  await expect(panel.getByRole("heading")).toHaveText("Pedido 000001 · Recebido parcialmente");
  await expect(panel.getByRole("row").filter({ hasText: "Pastilha de freio" })).toContainText("2,000");
  await shots(page, "purchase-panel");

  // Stock reserved for the order, part of it consumed, the consumption reversed.
  await tab(page, "Produtos").click();
  await expect(productRow).toContainText("12,000");
  await productRow.getByRole("button", { name: "Reservar" }).click();
  dialog = page.getByRole("dialog", { name: "Reservar estoque para OS" });
  await pickOption(dialog.getByRole("combobox", { name: "OS da reserva" }), "OS 000001 · Fiat Uno", "000001");
  await dialog.getByRole("combobox", { name: /^Material reservado/ }).selectOption({ label: "Pastilha dianteira" });
  await dialog.getByLabel("Quantidade a reservar").fill("3");
  await dialog.getByLabel("Motivo do registro").fill("Troca de pastilhas");
  await confirmDialog(page, dialog);
  await expect(productRow).toContainText("3,000");
  await expect(productRow).toContainText("9,000");

  await tab(page, "Reservas por OS").click();
  const reservationRow = page.getByRole("row").filter({ hasText: "PST-01" });
  await expect(reservationRow).toContainText("Pastilha dianteira");
  await reservationRow.getByRole("button", { name: "Consumir" }).click();
  dialog = page.getByRole("dialog", { name: "Consumir reserva na OS" });
  await expect(dialog.getByLabel("Quantidade a consumir")).toHaveValue("3,000");
  await dialog.getByLabel("Quantidade a consumir").fill("1");
  await dialog.getByLabel("Motivo do registro").fill("Aplicada no veículo");
  await confirmDialog(page, dialog);
  await expect(reservationRow).toContainText("2,000 Unidade");
  await shots(page, "reservations");

  await tab(page, "Movimentações").click();
  const consumption = page.getByRole("row").filter({ hasText: "Aplicada no veículo" });
  await expect(consumption).toContainText("-1,000 Unidade");
  await expect(consumption.getByRole("button", { name: "OS 000001" })).toBeVisible();
  await consumption.getByRole("button", { name: "Estornar" }).click();
  dialog = page.getByRole("dialog", { name: "Estornar movimentação" });
  await expect(dialog).toContainText("Será criado um movimento contrário de 1,000.");
  await dialog.getByLabel("Motivo do registro").fill("Peça não usada");
  await confirmDialog(page, dialog);
  await expect(consumption.getByRole("button", { name: "Estornar" })).toHaveCount(0);
  await expect(page.getByRole("row").filter({ hasText: "Peça não usada" })).toContainText("Estorno");
  await shots(page, "movements");

  // The product's history.
  await tab(page, "Produtos").click();
  await productRow.getByRole("button", { name: "Histórico" }).click();
  const history = page.getByRole("dialog", { name: "Histórico de estoque e compras" });
  await expect(history.getByText("Movimentação estornada")).toBeVisible();
  await expect(history.getByText("Estoque reservado para OS")).toBeVisible();
  await expect(history).toContainText("Troca de pastilhas · Quantidade: 3,000 · Reservado restante: 3,000");
  await expect(history).toContainText(/Página 1 · \d+ eventos/);
  await shots(page, "history");
  await history.getByRole("button", { name: "Fechar cadastro" }).click();
  await expect(productRow).toContainText("12,000");
});

test("an edit of a record changed meanwhile closes, reloads and keeps the sentence", async ({ page }) => {
  await openInventory(page);
  const productRow = page.getByRole("row").filter({ hasText: "PST-01" });
  await productRow.getByRole("button", { name: "Editar" }).click();
  const dialog = page.getByRole("dialog", { name: "Produto do estoque" });
  await dialog.getByLabel("Nome do produto").fill("Pastilha de freio dianteira");

  const product = (await value(page, "load_inventory", {})).products[0];
  const employees = await value<any[]>(page, "list_employees", undefined);
  await value(page, "change_inventory", {
    request_id: id(900), employee_id: employees[0].id, action: "movement_create", entity_id: product.id,
    expected_version: product.version, payload: { kind: "in", quantity_milli: 1000, notes: "Entrada paralela" },
  });
  await employeeSelect(dialog).selectOption({ label: "Ana Estoquista" });
  await dialog.getByRole("button", { name: "Confirmar e registrar" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("alert")).toHaveText("Registro alterado. Atualize a ficha antes de salvar.");
  await expect(productRow).toContainText("13,000");
  await expect(productRow).toContainText("Pastilha de freio");
  await expect(productRow).not.toContainText("dianteira");
});
