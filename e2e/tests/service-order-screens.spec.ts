// A service order run on screen through the real core: created from an approved estimate, its
// task assigned, started, paused and completed, a material and a note added, the order completed
// and delivered, both PDF versions saved, and a change refused once the order is closed. The host
// and the browser share São Paulo's zone; screenshots are left in e2e/screenshots/.
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { core, value } from "./support/ipc";
import { startSavingTestHost, type SavingTestHost } from "./support/testHost";
import { openOverview, pickOption, screenshotsAtBothSizes } from "./support/screens";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const zone = "America/Sao_Paulo";

test.describe.configure({ mode: "serial", timeout: 180_000 });
test.use({ timezoneId: zone, viewport: { width: 1360, height: 900 } });

let host: SavingTestHost;
let folder: string;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startSavingTestHost("service-order-screens", { TZ: zone });
  folder = host.saves;
});
test.afterAll(() => host.stop());

const shots = (page: Page, name: string) => screenshotsAtBothSizes(page, screenshotDir, name);

/** A São Paulo wall-clock time a few minutes from now, as a date-time field takes it. */
function localSoon(): string {
  const parts = new Intl.DateTimeFormat("en-CA", {
    timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hourCycle: "h23",
  }).formatToParts(new Date(Date.now() + 3 * 60_000));
  const part = (type: string) => parts.find((item) => item.type === type)!.value;
  return `${part("year")}-${part("month")}-${part("day")}T${part("hour")}:${part("minute")}`;
}

/** A 48 × 24 lossless WebP: the workshop's logo, which the PDF places as PNG. */
const webpLogo =
  "data:image/webp;base64,UklGRt4AAABXRUJQVlA4TNIAAAAvL8AFEF+gNJIUNnkEGRvAIVHMSBKc7N8Q7L0U67EG0raNZRt3dINsI9Xi7I/lbB7jA7j4n629Cav/UxGuAAEDBQe3tbatyVsmUDm1MwcVtTOADmC/oF1GQBbIoUvHfr/LAhH9Z+C2kSIv8x68AhHC80us4ZdIF+IQ/gAK4hTKACWErHrtuUUGcEL2tUqlsjbLAUbIoCK0z0YvgBBSkyoHYgzSqqKY2I1VI7uhqm3XUlXcM/fuUMuY23t7AdztPecAdfsuGVC4fcey8//g8f+EDwA=";

/** A customer with one vehicle, and an employee: their ids. */
async function registerPeople(page: Page, names: { customer: string; plate: string; employee: string }) {
  const customer = await value<string>(page, "save_customer", {
    name: names.customer, document: "", phone: "", email: "", address: "", notes: "",
  });
  const vehicle = await value<string>(page, "save_vehicle", {
    customer_id: customer, plate: names.plate, brand: "Fiat", model: "Uno", year: 2010, color: "", notes: "",
  });
  const employee = await value<string>(page, "save_employee", { name: names.employee, role: "", phone: "", email: "", notes: "" });
  return { customer, vehicle, employee };
}

async function seedApprovedEstimate(page: Page) {
  await value(page, "save_workshop", {
    name: "Oficina Conceição", phone: "11 5555-0000", email: "", address: "Rua das Flores, 10", logo: webpLogo,
  });
  const { customer, vehicle, employee } = await registerPeople(page, {
    customer: "Marta Quintela", plate: "ABC1D23", employee: "Rui Damasceno",
  });
  const draft = await value<any>(page, "save_estimate", {
    id: null, expected_version: null, customer_id: customer, vehicle_id: vehicle, employee_id: employee, inspection_id: null,
    issue_date: "2026-03-02", valid_until: "2026-03-17", notes: "", conditions: "", discount_kind: "percent", discount_value: 0,
    items: [
      { category: "brakes", category_label: "", description: "Trocar pastilhas dianteiras", unit: "service",
        quantity_milli: 1000, price_cents: 18000, cost_cents: null, notes: "" },
      { category: "parts", category_label: "", description: "Jogo de pastilhas", unit: "unit",
        quantity_milli: 1000, price_cents: 12345, cost_cents: null, notes: "" },
    ],
  });
  const act = (detail: any, action: string) => ({
    id: detail.id, expected_version: detail.version, action, employee_id: employee,
    occurred_at: "2026-03-03T10:15", representative: "Marta", channel: "phone", notes: "", reference: "",
  });
  const issued = await value<any>(page, "act_estimate", act(draft, "issued"));
  await value(page, "act_estimate", act(issued, "approved"));
}

