// The finance screen through the real core: two accounts opened, a receivable created and paid
// in part, the payment reversed in part, money moved between the accounts and the history of the
// cash account read with an event's evidence; then a service order charged from its record and
// its title paid in part, as the order's finance panel shows it. The host and the browser share São Paulo's zone;
// screenshots at both window sizes are left in e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { startTestHost, type TestHost } from "./support/testHost";
import { openOverview } from "./support/screens";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const zone = "America/Sao_Paulo";

test.describe.configure({ mode: "serial", timeout: 120_000 });
test.use({ timezoneId: zone, viewport: { width: 1360, height: 900 } });

let host: TestHost;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startTestHost("finance-screen", { TZ: zone });
});
test.afterAll(() => host.stop());

async function core(page: Page, name: string, input: Record<string, unknown>): Promise<unknown> {
  return page.evaluate(
    async ({ name, input }) => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ input }),
      });
      const value: unknown = await response.json();
      if (response.status !== 200) throw new Error(`${name}: ${JSON.stringify(value)}`);
      return value;
    },
    { name, input },
  );
}

async function openFinance(page: Page) {
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Financeiro/ }).click();
  await expect(page.getByText("Saldo das contas ativas")).toBeVisible();
  await page.getByLabel("Responsável pelo registro").selectOption({ label: "Ana Souza" });
}

async function shot(page: Page, name: string) {
  await page.screenshot({ path: `${screenshotDir}${name}.png`, fullPage: false });
}

const id = (serial: number) => `00000000-0000-4000-8000-${serial.toString().padStart(12, "0")}`;
const idOf = (saved: unknown): string => (typeof saved === "string" ? saved : (saved as { id: string }).id);

/** A São Paulo wall-clock time a few minutes ago, as a date-time field takes it. */
function localMinutesAgo(minutes: number): string {
  const parts = new Intl.DateTimeFormat("en-CA", {
    timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hourCycle: "h23",
  }).formatToParts(new Date(Date.now() - minutes * 60_000));
  const part = (type: string) => parts.find((item) => item.type === type)!.value;
  return `${part("year")}-${part("month")}-${part("day")}T${part("hour")}:${part("minute")}`;
}

const tab = (page: Page, name: string) => page.getByRole("tablist", { name: "Áreas do financeiro" }).getByRole("tab", { name });
const dialog = (page: Page, name: string) => page.getByRole("dialog", { name });

async function confirm(page: Page, name: string) {
  const form = dialog(page, name);
  await form.getByRole("button", { name: "Confirmar registro" }).click();
  await expect(form).toBeHidden();
  await expect(page.getByText("Operação registrada no SQLite local.")).toBeVisible();
}

test("accounts are opened and a receivable is created, paid in part and the payment reversed in part", async ({ page }) => {
  await page.goto(host.url);
  await core(page, "save_employee", { name: "Ana Souza", role: "Financeiro", phone: "", email: "", notes: "" });
  await openFinance(page);

  await tab(page, "Contas").click();
  await expect(page.getByText("Cadastre a primeira conta para registrar liquidações.")).toBeVisible();
  for (const [name, kind, opening] of [
    ["Caixa da recepção", "cash", "500,00"],
    ["Banco PJ", "bank", ""],
  ] as const) {
    await page.getByRole("button", { name: "Nova conta" }).click();
    const form = dialog(page, "Conta financeira");
    await form.getByLabel("Nome da conta").fill(name);
    await form.getByLabel("Tipo").selectOption(kind);
    if (opening) {
      await form.getByLabel("Saldo inicial (R$), opcional").fill(opening);
      await form.getByLabel("Motivo do saldo inicial").fill("Troco do caixa");
      await shot(page, "finance-account-dialog");
    }
    await confirm(page, "Conta financeira");
  }
  const cash = page.getByRole("row").filter({ hasText: "Caixa da recepção" });
  await expect(cash).toContainText("R$ 500,00");
  await expect(cash.getByRole("button", { name: "Arquivar" })).toBeDisabled();
  await expect(page.getByRole("row").filter({ hasText: "Banco PJ" }).getByRole("button", { name: "Arquivar" })).toBeEnabled();
  await shot(page, "finance-accounts");

  await tab(page, "A receber").click();
  await page.getByRole("button", { name: "Novo título a receber" }).click();
  const title = dialog(page, "Novo título");
  await title.getByLabel("Nome da contraparte").fill("Maria Lima");
  await title.getByLabel("Descrição").fill("Revisão completa");
  await title.getByLabel("Valor do título (R$)").fill("300,00");
  await shot(page, "finance-title-dialog");
  await confirm(page, "Novo título");
  const row = page.getByRole("row").filter({ hasText: "Revisão completa" });
  await expect(row).toContainText("Em aberto");

  await row.getByRole("button", { name: "Liquidar" }).click();
  const payment = dialog(page, "Liquidar título");
  await expect(payment.getByLabel("Valor (R$)")).toHaveValue("300,00");
  await payment.getByLabel("Conta da liquidação").selectOption({ label: "Caixa da recepção · R$ 500,00" });
  await payment.getByLabel("Valor (R$)").fill("100,00");
  await payment.getByLabel("Forma de pagamento").selectOption("pix");
  await payment.getByLabel("Motivo / observação").fill("Entrada no balcão");
  await shot(page, "finance-payment-dialog");
  await confirm(page, "Liquidar título");
  await expect(row).toContainText("Parcial");
  await expect(row).toContainText("R$ 200,00");
  await shot(page, "finance-receivables");

  await tab(page, "Caixa").click();
  const entry = page.getByRole("row").filter({ hasText: "Entrada no balcão" });
  await expect(entry).toContainText("Pix · Sem referência");
  await entry.getByRole("button", { name: "Estornar" }).click();
  const reversal = dialog(page, "Estornar liquidação");
  await expect(reversal.getByLabel("Valor (R$)")).toHaveValue("100,00");
  await reversal.getByLabel("Valor (R$)").fill("40,00");
  await reversal.getByLabel("Forma de pagamento").selectOption("pix");
  await reversal.getByLabel("Motivo / observação").fill("Devolução de peça");
  await confirm(page, "Estornar liquidação");
  await expect(page.getByRole("row").filter({ hasText: "Devolução de peça" })).toContainText("-R$ 40,00");
  await expect(page.getByText("Recebido no período").locator("..")).toContainText("R$ 60,00");
  await shot(page, "finance-cash");
});

