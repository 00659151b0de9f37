// A workshop's day on screen, against a test host of its own started as a new installation: the
// set-up wizard; an employee, a customer and her vehicle; the reception inspection with a damage
// and a photograph; the estimate drafted from it, issued, approved, revised and approved again;
// the service order opened from it; its task moved on the production board; a purchase received
// and stock reserved and consumed for the order; the order completed, charged, paid in part and
// in full, and delivered; the return booked on the agenda; the dashboard and two reports read, a
// CSV and a PDF saved; a complete backup made, a customer added after it, the backup chosen and
// prepared for restore on a host restarted on the same data folder, that host closed to restore,
// and the next start found holding the whole day without the later customer. The folder pickers
// answer through their test variables, which a host reads once, hence a host per stage. One
// screenshot per step at 1360×900 is left in e2e/screenshots/day-NN-*.png.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Locator, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { pickOption } from "./support/screens";
import { startSavingTestHost, startTestHost, type TestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const zone = "America/Sao_Paulo";

test.describe.configure({ timeout: 600_000 });
// A step that cannot act fails within seconds instead of at the walk's end.
test.use({ timezoneId: zone, viewport: { width: 1360, height: 900 }, actionTimeout: 15_000 });

const root = mkdtempSync(path.join(os.tmpdir(), "velno-day-"));
const data = path.join(root, "dados");
const sets = path.join(root, "conjuntos");
const safety = path.join(root, "seguranca");
let host: TestHost;
test.beforeAll(() => {
  mkdirSync(screenshotDir, { recursive: true });
  for (const folder of [data, sets, safety]) mkdirSync(folder);
});
test.afterAll(async () => {
  if (host) {
    host.stop();
    await host.ended;
  }
  rmSync(root, { recursive: true, force: true });
});

let step = 0;
async function shot(page: Page, name: string) {
  step += 1;
  await page.screenshot({ path: `${screenshotDir}day-${String(step).padStart(2, "0")}-${name}.png` });
}

const heading = (page: Page) => page.getByRole("heading", { level: 1 });
async function go(page: Page, view: string) {
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: new RegExp(`^${view}`) }).click();
}

/** A São Paulo wall-clock time `minutes` from now, as a date-time field takes it. */
function localIn(minutes: number): string {
  const parts = new Intl.DateTimeFormat("en-CA", {
    timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hourCycle: "h23",
  }).formatToParts(new Date(Date.now() + minutes * 60_000));
  const part = (type: string) => parts.find((item) => item.type === type)!.value;
  return `${part("year")}-${part("month")}-${part("day")}T${part("hour")}:${part("minute")}`;
}

/** A photograph drawn in the page, as the file picker would hand it over. */
async function photograph(page: Page): Promise<Buffer> {
  const bytes = await page.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#2a6fd6";
    context.fillRect(0, 0, 640, 480);
    context.fillStyle = "#ffffff";
    context.fillRect(80, 80, 200, 120);
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((made) => resolve(made!), "image/jpeg", 0.9));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  return Buffer.from(bytes);
}

// The pickers draw only the entries in view: the text typed brings the entry into the list.
async function pickFrom(page: Page, field: Locator, option: string) {
  await field.fill(option);
  await page.getByRole("listbox").getByRole("option", { name: option, exact: true }).click();
}

const employee = "Ana Souza · Chefe de oficina";
const plate = "DIA1A23";