async function openOrders(page: Page) {
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Ordens de Serviço/ }).click();
  await expect(page.getByText("Consultando SQLite…")).toHaveCount(0);
}

/** Shows one of the record's tabs. */
const tab = (page: Page, name: string) =>
  page.getByRole("navigation", { name: "Seções da OS" }).getByRole("button", { name, exact: true }).click();

const saved = (page: Page) => expect(page.getByText("Operação registrada no SQLite e no histórico da OS.")).toBeVisible();

async function moveOrder(page: Page, button: string, delivery?: string) {
  await page.getByRole("button", { name: button, exact: true }).click();
  const dialog = page.getByRole("dialog");
  if (delivery) await dialog.getByLabel("Data e hora da entrega").fill(delivery);
  await dialog.getByRole("checkbox", { name: "Confirmo esta mudança de status." }).check();
  await dialog.getByRole("button", { name: "Confirmar mudança" }).click();
  await expect(dialog).toHaveCount(0);
  await saved(page);
}

async function editTask(page: Page, status: string, responsible?: string) {
  await page.getByRole("button", { name: "Editar tarefa Trocar pastilhas dianteiras" }).click();
  const dialog = page.getByRole("dialog", { name: "Tarefa da OS" });
  if (responsible) await dialog.getByLabel("Funcionário responsável pela tarefa").selectOption({ label: responsible });
  await dialog.getByLabel("Status da tarefa").selectOption({ label: status });
  await dialog.getByRole("button", { name: "Salvar tarefa" }).click();
  await expect(dialog).toHaveCount(0);
  await saved(page);
}

