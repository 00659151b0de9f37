// The production board through the real core: an order dragged with the mouse to "Em execução",
// a task moved across status columns with the keyboard and with the mouse, blocked (a note too
// short first, which the core refuses and the dialog lets the user mend), released, placed on
// the stage board and an order taken through its statuses by the move menu. Screenshots of both
// boards at both window sizes are left in e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test, type Locator, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { startTestHost, type TestHost } from "./support/testHost";
import { openOverview } from "./support/screens";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));

test.describe.configure({ mode: "serial", timeout: 180_000 });

let host: TestHost;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startTestHost("production-board");
});
test.afterAll(() => host.stop());

const id = (serial: number) => `00000000-0000-4000-8000-${serial.toString().padStart(12, "0")}`;
const idOf = (saved: unknown): string => (typeof saved === "string" ? saved : (saved as { id: string }).id);
const civil = (shift: number) => new Date(Date.now() + shift * 86_400_000).toISOString().slice(0, 10);

interface Workshop {
  actor: string;
  orders: Record<string, string>;
}

/** Orders in several statuses with their tasks, recorded by Ana Souza. */
async function registerWorkshop(page: Page): Promise<Workshop> {
  const actor = idOf(await value(page, "save_employee", { id: null, name: "Ana Souza", role: "", phone: "", email: "", notes: "" }));
  const painter = idOf(await value(page, "save_employee", { id: null, name: "Bruno Reis", role: "", phone: "", email: "", notes: "" }));
  let serial = 1;
  const orders: Record<string, string> = {};
  const change = async (order: string, action: string, payload: unknown) => {
    const { version } = await value<{ version: number }>(page, "get_service_order", { id: order });
    await value(page, "change_service_order", {
      id: order, expected_version: version, request_id: id(serial++), employee_id: actor, action, payload,
    });
  };
  const status = (order: string, target: string) => change(order, "status", { status: target, confirmed: true, notes: "", delivered_at: "" });
  const task = (order: string, taskSerial: number, description: string, specialty: string, extra: Record<string, unknown> = {}) =>
    change(order, "task", {
      id: id(1000 + taskSerial), description, specialty, employee_id: null, priority: "normal", status: "pending", due_date: "",
      notes: "", ...extra,
    });
  const people = [
    ["Marta Quintela", "ABC1D23", "Uno"],
    ["Rui Damasceno", "QWE2R34", "Onix"],
    ["Célia Prado", "RTY3U45", "HB20"],
    ["Otávio Lins", "UIO4P56", "Strada"],
    ["Lia Campos", "PAS5D67", "Corolla"],
  ];
  for (const [index, [name, plate, model]] of people.entries()) {
    const customer = idOf(await value(page, "save_customer", { id: null, name, document: "", phone: "", email: "", address: "", notes: "" }));
    const vehicle = idOf(await value(page, "save_vehicle", {
      id: null, customer_id: customer, plate, brand: "Marca", model, year: 2018, color: "", notes: "",
    }));
    const created = await value<{ id: string }>(page, "create_service_order", {
      request_id: id(serial++), customer_id: customer, vehicle_id: vehicle, due_date: civil(index - 1), notes: "",
    });
    orders[plate!] = created.id;
  }
  // 1: a draft. 2: open, with a pending task. 3: in progress, with two tasks. 4: waiting for parts. 5: completed.
  await status(orders.QWE2R34!, "open");
  await task(orders.QWE2R34!, 1, "Alinhar direção", "tires");
  await status(orders.RTY3U45!, "open");
  await status(orders.RTY3U45!, "in_progress");
  await task(orders.RTY3U45!, 2, "Pintar porta traseira", "paint", { employee_id: painter });
  await task(orders.RTY3U45!, 3, "Trocar pastilhas", "brakes", { employee_id: painter, priority: "urgent", due_date: civil(-2) });
  await task(orders.RTY3U45!, 3, "Trocar pastilhas", "brakes", { employee_id: painter, priority: "urgent", due_date: civil(-2), status: "in_progress" });
  await status(orders.UIO4P56!, "open");
  await task(orders.UIO4P56!, 4, "Revisar ar-condicionado", "ac", { priority: "high" });
  await status(orders.UIO4P56!, "waiting_parts");
  await status(orders.PAS5D67!, "open");
  await status(orders.PAS5D67!, "in_progress");
  await task(orders.PAS5D67!, 5, "Trocar óleo", "maintenance", { employee_id: painter });
  await task(orders.PAS5D67!, 5, "Trocar óleo", "maintenance", { employee_id: painter, status: "in_progress" });
  await task(orders.PAS5D67!, 5, "Trocar óleo", "maintenance", { employee_id: painter, status: "completed" });
  await status(orders.PAS5D67!, "completed");
  return { actor, orders };
}