test("a workshop's day runs on screen from the first start to its backup restored after a restart", async ({ page }) => {
  const saving = await startSavingTestHost("day", { TZ: zone, VELNO_QA_MAINTENANCE_DESTINATION: sets }, data);
  host = saving;
  // First start: the wizard, walked to the end.
  await page.goto(host.url);
  await expect(heading(page)).toHaveText("Bem-vindo ao VELNO Vezivud");
  await shot(page, "welcome");
  await page.getByRole("button", { name: "Configurar minha oficina" }).click();
  await page.getByLabel("Nome da oficina").fill("Auto Center Silva");
  const next = async (title: string) => {
    await page.getByRole("button", { name: "Continuar", exact: true }).click();
    await expect(heading(page)).toHaveText(title);
  };
  await next("Seu perfil");
  await page.getByRole("button", { name: /Centro automotivo/ }).click();
  await next("Serviços frequentes");
  await next("Seu jeito de trabalhar");
  await next("Conferir e concluir");
  await shot(page, "wizard-summary");
  await page.getByRole("button", { name: "Confirmar configuração" }).click();
  await expect(heading(page)).toHaveText("Sua oficina está pronta");
  await page.getByRole("button", { name: "Entrar no VELNO Vezivud" }).click();
  await expect(heading(page)).toHaveText("Visão geral");

  // The people of the day.
  await go(page, "Funcionários");
  await page.getByRole("button", { name: "Novo funcionário" }).click();
  let dialog = page.getByRole("dialog", { name: "Novo funcionário" });
  await dialog.getByLabel("Nome completo").fill("Ana Souza");
  await pickFrom(page, dialog.getByRole("combobox", { name: "Função / cargo" }), "Outra função personalizada");
  await dialog.getByLabel("Outra função").fill("Chefe de oficina");
  await dialog.getByRole("button", { name: "Salvar funcionário" }).click();
  await expect(page.getByText("Cadastro do funcionário atualizado no banco local.")).toBeVisible();

  await go(page, "Clientes");
  await page.getByRole("button", { name: "Novo cliente" }).click();
  dialog = page.getByRole("dialog", { name: "Novo cliente" });
  await dialog.getByLabel("Nome completo ou razão social").fill("Maria Lima");
  await dialog.getByLabel("Telefone com DDD").fill("(11) 98765-4321");
  await dialog.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(page.getByText("Cadastro salvo no banco local.")).toBeVisible();
  await shot(page, "customer");

  await go(page, "Veículos");
  await page.getByRole("button", { name: "Novo veículo" }).click();
  dialog = page.getByRole("dialog", { name: "Novo veículo" });
  const owner = dialog.getByRole("combobox", { name: "Cliente proprietário" });
  await owner.fill("maria");
  await owner.press("Enter");
  await dialog.getByLabel("Placa").fill(plate);
  await pickFrom(page, dialog.getByRole("combobox", { name: "Marca" }), "Fiat");
  await pickFrom(page, dialog.getByRole("combobox", { name: "Modelo" }), "Outro modelo / adicionar");
  await dialog.getByLabel("Novo modelo").fill("Argo");
  await dialog.getByRole("button", { name: "Adicionar ao catálogo" }).click();
  await dialog.getByLabel("Ano (opcional)").selectOption("2020");
  await dialog.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("row").filter({ hasText: plate })).toContainText("Maria Lima");
  await shot(page, "vehicle");

  // Reception: an inspection of the vehicle with a damage on the hood and its photograph.
  await page.getByRole("button", { name: `Abrir cadastro do veículo ${plate}` }).click();
  await page.getByRole("button", { name: "Vistorias deste veículo" }).click();
  await page.getByRole("button", { name: "Nova vistoria" }).click();
  await page.getByRole("combobox", { name: "Responsável pela vistoria" }).click();
  await page.getByRole("option", { name: employee }).click();
  await page.getByLabel("Quilometragem atual").fill("45200");
  await page.getByLabel("Nível de combustível").selectOption("1/2");
  const section = (name: string) =>
    page.getByRole("navigation", { name: "Seções da vistoria" }).getByRole("button", { name, exact: true }).click();
  await section("Avarias");
  await page.getByRole("button", { name: "Capô, 0 avarias registradas" }).press("Enter");
  await page.getByRole("button", { name: "Adicionar avaria" }).click();
  dialog = page.getByRole("dialog", { name: "Nova avaria" });
  await dialog.getByLabel("Tipo de dano").selectOption("Amassado");
  await dialog.getByLabel("Descrição").fill("Amassado de 5 cm perto da grade");
  await dialog.getByRole("button", { name: "Aplicar avaria ao rascunho" }).click();
  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Rascunho salvo no banco local.")).toBeVisible();
  await section("Fotografias");
  await page.getByLabel("Selecionar fotografias").setInputFiles([
    { name: "capo.jpg", mimeType: "image/jpeg", buffer: await photograph(page) },
  ]);
  await expect(page.getByText("1 foto(s) copiada(s) para o armazenamento local.")).toBeVisible();
  await page.getByLabel("Avaria da foto 1").selectOption({ label: "Avaria 1 · Capô" });
  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Rascunho salvo no banco local.")).toBeVisible();
  await shot(page, "inspection-photos");
  await page.getByRole("button", { name: "Concluir vistoria" }).click();
  await page.getByRole("dialog", { name: "Concluir vistoria?" }).getByRole("button", { name: "Confirmar conclusão" }).click();
  await expect(page.getByText("Vistoria concluída e protegida contra edição.")).toBeVisible();
  await shot(page, "inspection-completed");

  // The estimate from the inspection: issued, approved, revised and approved again.
  await go(page, "Orçamentos");
  await page.getByRole("button", { name: "Novo orçamento" }).click();
  await page.getByRole("combobox", { name: "Cliente do orçamento" }).click();
  await page.getByRole("listbox").getByRole("option", { name: "Maria Lima" }).click();
  await page.getByLabel(/^Veículo do orçamento/).selectOption({ label: `${plate} · Fiat Argo` });
  await page.getByLabel("Responsável pelo orçamento").selectOption({ label: employee });
  await page.getByLabel("Vistoria vinculada (opcional)").selectOption({ index: 1 });
  await page.getByRole("region", { name: "Vistoria vinculada" })
    .getByRole("button", { name: "Aproveitar descrições de avarias" }).click();
  dialog = page.getByRole("dialog", { name: "Aproveitar avarias no orçamento" });
  await dialog.getByRole("checkbox").first().check();
  await dialog.getByRole("button", { name: "Adicionar descrições selecionadas" }).click();
  await page.getByLabel("Venda unitária do item 1").fill("350,00");
  await page.getByRole("button", { name: "Adicionar item" }).click();
  await page.getByLabel("Categoria do item 2").selectOption("parts");
  await page.getByLabel("Descrição do item 2").fill("Pastilha de freio");
  await page.getByLabel("Venda unitária do item 2").fill("120");
  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Orçamento salvo no SQLite local.")).toBeVisible();
  const title = page.locator(".estimates-toolbar h2");
  const issue = async () => {
    await page.getByRole("button", { name: "Emitir revisão" }).click();
    const confirm = page.getByRole("dialog", { name: "Emitir e congelar esta revisão?" });
    await confirm.getByRole("button", { name: "Confirmar" }).click();
    await expect(confirm).toBeHidden();
  };
  const approve = async () => {
    await page.getByRole("button", { name: "Registrar aprovação" }).click();
    const decision = page.getByRole("dialog", { name: "Aprovado: confirmar registro?" });
    await decision.getByRole("combobox", { name: "Funcionário que registrou" }).click();
    await page.getByRole("listbox").getByRole("option", { name: employee }).click();
    await decision.getByLabel(/^Cliente ou representante informado/).fill("Maria Lima");
    await decision.getByRole("button", { name: "Confirmar" }).click();
    await expect(decision).toBeHidden();
  };
  await issue();
  await approve();
  await expect(title).toHaveText("#000001 · Revisão 1 · Aprovado");
  await shot(page, "estimate-approved");
  await page.getByRole("button", { name: "Criar nova revisão" }).click();
  const revision = page.getByRole("dialog", { name: "Criar nova revisão?" });
  await revision.getByRole("button", { name: "Confirmar" }).click();
  await expect(title).toHaveText("#000001 · Revisão 2 · Rascunho");
  await page.getByLabel("Venda unitária do item 1").fill("320,00");
  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Orçamento salvo no SQLite local.")).toBeVisible();
  await issue();
  await approve();
  await expect(title).toHaveText("#000001 · Revisão 2 · Aprovado");
  await shot(page, "estimate-revision-approved");

  // The service order opened from the approved revision.
  await go(page, "Ordens de Serviço");
  await page.getByRole("button", { name: "Nova OS" }).click();
  dialog = page.getByRole("dialog", { name: "Nova Ordem de Serviço" });
  await pickOption(dialog.getByRole("combobox", { name: "Revisão aprovada" }), `000001 / R2 — Maria Lima — ${plate}`, plate);
  await dialog.getByRole("button", { name: "Criar ou abrir OS vinculada" }).click();
  await expect(page.getByText("OS registrada no SQLite.")).toBeVisible();
  const saved = () => expect(page.getByText("Operação registrada no SQLite e no histórico da OS.")).toBeVisible();
  const moveOrder = async (button: string, delivery?: string) => {
    await page.getByRole("button", { name: button, exact: true }).click();
    const change = page.getByRole("dialog");
    if (delivery) await change.getByLabel("Data e hora da entrega").fill(delivery);
    await change.getByRole("checkbox", { name: "Confirmo esta mudança de status." }).check();
    await change.getByRole("button", { name: "Confirmar mudança" }).click();
    await expect(change).toHaveCount(0);
    await saved();
  };
  await moveOrder("Aberta");
  await moveOrder("Em execução");
  await shot(page, "order-in-progress");

  // The production board: the bodywork task taken to "Em execução", then to its painting stage,
  // through the card's move menu.
  await go(page, "Produção");
  const board = page.getByRole("region", { name: "Quadro de produção" });
  const production = page.getByRole("dialog", { name: "Confirmar operação de produção" });
  const confirmProduction = async () => {
    await production.getByLabel("Funcionário que registra").selectOption({ label: "Ana Souza" });
    await production.getByRole("button", { name: "Confirmar e registrar" }).click();
    await expect(production).toHaveCount(0);
    await expect(page.getByRole("status").filter({ hasText: "Movimentação confirmada no SQLite e no histórico da OS." }))
      .toBeVisible();
  };
  await page.getByRole("tab", { name: "Tarefas e etapas" }).click();
  const task = board.getByRole("article", { name: /^Tarefa Reparo de amassado/ });
  await task.getByRole("combobox", { name: /^Mover para / }).selectOption({ label: "Em execução" });
  await confirmProduction();
  await expect(board.getByRole("region", { name: /^Em execução · \d+$/ }).getByRole("article", { name: /^Tarefa Reparo/ }))
    .toBeVisible();
  await page.getByLabel("Colunas").selectOption({ label: "Etapa técnica" });
  await task.getByRole("combobox", { name: /^Mover para / }).selectOption({ label: "Pintura" });
  await confirmProduction();
  await expect(board.getByRole("region", { name: /^Pintura · \d+$/ }).getByRole("article", { name: /^Tarefa Reparo/ }))
    .toBeVisible();
  await shot(page, "production-board");

  // Stock: the brake pads bought and received, reserved for the order and consumed.
  await go(page, "Estoque e compras");
  await expect(page.getByRole("tablist", { name: "Estoque e compras" })).toBeVisible();
  const stockSaved = "Operação registrada e preservada no histórico local.";
  const confirmStock = async (form: Locator) => {
    await form.getByRole("button", { name: "Confirmar e registrar" }).click();
    await expect(form).toBeHidden();
    await expect(page.getByText(stockSaved)).toBeVisible();
  };
  const stockTab = (name: string) => page.getByRole("tab", { name }).click();
  await page.getByRole("button", { name: "Novo produto" }).click();
  dialog = page.getByRole("dialog", { name: "Produto do estoque" });
  await dialog.getByRole("combobox", { name: /^Funcionário que registra/ }).selectOption({ label: "Ana Souza" });
  await dialog.getByLabel("Código do produto").fill("PST-01");
  await dialog.getByLabel("Nome do produto").fill("Pastilha de freio");
  await confirmStock(dialog);
  await stockTab("Fornecedores");
  await page.getByRole("button", { name: "Novo fornecedor" }).click();
  dialog = page.getByRole("dialog", { name: "Fornecedor" });
  await dialog.getByLabel("Nome do fornecedor").fill("Distribuidora Sul");
  await confirmStock(dialog);
  await stockTab("Compras");
  await page.getByRole("button", { name: "Novo pedido" }).click();
  dialog = page.getByRole("dialog", { name: "Pedido de compra" });
  await pickOption(dialog.getByRole("combobox", { name: "Fornecedor" }), "Distribuidora Sul", "Sul");
  await dialog.getByRole("button", { name: "Adicionar item" }).click();
  await pickOption(dialog.getByRole("combobox", { name: "Produto (item 1)" }), "PST-01 · Pastilha de freio (Unidade)", "PST-01");
  await dialog.getByLabel("Quantidade 1").fill("4");
  await dialog.getByLabel("Custo unitário R$ 1").fill("60,00");
  await confirmStock(dialog);
  const purchase = page.getByRole("region", { name: "Pedido de compra" });
  await purchase.getByRole("button", { name: "Confirmar pedido" }).click();
  dialog = page.getByRole("dialog", { name: "Confirmar situação do pedido" });
  await dialog.getByLabel("Motivo do registro").fill("Pedido enviado");
  await confirmStock(dialog);
  await purchase.getByRole("button", { name: "Receber itens" }).click();
  dialog = page.getByRole("dialog", { name: "Receber compra" });
  await dialog.getByLabel(/saldo 4,000/).fill("4");
  await dialog.getByLabel("Motivo do registro").fill("Entrega completa");
  await confirmStock(dialog);
  await expect(purchase.getByRole("heading")).toHaveText("Pedido 000001 · Recebido");
  await shot(page, "purchase-received");
  await stockTab("Produtos");
  const product = page.getByRole("row").filter({ hasText: "PST-01" });
  await expect(product).toContainText("4,000");
  await product.getByRole("button", { name: "Reservar" }).click();
  dialog = page.getByRole("dialog", { name: "Reservar estoque para OS" });
  await pickOption(dialog.getByRole("combobox", { name: "OS da reserva" }), "OS 000001 · Fiat Argo", "000001");
  await dialog.getByLabel("Quantidade a reservar").fill("1");
  await dialog.getByLabel("Motivo do registro").fill("Troca de pastilhas");
  await confirmStock(dialog);
  await stockTab("Reservas por OS");
  const reservation = page.getByRole("row").filter({ hasText: "PST-01" });
  await reservation.getByRole("button", { name: "Consumir" }).click();
  dialog = page.getByRole("dialog", { name: "Consumir reserva na OS" });
  await dialog.getByLabel("Motivo do registro").fill("Aplicada no veículo");
  await confirmStock(dialog);
  await shot(page, "stock-consumed");
  await stockTab("Produtos");
  await expect(product).toContainText("3,000");

  // Back on the order: its task completed, then the order itself.
  await go(page, "Ordens de Serviço");
  await page.getByRole("button", { name: "Abrir OS 000001" }).click();
  const orderSection = (name: string) =>
    page.getByRole("navigation", { name: "Seções da OS" }).getByRole("button", { name, exact: true }).click();
  await orderSection("Serviços");
  await page.getByRole("button", { name: /^Editar tarefa Reparo de amassado/ }).click();
  dialog = page.getByRole("dialog", { name: "Tarefa da OS" });
  await dialog.getByLabel("Status da tarefa").selectOption({ label: "Concluída" });
  await dialog.getByRole("button", { name: "Salvar tarefa" }).click();
  await expect(dialog).toHaveCount(0);
  await saved();
  await moveOrder("Concluir OS");
  await shot(page, "order-completed");

  // Charged from the order's finance panel, on its overview.
  await orderSection("Visão geral");
  const financePanel = page.getByRole("region", { name: "Financeiro da OS" });
  await financePanel.getByRole("button", { name: "Gerar cobrança da OS" }).click();
  dialog = page.getByRole("dialog", { name: "Cobrança da OS" });
  await dialog.getByLabel("Responsável pela cobrança").selectOption({ label: "Ana Souza" });
  await dialog.getByLabel("Motivo da geração ou vínculo").fill("Serviço concluído");
  await dialog.getByRole("checkbox", { name: /^Confirmo a autorização comercial/ }).check();
  await dialog.getByRole("button", { name: "Confirmar cobrança" }).click();
  await expect(dialog).toBeHidden();
  await shot(page, "order-charged");

  // Paid in part and then in full, on the finance screen.
  await go(page, "Financeiro");
  await expect(page.getByText("Saldo das contas ativas")).toBeVisible();
  await page.getByLabel("Responsável pelo registro").selectOption({ label: "Ana Souza" });
  const financeTab = (name: string) =>
    page.getByRole("tablist", { name: "Áreas do financeiro" }).getByRole("tab", { name }).click();
  const confirmFinance = async (name: string) => {
    const form = page.getByRole("dialog", { name });
    await form.getByRole("button", { name: "Confirmar registro" }).click();
    await expect(form).toBeHidden();
    await expect(page.getByText("Operação registrada no SQLite local.")).toBeVisible();
  };
  await financeTab("Contas");
  await page.getByRole("button", { name: "Nova conta" }).click();
  dialog = page.getByRole("dialog", { name: "Conta financeira" });
  await dialog.getByLabel("Nome da conta").fill("Caixa da recepção");
  await dialog.getByLabel("Tipo").selectOption("cash");
  await confirmFinance("Conta financeira");
  await financeTab("A receber");
  const receivable = page.getByRole("row").filter({ hasText: "Maria Lima" });
  const pay = async (amount: string, notes: string) => {
    await receivable.getByRole("button", { name: "Liquidar" }).click();
    const payment = page.getByRole("dialog", { name: "Liquidar título" });
    await payment.getByLabel("Conta da liquidação").selectOption({ index: 1 });
    await payment.getByLabel("Valor (R$)").fill(amount);
    await payment.getByLabel("Forma de pagamento").selectOption("pix");
    await payment.getByLabel("Motivo / observação").fill(notes);
    await confirmFinance("Liquidar título");
  };
  // The revision's total: 320,00 for the repair and 120,00 for the pads.
  await pay("200,00", "Entrada no balcão");
  await expect(receivable).toContainText("Parcial");
  await shot(page, "paid-in-part");
  await pay("240,00", "Restante na entrega");
  await expect(receivable).toContainText("Liquidado");
  await shot(page, "paid-in-full");

  // Delivered.
  await go(page, "Ordens de Serviço");
  await page.getByRole("button", { name: "Abrir OS 000001" }).click();
  await moveOrder("Registrar entrega", localIn(3));
  await expect(page.getByText(/^Entregue$/).first()).toBeVisible();
  await shot(page, "order-delivered");

  // The return booked for a week later.
  await go(page, "Agenda operacional");
  await expect(page.getByText(/atendimentos no período e filtros/)).toBeVisible();
  await page.getByRole("combobox", { name: /^Funcionário que registra(?! o recurso)/ }).selectOption({ label: "Ana Souza" });
  await page.getByRole("button", { name: "Novo atendimento" }).click();
  dialog = page.getByRole("dialog", { name: "Novo atendimento" });
  await dialog.getByLabel("Título do atendimento").fill("Retorno da funilaria");
  await dialog.getByRole("combobox", { name: "Cliente", exact: true }).click();
  await page.getByRole("listbox").getByRole("option", { name: "Maria Lima" }).click();
  await dialog.getByRole("combobox", { name: "Veículo do cliente" }).click();
  await page.getByRole("listbox").getByRole("option", { name: new RegExp(plate) }).click();
  await dialog.getByLabel("Início local").fill(`${localIn(7 * 24 * 60).slice(0, 10)}T09:00`);
  await dialog.getByLabel("Fim local").fill(`${localIn(7 * 24 * 60).slice(0, 10)}T10:00`);
  await dialog.getByRole("button", { name: "Confirmar atendimento" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText("Atendimento registrado no SQLite local.")).toBeVisible();
  await page.getByRole("button", { name: "Próximo", exact: true }).click();
  await expect(page.getByRole("button", { name: /^Atendimento 1, Retorno da funilaria/ })).toBeVisible();
  await shot(page, "return-booked");

  // The dashboard on the overview: the day's receipts in the month's figures.
  await go(page, "Visão geral");
  const dashboard = page.getByRole("region", { name: "Indicadores reais da oficina" });
  const figure = (label: string) => dashboard.getByRole("button", { name: new RegExp(`^${label}`) });
  await expect(figure("Recebido líquido")).toContainText("R$ 440,00");
  await expect(figure("Saldo das contas ativas")).toContainText("R$ 440,00");
  await expect(figure("Recebíveis vencidos")).toContainText("R$ 0,00");
  await figure("Recebido líquido").scrollIntoViewIfNeeded();
  await shot(page, "dashboard");

  // Two reports read, the first saved as CSV and the second as PDF.
  await go(page, "Relatórios");
  const reportKind = page.getByRole("combobox", { name: "Relatório", exact: true });
  await expect(reportKind).toHaveValue("orders");
  await expect(page.getByText("1 de 1 · página 1")).toBeVisible();
  await expect(page.getByRole("table")).toContainText(plate);
  await page.getByRole("button", { name: "Exportar CSV (todos os resultados)" }).click();
  await expect(page.getByText(/^1 registros? exportados? em /)).toBeVisible();
  await shot(page, "report-orders-csv");
  const csvName = readdirSync(saving.saves).find((name) => name.endsWith(".csv"))!;
  const csv = readFileSync(path.join(saving.saves, csvName));
  expect([...csv.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  const lines = csv.subarray(3).toString("utf8").split("\r\n").filter(Boolean);
  expect(lines[0]).toMatch(/^"OS";/);
  expect(lines).toHaveLength(2);
  expect(lines[1]).toContain(plate);

  await reportKind.selectOption("cash");
  await expect(page.getByRole("alert")).toHaveCount(0);
  await expect(page.getByRole("table")).toContainText("Maria Lima");
  await expect(page.getByRole("table")).toContainText("R$ 240,00");
  await page.getByRole("button", { name: "Exportar PDF (todos os resultados)" }).click();
  const pdfPath = path.join(saving.saves, "VELNO-Relatorio.pdf");
  await expect(page.getByText(`exportados em ${pdfPath}`, { exact: false })).toBeVisible();
  await page.getByRole("table").scrollIntoViewIfNeeded();
  await shot(page, "report-cash-pdf");
  const pdf = readFileSync(pdfPath).toString("latin1");
  expect(pdf.startsWith("%PDF-")).toBe(true);
  expect(pdf.trimEnd().endsWith("%%EOF")).toBe(true);

  // A complete backup from "Minha oficina"; a customer added after it, which the restore undoes.
  const safetyCard = page.getByRole("region", { name: "Segurança e recuperação" });
  const openSafety = async () => {
    await go(page, "Minha oficina");
    await expect(safetyCard.getByText(/^VELNO Vezivud [\d.]+ · SQLite [\d.]+ · esquema 17$/)).toBeVisible();
  };
  await openSafety();
  await safetyCard.getByRole("button", { name: "Criar backup completo" }).click();
  await expect(safetyCard.getByText("Backup completo e restauração isolada validados.")).toBeVisible({ timeout: 60_000 });
  await expect(safetyCard.getByText(/^Clientes: 1 · Veículos: 1 · Funcionários: 1 · /)).toBeVisible();
  const setFolder = (await safetyCard.getByText(path.join(sets, "VELNO-Backup-")).textContent())!;
  await shot(page, "backup-made");
  await value(page, "save_customer", {
    id: null, name: "Cliente depois do backup", document: "", phone: "", email: "", address: "", notes: "",
  });

  // A host restarted on the same data folder, whose source picker answers that backup: the
  // restore is selected, prepared behind the typed word, and the host closed to apply it.
  host.stop();
  await host.ended;
  host = await startTestHost("day", { TZ: zone, VELNO_QA_MAINTENANCE_SOURCE: setFolder, VELNO_QA_MAINTENANCE_DESTINATION: safety }, data);
  await page.goto(host.url);
  await expect(heading(page)).toHaveText("Visão geral");
  await openSafety();
  await safetyCard.getByRole("button", { name: "Selecionar backup para restaurar" }).click();
  dialog = page.getByRole("dialog", { name: "Restaurar backup completo" });
  await expect(dialog.getByText(setFolder)).toBeVisible({ timeout: 60_000 });
  await expect(dialog.getByText(/^Clientes: 1 · Veículos: 1 · /)).toBeVisible();
  await dialog.getByLabel("Digite RESTAURAR para confirmar").fill("RESTAURAR");
  await dialog.getByRole("button", { name: "Preparar restauração" }).click();
  await expect(dialog).toHaveCount(0, { timeout: 60_000 });
  const prepared = safetyCard.getByRole("status").filter({ hasText: "Restauração preparada" });
  await expect(prepared.getByText(path.join(safety, "VELNO-Backup-"))).toBeVisible();
  await shot(page, "restore-prepared");
  await prepared.getByRole("button", { name: "Fechar para restaurar" }).click();
  await host.ended;

  // The next start applies the restore: the day is whole, the later customer gone.
  host = await startTestHost("day", { TZ: zone }, data);
  await page.goto(host.url);
  await expect(heading(page)).toHaveText("Visão geral");
  expect((await value<{ pending: boolean }>(page, "maintenance_status")).pending).toBe(false);
  await go(page, "Clientes");
  await expect(page.getByRole("row").filter({ hasText: "Maria Lima" })).toBeVisible();
  await expect(page.getByText("Cliente depois do backup")).toHaveCount(0);
  await go(page, "Agenda operacional");
  await page.getByRole("button", { name: "Próximo", exact: true }).click();
  await expect(page.getByRole("button", { name: /^Atendimento 1, Retorno da funilaria/ })).toBeVisible();
  await go(page, "Ordens de Serviço");
  await expect(page.getByRole("row").filter({ hasText: plate })).toContainText("Entregue");
  await shot(page, "restored");
  const check = await value<{ integrity: string; foreign_key_violations: number; media_bytes: string }>(page, "check_local_data");
  expect([check.integrity, check.foreign_key_violations]).toEqual(["ok", 0]);
  expect(Number(check.media_bytes)).toBeGreaterThan(0); // the inspection's photograph came back with the data

  // Everything the day wrote, read back from the core.
  const workspace = await value<{ customers: { name: string }[] }>(page, "load_workspace");
  expect(workspace.customers.map((customer) => customer.name)).toEqual(["Maria Lima"]);
  const orders = await value<{ number: number; status: string }[]>(page, "list_service_orders");
  expect(orders.map((order) => [order.number, order.status])).toEqual([[1, "delivered"]]);
  const estimates = await value<{ revision: number; status: string }[]>(page, "list_estimates");
  expect(estimates.map((estimate) => [estimate.revision, estimate.status])).toEqual([[2, "approved"]]);
  const inventory = await value<{ products: { sku: string; balance_milli: number; reserved_milli: number }[] }>(
    page, "load_inventory", {});
  expect(inventory.products.map((row) => [row.sku, row.balance_milli, row.reserved_milli])).toEqual([["PST-01", 3000, 0]]);
  const finance = await value<{ titles: { amount_cents: string | number; paid_cents: string | number }[] }>(
    page, "load_finance", {});
  expect(finance.titles.map((row) => [String(row.amount_cents), String(row.paid_cents)])).toEqual([["44000", "44000"]]);
});