test("an order runs on screen from the approved estimate to delivery, with both PDFs", async ({ page }) => {
  await page.goto(host.url);
  await seedApprovedEstimate(page);
  await openOrders(page);
  await expect(page.getByText("Nenhuma OS encontrada")).toBeVisible();
  await shots(page, "service-orders-empty");

  await page.getByRole("button", { name: "Nova OS" }).click();
  const create = page.getByRole("dialog", { name: "Nova Ordem de Serviço" });
  await pickOption(create.getByRole("combobox", { name: "Revisão aprovada" }), "000001 / R1 — Marta Quintela — ABC1D23", "Marta");
  await expect(create.getByLabel("Responsável pela OS")).toHaveValue(/.+/);
  await create.getByLabel("Previsão de entrega").fill("2026-04-10");
  await create.getByLabel("Observações operacionais").fill("Barulho ao frear");
  await shots(page, "service-orders-create");
  await create.getByRole("button", { name: "Criar ou abrir OS vinculada" }).click();
  await expect(page.getByText("OS registrada no SQLite.")).toBeVisible();
  await expect(page.getByRole("heading", { name: /OS 000001/ })).toBeVisible();
  await expect(page.getByText("Orçamento 000001 / revisão 1 aprovada")).toBeVisible();
  await expect(page.getByRole("combobox", { name: /Funcionário que registra a operação/ })).toHaveValue(/.+/);
  await shots(page, "service-orders-record");

  await moveOrder(page, "Aberta");
  await moveOrder(page, "Em execução");

  await tab(page, "Serviços");
  await editTask(page, "Em execução", "Rui Damasceno");
  await editTask(page, "Pausada");
  await editTask(page, "Em execução");
  await page.getByRole("button", { name: "Editar tarefa Trocar pastilhas dianteiras" }).click();
  await shots(page, "service-orders-task");
  await page.getByRole("dialog").getByLabel("Status da tarefa").selectOption({ label: "Concluída" });
  await page.getByRole("dialog").getByRole("button", { name: "Salvar tarefa" }).click();
  await saved(page);
  await expect(page.getByRole("article", { name: "Trocar pastilhas dianteiras" })).toContainText("Concluída · Prioridade Normal");
  await expect(page.getByRole("article", { name: "Trocar pastilhas dianteiras" })).toContainText("Início: ");

  await tab(page, "Peças e materiais");
  await page.getByRole("button", { name: "Registrar material" }).click();
  const material = page.getByRole("dialog", { name: "Peça ou material operacional" });
  await material.getByLabel("Descrição do material").fill("Fluido de freio DOT 4");
  await material.getByLabel("Quantidade").fill("0.5");
  await material.getByLabel("Unidade").selectOption({ label: "Litro" });
  await material.getByRole("button", { name: "Salvar material" }).click();
  await saved(page);
  await expect(page.getByRole("table", { name: "Peças e materiais informados" })).toContainText("0,500 Litro");
  await shots(page, "service-orders-materials");

  await tab(page, "Andamento");
  await page.getByLabel("Observação operacional ou ocorrência").fill("Cliente autorizou teste de rodagem");
  await page.getByRole("button", { name: "Registrar ocorrência" }).click();
  await saved(page);
  await expect(page.getByText("Cliente autorizou teste de rodagem")).toBeVisible();

  await moveOrder(page, "Concluir OS");
  await moveOrder(page, "Registrar entrega", localSoon());
  await expect(page.getByText(/^Entregue$/).first()).toBeVisible();
  await tab(page, "Histórico");
  await expect(page.getByText("Status alterado")).toHaveCount(4);
  await shots(page, "service-orders-history");

  await tab(page, "Documentos");
  const file = path.join(folder, "OS-000001.pdf");
  await page.getByRole("button", { name: "Salvar PDF offline" }).click();
  await expect(page.getByText(`PDF salvo em ${file}`)).toBeVisible();
  const customer = readFileSync(file);
  await page.getByRole("checkbox", { name: /Versão operacional interna/ }).check();
  await page.getByRole("button", { name: "Salvar PDF offline" }).click();
  await expect(page.getByText(`PDF salvo em ${file}`)).toBeVisible();
  const internal = readFileSync(file);
  for (const bytes of [customer, internal]) {
    expect(bytes.subarray(0, 5).toString("latin1")).toBe("%PDF-");
    expect(bytes.toString("latin1")).toContain("/Subtype /Image"); // the WebP logo, placed as PNG
  }
  // The internal version adds the history: more to print.
  expect(internal.length).toBeGreaterThan(customer.length);
  await shots(page, "service-orders-documents");

  // The closed order refuses any change but a correction; the screen offers only that.
  const order = (await value<any[]>(page, "list_service_orders"))[0];
  const current = await value<any>(page, "get_service_order", { id: order.id });
  const refused = await core(page, "change_service_order", {
    id: current.id, expected_version: current.version, employee_id: current.employee_id, action: "note",
    payload: { notes: "Depois da entrega" }, request_id: "7d7f1b64-1f8e-4c55-9a0e-3f3c2a1b0c9d", source: "order_form",
  });
  expect(refused).toEqual({ ok: false, value: "OS encerrada: registre correção rastreável no histórico." });
  await tab(page, "Histórico");
  await page.getByLabel("Correção posterior (não altera os registros encerrados)").fill("Placa conferida na entrega");
  await page.getByRole("button", { name: "Registrar correção no histórico" }).click();
  await saved(page);
  await expect(page.getByText("Correção rastreável registrada")).toBeVisible();

  await page.locator(".so-header").getByRole("button", { name: "Ordens de Serviço" }).click();
  await expect(page.getByRole("button", { name: "Abrir OS 000001" })).toBeVisible();
  await expect(page.getByRole("table", { name: "Ordens de Serviço" })).toContainText("000001 / R1");
  await shots(page, "service-orders-list");

  // "Gerenciar estoque desta OS": the inventory opens on its products with this order chosen for
  // reservations, so its reservations are the ones listed. A new reservation needs an open order:
  // this delivered one is not proposed, and confirming without one is refused before sending.
  await value(page, "change_inventory", {
    request_id: randomUUID(), employee_id: current.employee_id, action: "product_save", entity_id: null, expected_version: null,
    payload: { sku: "FLU-DOT4", name: "Fluido de freio DOT 4", unit: "liter", minimum_milli: 0 },
  });
  await page.getByRole("button", { name: "Abrir OS 000001" }).click();
  await tab(page, "Peças e materiais");
  const scoped = page.waitForRequest(
    (request) => request.url().endsWith("/ipc/load_inventory") && request.postDataJSON().input.reservation_order_id === order.id,
  );
  await page.getByRole("button", { name: "Gerenciar estoque desta OS" }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Estoque e compras" })).toBeVisible();
  await scoped;
  await expect(page.getByRole("tab", { name: "Produtos" })).toHaveAttribute("aria-selected", "true");
  await page.getByRole("tab", { name: "Reservas por OS" }).click();
  await expect(page.getByRole("combobox", { name: "Filtrar reservas por OS" })).toHaveValue(/^OS 000001 · /);
  await shots(page, "service-orders-inventory");
  await page.getByRole("tab", { name: "Produtos" }).click();
  await page.getByRole("row").filter({ hasText: "FLU-DOT4" }).getByRole("button", { name: "Reservar" }).click();
  const reserve = page.getByRole("dialog", { name: "Reservar estoque para OS" });
  await expect(reserve.getByRole("combobox", { name: "OS da reserva" })).toHaveValue("");
  await reserve.getByRole("combobox", { name: /^Funcionário que registra/ }).selectOption({ label: "Rui Damasceno" });
  await reserve.getByLabel("Motivo do registro").fill("Fluido para a revisão");
  const sent = { change: false };
  page.on("request", (request) => {
    if (request.url().endsWith("/ipc/change_inventory")) sent.change = true;
  });
  await reserve.getByRole("button", { name: "Confirmar e registrar" }).click();
  await expect(reserve.getByRole("alert")).toHaveText("Selecione a OS da reserva.");
  expect(sent.change).toBe(false);
  await shots(page, "service-orders-reserve-refused");
});

test("the order list keeps every status badge and the page whole in a smaller window", async ({ page }) => {
  await page.goto(host.url);
  const { customer, vehicle, employee } = await registerPeople(page, {
    customer: "Distribuidora Cristal de Autopeças e Serviços Ltda.", plate: "QWE2R34", employee: "Francisco Andrade Vasconcelos",
  });
  // The longest status label, "Aguardando peças", on the newest order.
  const order = await value<{ id: string; version: number }>(page, "create_service_order", {
    request_id: "3c1f9a52-6b0e-4d7a-9f21-5e8b7c4d2a10", customer_id: customer, vehicle_id: vehicle, due_date: "", notes: "",
  });
  let version = order.version;
  for (const [status, request] of [["open", "3c1f9a52-6b0e-4d7a-9f21-5e8b7c4d2a11"], ["waiting_parts", "3c1f9a52-6b0e-4d7a-9f21-5e8b7c4d2a12"]]) {
    const changed = await value<{ version: number }>(page, "change_service_order", {
      id: order.id, expected_version: version, request_id: request, employee_id: employee, action: "status",
      payload: { status, confirmed: true, notes: "", delivered_at: "" }, source: "order_form",
    });
    version = changed.version;
  }
  await openOrders(page);
  const table = page.getByRole("table", { name: "Ordens de Serviço" });
  await expect(table.getByText("Aguardando peças")).toBeVisible();
  for (const [width, height] of [[1180, 900], [900, 650]] as const) {
    await page.setViewportSize({ width, height });
    // Each badge lies inside its cell, which clips what passes its edge.
    const overflowing = await table.locator(".so-badge").evaluateAll((badges) =>
      badges.flatMap((badge) => {
        const inner = badge.getBoundingClientRect();
        const cell = badge.closest('[role="cell"]')!.getBoundingClientRect();
        return inner.left >= cell.left && inner.right <= cell.right ? [] : [badge.textContent];
      }),
    );
    expect(overflowing, `${width} px`).toEqual([]);
    // A list wider than the window scrolls inside its frame; the page itself never does.
    expect(await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), `${width} px`).toBe(0);
  }
  await shots(page, "service-orders-list-statuses");
});
