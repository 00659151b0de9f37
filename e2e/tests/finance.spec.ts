// The finance screen through the real core: two accounts opened, a receivable created and paid
// in part, the payment reversed in part, money moved between the accounts and the history of the
// cash account read with an event's evidence. The host and the browser share São Paulo's zone;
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