test("money moves between the accounts and the cash account's history shows every step", async ({ page }) => {
  await openFinance(page);
  await tab(page, "Transferências").click();
  await page.getByRole("button", { name: "Nova transferência" }).click();
  const transfer = dialog(page, "Transferência interna");
  await transfer.getByLabel("Conta de origem").selectOption({ label: "Caixa da recepção" });
  await transfer.getByLabel("Conta de destino").selectOption({ label: "Banco PJ" });
  await transfer.getByLabel("Valor (R$)").fill("50,00");
  await transfer.getByLabel("Motivo / observação").fill("Depósito do dia");
  await confirm(page, "Transferência interna");
  const moved = page.getByRole("row").filter({ hasText: "Banco PJ" });
  await expect(moved).toContainText("Registrada");
  await shot(page, "finance-transfers");

  await tab(page, "Contas").click();
  await expect(page.getByRole("row").filter({ hasText: "Banco PJ" })).toContainText("R$ 50,00");
  await page.getByRole("row").filter({ hasText: "Caixa da recepção" }).getByRole("button", { name: "Histórico" }).click();
  await expect(page.getByText("Histórico do registro selecionado")).toBeVisible();
  for (const action of ["Transferência interna", "Estorno de liquidação", "Liquidação manual", "Conta salva"]) {
    await expect(page.getByText(new RegExp(`^${action} · Ana Souza`))).toHaveCount(1);
  }
  await page.getByRole("listitem").filter({ hasText: /^Transferência interna/ }).getByRole("button", { name: "Detalhes auditáveis" }).click();
  const evidence = dialog(page, "Evidência financeira");
  await expect(evidence.locator("pre")).toBeVisible();
  expect(await evidence.locator("pre").textContent()).toMatch(/^\{\n  "/);
  await shot(page, "finance-evidence");
  await evidence.getByRole("button", { name: "Fechar evidência" }).click();
  await page.getByRole("button", { name: "Todos os registros" }).click();
  await expect(page.getByText("Histórico financeiro completo")).toBeVisible();
  await shot(page, "finance-history");

  await page.setViewportSize({ width: 900, height: 650 });
  await tab(page, "A receber").click();
  await shot(page, "finance-receivables-small");
  await page.getByRole("row").filter({ hasText: "Revisão completa" }).getByRole("button", { name: "Liquidar" }).click();
  await shot(page, "finance-payment-dialog-small");
  await dialog(page, "Liquidar título").getByRole("button", { name: "Voltar" }).click();
  await tab(page, "Caixa").click();
  await shot(page, "finance-cash-small");
});

test("an order is charged from its record and its title paid in part, as the order's panel shows", async ({ page }) => {
  await page.goto(host.url);
  const customer = idOf(
    await core(page, "save_customer", { id: null, name: "Marta Quintela", document: "", phone: "", email: "", address: "", notes: "" }),
  );
  const vehicle = idOf(
    await core(page, "save_vehicle", {
      id: null, customer_id: customer, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2010, color: "", notes: "",
    }),
  );
  const mechanic = idOf(await core(page, "save_employee", { id: null, name: "Rui Damasceno", role: "", phone: "", email: "", notes: "" }));
  // An order opened on its own: charging it needs the customer's authorization.
  const order = (await core(page, "create_service_order", {
    request_id: id(1), customer_id: customer, vehicle_id: vehicle, due_date: "2026-04-10", notes: "Barulho ao frear",
  })) as { id: string; version: number };
  await core(page, "change_service_order", {
    id: order.id, expected_version: order.version, request_id: id(2), employee_id: mechanic, action: "status",
    payload: { status: "open", confirmed: true, notes: "", delivered_at: "" },
  });

  await openOverview(page, host.url);
  const navigation = page.getByRole("navigation", { name: "Navegação principal" });
  const openOrder = async () => {
    await navigation.getByRole("button", { name: /^Ordens de Serviço/ }).click();
    await page.getByRole("button", { name: "Abrir OS 000001" }).click();
    await expect(page.getByRole("heading", { name: /OS 000001/ })).toBeVisible();
  };
  await openOrder();
  const panel = page.getByRole("region", { name: "Financeiro da OS" });
  await expect(panel).toContainText("Sem cobrança vinculada");
  await panel.getByRole("button", { name: "Gerar cobrança da OS" }).click();
  const charge = dialog(page, "Cobrança da OS");
  await charge.getByLabel("Responsável pela cobrança").selectOption({ label: "Ana Souza" });
  await charge.getByLabel("Vencimento da cobrança").fill("2026-04-10");
  await charge.getByLabel("Valor comercial autorizado (R$)").fill("450,00");
  await charge.getByLabel("Cliente ou representante que autorizou").fill("Marta Quintela");
  await charge.getByLabel("Meio da autorização").selectOption("phone");
  await charge.getByLabel("Data/hora da autorização").fill(localMinutesAgo(10));
  await charge.getByLabel("Descrição da autorização comercial").fill("Troca das pastilhas e do fluido de freio");
  await charge.getByLabel("Motivo da geração ou vínculo").fill("Cobrança autorizada por telefone");
  await charge.getByRole("checkbox", { name: /^Confirmo a autorização comercial/ }).check();
  await shot(page, "finance-order-charge-dialog");
  await charge.getByRole("button", { name: "Confirmar cobrança" }).click();
  await expect(charge).toBeHidden();
  await expect(panel).toContainText("Em aberto");
  await expect(panel).toContainText("R$ 450,00");
  await expect(panel.getByRole("button", { name: "Gerar cobrança da OS" })).toHaveCount(0);

  // The order's title is paid in part on the finance screen, into the bank account.
  await openFinance(page);
  await tab(page, "A receber").click();
  const row = page.getByRole("row").filter({ hasText: "OS 000001" });
  await expect(row).toContainText("Marta Quintela");
  await row.getByRole("button", { name: "Liquidar" }).click();
  const payment = dialog(page, "Liquidar título");
  await expect(payment.getByLabel("Valor (R$)")).toHaveValue("450,00");
  const account = payment.getByLabel("Conta da liquidação");
  await account.selectOption((await account.locator("option", { hasText: "Banco PJ" }).getAttribute("value"))!);
  await payment.getByLabel("Valor (R$)").fill("150,00");
  await payment.getByLabel("Forma de pagamento").selectOption("pix");
  await payment.getByLabel("Motivo / observação").fill("Sinal da OS");
  await confirm(page, "Liquidar título");
  // Due in April and paid in part: past due shows over the partial payment.
  await expect(row).toContainText("Em atraso");
  await expect(row).toContainText("R$ 300,00");

  await openOrder();
  await expect(panel).toContainText("Parcialmente recebido");
  await expect(panel).toContainText("R$ 150,00");
  await expect(panel).toContainText("R$ 300,00");
  await panel.getByText("Histórico de recebimentos e estornos (1)").click();
  await expect(panel.getByRole("row").filter({ hasText: "Sinal da OS" })).toContainText("Recebimento");
  await panel.scrollIntoViewIfNeeded();
  await shot(page, "finance-order-panel");
  await page.setViewportSize({ width: 900, height: 650 });
  await panel.scrollIntoViewIfNeeded();
  await shot(page, "finance-order-panel-small");
});