async function openBoard(page: Page) {
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Produção/ }).click();
  await expect(page.getByText(/OS no filtro · \d+ disponíveis/)).toBeVisible();
}

const board = (page: Page) => page.getByRole("region", { name: "Quadro de produção" });
const column = (page: Page, label: string) => board(page).getByRole("region", { name: new RegExp(`^${label} · \\d+$`) });
const orderCard = (page: Page, number: number) => board(page).getByRole("article", { name: `OS ${String(number).padStart(6, "0")}` });
const taskCard = (page: Page, description: string) => board(page).getByRole("article", { name: new RegExp(`^Tarefa ${description}, `) });
const dialog = (page: Page) => page.getByRole("dialog", { name: "Confirmar operação de produção" });

/** Presses the grip, carries the card over the column in small steps and lets go. */
async function dragWithMouse(page: Page, card: Locator, target: Locator) {
  const grip = await card.getByRole("button", { name: /^Mover / }).boundingBox();
  const drop = await target.boundingBox();
  await page.mouse.move(grip!.x + grip!.width / 2, grip!.y + grip!.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip!.x + 20, grip!.y + 20, { steps: 4 });
  await page.mouse.move(drop!.x + drop!.width / 2, drop!.y + 80, { steps: 12 });
  await page.mouse.up();
}

/** Chooses the actor, writes the note and confirms; waits for the board to show the result. */
async function confirm(page: Page, notes = "") {
  const form = dialog(page);
  await form.getByLabel("Funcionário que registra").selectOption({ label: "Ana Souza" });
  if (notes) await form.getByLabel("Motivo / observações").fill(notes);
  await form.getByRole("button", { name: "Confirmar e registrar" }).click();
  await expect(dialog(page)).toHaveCount(0);
  await expect(page.getByRole("status").filter({ hasText: "Movimentação confirmada no SQLite e no histórico da OS." })).toBeVisible();
  await expect(board(page)).toBeVisible();
}

async function shot(page: Page, name: string) {
  await page.screenshot({ path: `${screenshotDir}${name}.png`, fullPage: false });
}

