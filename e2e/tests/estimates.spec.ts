// The estimates screen through the real core: a proposal drafted from a completed inspection
// (its damages lent as items), labour and parts added, saved, issued and approved; a new
// revision issued and refused; the proposal printed to a PDF file. Screenshots are left in
// e2e/screenshots/.
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Locator, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { startSavingTestHost, type SavingTestHost } from "./support/testHost";
import { openOverview } from "./support/screens";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const zone = "America/Sao_Paulo";

test.describe.configure({ mode: "serial", timeout: 180_000 });
test.use({ timezoneId: zone });

let host: SavingTestHost;
let folder: string;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startSavingTestHost("estimates-screen", { TZ: zone });
  folder = host.saves;
});
test.afterAll(() => host.stop());

const checklist = ["keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
  "headlights", "taillights", "tires", "accessories"].map((item_key) => ({ item_key, state: "regular", notes: "" }));

async function shot(page: Page, name: string) {
  await page.screenshot({ path: `${screenshotDir}${name}.png`, fullPage: false });
}

async function openEstimates(page: Page) {
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Orçamentos/ }).click();
  await expect(page.getByRole("heading", { name: "Propostas da oficina" })).toBeVisible();
}

/** Confirms the open dialog and waits for the success line. */
async function confirm(page: Page, dialog: Locator, success: string) {
  await dialog.getByRole("button", { name: "Confirmar" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("status").filter({ hasText: success })).toBeVisible();
}

async function decide(page: Page, button: string, title: string, fill: { representative?: string; notes?: string }) {
  await page.getByRole("button", { name: button }).click();
  const dialog = page.getByRole("dialog", { name: title });
  await dialog.getByRole("combobox", { name: "Funcionário que registrou" }).click();
  await page.getByRole("listbox").getByRole("option", { name: "Rita Alves · Orçamentista" }).click();
  if (fill.representative !== undefined) await dialog.getByLabel(/^Cliente ou representante informado/).fill(fill.representative);
  if (fill.notes !== undefined) await dialog.getByLabel(/^Observação \/ motivo/).fill(fill.notes);
  return dialog;
}

const title = (page: Page) => page.locator(".estimates-toolbar h2");

test("a proposal is drafted from an inspection, issued, approved, revised, refused and printed", async ({ page }) => {
  await page.goto(host.url);
  const customer = await value<string>(page, "save_customer", {
    name: "Maria Lima", document: "", phone: "11 5555-0101", email: "", address: "", notes: "",
  });
  const vehicle = await value<string>(page, "save_vehicle", {
    customer_id: customer, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2015, color: "Prata", notes: "",
  });
  const employee = await value<string>(page, "save_employee", { name: "Rita Alves", role: "Orçamentista", phone: "", email: "", notes: "" });
  const damages = [
    { id: "0b7a3c1e-4d2f-4a6b-9c8d-1e2f3a4b5c6d", body_panel_code: "DoorFrontLeft", severity: "moderate",
      region: "Lateral esquerda", kind: "Risco", description: "Risco profundo", notes: "" },
    { id: "6f5e4d3c-2b1a-4c9d-8e7f-6a5b4c3d2e1f", body_panel_code: "Hood", severity: "light",
      region: "Capô", kind: "Amassado", description: "Amassado leve", notes: "" },
  ];
  const draft = await value<{ id: string; version: number }>(page, "save_inspection", {
    vehicle_id: vehicle, inspected_at: "2026-03-05T14:30", responsible: "", employee_id: employee, mileage: 42000,
    fuel: "1/2", notes: "", checklist, damages, photos: [],
  });
  await value(page, "transition_inspection", { id: draft.id, expected_version: draft.version, status: "completed", actor: "Rita Alves", reason: "" });

  await openEstimates(page);
  await expect(page.getByText("Nenhum orçamento encontrado")).toBeVisible();
  await page.getByRole("button", { name: "Novo orçamento" }).click();
  await expect(title(page)).toHaveText("Novo orçamento · Rascunho");
  await expect(page.getByText(/^Preencha os valores e vínculos válidos para calcular\./)).toBeVisible();

  await page.getByRole("combobox", { name: "Cliente do orçamento" }).click();
  await page.getByRole("listbox").getByRole("option", { name: "Maria Lima" }).click();
  await page.getByLabel(/^Veículo do orçamento/).selectOption({ label: "ABC1D23 · Fiat Uno" });
  await page.getByLabel("Responsável pelo orçamento").selectOption({ label: "Rita Alves · Orçamentista" });
  await page.getByLabel("Vistoria vinculada (opcional)").selectOption({ index: 1 });
  const box = page.getByRole("region", { name: "Vistoria vinculada" });
  await expect(box).toContainText("Vistoria #000001 · 05/03/2026 · Rita Alves");
  await expect(box).toContainText("Porta dianteira esquerda · Risco: Risco profundo");

  await box.getByRole("button", { name: "Aproveitar descrições de avarias" }).click();
  const lend = page.getByRole("dialog", { name: "Aproveitar avarias no orçamento" });
  await lend.getByRole("checkbox", { name: "Reparo de risco na porta dianteira esquerda: Risco profundo" }).check();
  await lend.getByRole("checkbox", { name: "Reparo de amassado no capô: Amassado leve" }).check();
  await shot(page, "estimates-damages");
  await lend.getByRole("button", { name: "Adicionar descrições selecionadas" }).click();
  await expect(page.getByLabel("Descrição do item 2")).toHaveValue("Reparo de amassado no capô: Amassado leve");

  await page.getByLabel("Venda unitária do item 1").fill("350,00");
  await page.getByLabel("Venda unitária do item 2").fill("420");
  await page.getByRole("button", { name: "Adicionar item" }).click();
  await page.getByLabel("Descrição do item 3").fill("Mão de obra de funilaria");
  await page.getByLabel("Quantidade do item 3").fill("2,5");
  await page.getByLabel("Unidade do item 3").selectOption("hour");
  await page.getByLabel("Venda unitária do item 3").fill("120");
  await page.getByLabel("Custo unitário interno do item 3").fill("60");
  await page.getByLabel("Sugestões de serviços (sem preço)").selectOption({ index: 1 });
  await page.getByLabel("Categoria do item 4").selectOption("parts");
  await page.getByLabel("Descrição do item 4").fill("Kit de retoque de pintura");
  await page.getByLabel("Venda unitária do item 4").fill("89,90");
  await page.getByLabel("Custo unitário interno do item 4").fill("45");
  const summary = page.getByRole("complementary", { name: "Resumo da proposta" });
  // 350 + 420 + 2,5 × 120 + 89,90
  await expect(summary.getByText("Total ao cliente").locator("..")).toContainText("R$ 1.159,90");
  await expect(summary).toContainText("Existem custos não informados.");
  await expect(summary).toContainText("Alterações não salvas.");

  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Orçamento salvo no SQLite local.")).toBeVisible();
  await expect(title(page)).toHaveText("#000001 · Revisão 1 · Rascunho");
  await expect(summary).toContainText("Dados consultados do SQLite.");
  await shot(page, "estimates-editor");

  await page.getByRole("button", { name: "Emitir revisão" }).click();
  await confirm(page, page.getByRole("dialog", { name: "Emitir e congelar esta revisão?" }), "Revisão emitida e preservada.");
  await expect(title(page)).toHaveText("#000001 · Revisão 1 · Emitido");
  await expect(page.getByText(/^Revisão preservada\./)).toBeVisible();
  await expect(page.getByLabel("Descrição do item 1")).toBeDisabled();

  // The core's sentence for a missing representative stays in the dialog.
  const approval = await decide(page, "Registrar aprovação", "Aprovado: confirmar registro?", {});
  await approval.getByRole("button", { name: "Confirmar" }).click();
  await expect(approval.getByRole("alert")).toHaveText("Informe o nome do cliente ou representante informado.");
  await shot(page, "estimates-decision");
  await approval.getByLabel(/^Cliente ou representante informado/).fill("Maria Lima");
  await confirm(page, approval, "Decisão manual registrada.");
  await expect(title(page)).toHaveText("#000001 · Revisão 1 · Aprovado");
  await expect(page.locator(".estimates-decision")).toContainText("Registrado por Rita Alves · Presencial · Representante informado: Maria Lima");

  await page.getByRole("button", { name: "Criar nova revisão" }).click();
  await confirm(page, page.getByRole("dialog", { name: "Criar nova revisão?" }),
    "Nova revisão criada. Atualize emissão e validade antes de emitir.");
  await expect(title(page)).toHaveText("#000001 · Revisão 2 · Rascunho");
  await page.getByLabel("Venda unitária do item 2").fill("380");
  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Orçamento salvo no SQLite local.")).toBeVisible();
  await page.getByRole("button", { name: "Emitir revisão" }).click();
  await confirm(page, page.getByRole("dialog", { name: "Emitir e congelar esta revisão?" }), "Revisão emitida e preservada.");
  const refusal = await decide(page, "Registrar recusa", "Recusado: confirmar registro?", { notes: "Cliente achou caro." });
  await refusal.getByLabel("Meio de confirmação").selectOption("whatsapp");
  await confirm(page, refusal, "Decisão manual registrada.");
  await expect(title(page)).toHaveText("#000001 · Revisão 2 · Recusado");
  await expect(page.getByRole("group", { name: "Revisões do orçamento" }).getByRole("button")).toHaveText([
    "Revisão 2 · Recusado",
    "Revisão 1 · Aprovado",
  ]);

  await page.getByRole("button", { name: "Gerar PDF" }).click();
  const saved = path.join(folder, "Orcamento-000001-R2.pdf");
  await expect(page.getByText(`PDF exportado para ${saved}`)).toBeVisible();
  const bytes = readFileSync(saved).toString("latin1");
  expect(bytes.startsWith("%PDF-")).toBe(true);
  expect(readdirSync(folder)).toEqual(["Orcamento-000001-R2.pdf"]);

  // The older revision can be read and printed, but offers no action.
  await page.getByRole("button", { name: "Revisão 1 · Aprovado" }).click();
  await expect(title(page)).toHaveText("#000001 · Revisão 1 · Aprovado");
  await expect(page.getByRole("button", { name: "Criar nova revisão" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Gerar PDF" })).toBeEnabled();
  await shot(page, "estimates-older-revision");
  await page.setViewportSize({ width: 900, height: 650 });
  await shot(page, "estimates-editor-small");

  await page.getByRole("button", { name: "Todos os orçamentos" }).click();
  const row = page.getByRole("row").filter({ hasText: "#000001" });
  await expect(row).toContainText("Revisão 2");
  await expect(row).toContainText("Recusado");
  await shot(page, "estimates-list-small");
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.getByRole("searchbox", { name: "Buscar número, cliente, veículo ou placa" }).fill("000001");
  await expect(row).toBeVisible();
  await shot(page, "estimates-list");
});