test("orders and tasks move on the board by mouse, keyboard and menu, with blocks and releases", async ({ page }) => {
  await page.goto(host.url);
  const workshop = await registerWorkshop(page);
  await openBoard(page);

  // The order board: five columns without the closed ones; the completed order cannot be dragged.
  await expect(board(page).getByRole("region")).toHaveCount(5);
  await expect(orderCard(page, 5).getByRole("button", { name: "Mover OS 000005" })).toBeDisabled();
  await expect(orderCard(page, 5).getByRole("combobox", { name: `Mover para ${workshop.orders.PAS5D67}` })).toContainText("Entregue");
  await shot(page, "production-orders");

  await dragWithMouse(page, orderCard(page, 2), column(page, "Em execução"));
  await expect(dialog(page).getByText("OS 2 · Em execução")).toBeVisible();
  await shot(page, "production-dialog");
  await confirm(page, "Carro liberado para a oficina");
  await expect(column(page, "Em execução").getByRole("article", { name: "OS 000002" })).toBeVisible();

  // The task board by status: a pending task taken to "Em execução" with the keyboard.
  await page.getByRole("tab", { name: "Tarefas e etapas" }).click();
  await expect(board(page).getByRole("region")).toHaveCount(4);
  const alignment = taskCard(page, "Alinhar direção");
  await alignment.getByRole("button", { name: "Mover tarefa 000002" }).focus();
  await page.keyboard.press("Space");
  await expect(page.getByText("Movimentação iniciada.")).toBeAttached();
  // The columns are measured in the frames after the pick-up; an arrow key before that moves nothing.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.keyboard.press("ArrowRight");
  await expect(page.getByText("Escolha uma coluna permitida.")).toBeAttached();
  await page.keyboard.press("Enter");
  await expect(dialog(page).getByText("Alinhar direção · Em execução")).toBeVisible();
  await dialog(page).getByLabel("Responsável da tarefa").selectOption({ label: "Bruno Reis" });
  await confirm(page);
  await expect(column(page, "Em execução").getByRole("article", { name: /^Tarefa Alinhar direção/ })).toBeVisible();
  // The focus came back to the moved card's grip.
  await expect(taskCard(page, "Alinhar direção").getByRole("button", { name: "Mover tarefa 000002" })).toBeFocused();

  // With the mouse: a drop on a column the card may not reach does nothing.
  const painting = () => taskCard(page, "Pintar porta traseira");
  await dragWithMouse(page, painting(), column(page, "Pausada"));
  await expect(dialog(page)).toHaveCount(0);
  await dragWithMouse(page, painting(), column(page, "Em execução"));
  await confirm(page);
  await expect(column(page, "Em execução").getByRole("article", { name: /^Tarefa Pintar porta traseira/ })).toBeVisible();

  // A block whose note the core refuses: the dialog stays editable and the mended note goes through.
  await painting().getByRole("button", { name: "Bloquear" }).click();
  const form = dialog(page);
  await form.getByLabel("Funcionário que registra").selectOption({ label: "Ana Souza" });
  await form.getByLabel("Motivo / observações").fill("ab");
  await form.getByRole("button", { name: "Confirmar e registrar" }).click();
  await expect(form.getByText("Informe um motivo entre 3 e 2000 caracteres.")).toBeVisible();
  await expect(form.getByLabel("Motivo / observações")).toBeEnabled();
  await confirm(page, "Aguardando tinta do fornecedor");
  await expect(column(page, "Pausada").getByRole("article", { name: /^Tarefa Pintar porta traseira/ })).toContainText(
    "Aguardando peças Aguardando tinta do fornecedor",
  );
  await shot(page, "production-tasks-status");

  await painting().getByRole("button", { name: "Liberar bloqueio" }).click();
  await confirm(page, "Tinta chegou");
  await expect(painting()).not.toContainText("Aguardando tinta do fornecedor");
  await expect(column(page, "Pausada").getByRole("article", { name: /^Tarefa Pintar porta traseira/ })).toBeVisible();

  // The stage board: the first placement of the task, through its move menu.
  await page.getByLabel("Colunas").selectOption({ label: "Etapa técnica" });
  await expect(board(page).getByRole("region")).toHaveCount(11);
  await painting().getByRole("combobox", { name: /^Mover para / }).selectOption({ label: "Pintura" });
  await confirm(page);
  await expect(column(page, "Pintura").getByRole("article", { name: /^Tarefa Pintar porta traseira/ })).toBeVisible();
  await shot(page, "production-tasks-stage");

  await page.setViewportSize({ width: 900, height: 650 });
  await expect(board(page).getByRole("region")).toHaveCount(1);
  await page.getByLabel("Coluna visível").selectOption({ label: "Pintura (1)" });
  await shot(page, "production-tasks-stage-small");

  // The order board again: an order taken on through the menu; then the narrow window.
  await page.getByRole("tab", { name: "Quadro de OS" }).click();
  await page.setViewportSize({ width: 1360, height: 900 });
  await orderCard(page, 2).getByRole("combobox", { name: /^Mover para / }).selectOption({ label: "Aguardando peças" });
  await confirm(page, "Peça encomendada");
  await expect(column(page, "Aguardando peças").getByRole("article", { name: "OS 000002" })).toBeVisible();
  await page.setViewportSize({ width: 900, height: 650 });
  await expect(page.getByLabel("Coluna visível")).toBeVisible();
  await shot(page, "production-orders-small");

  const document = await value<{ events: { action: string }[] }>(page, "get_service_order", { id: workshop.orders.QWE2R34 });
  expect(document.events.map((event) => event.action).slice(-3)).toEqual(["status", "task", "status"]);
});
