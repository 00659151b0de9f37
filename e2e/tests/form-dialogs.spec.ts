// Forms that never lose or hide what was typed, at the window's usual size and at its minimum:
// a dialog with typed values asks before Escape closes it, a refused number stands beside its
// field with the focus on it, a confirm button is never grey without a reason in view, the
// customers' search finds a plate, and choosing the vehicle of a new inspection moves nothing.
// Screenshots are left in e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { leaveQuestion, openOverview, pickOption, sidebarEntry, windowSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const shot = (page: Page, name: string, size: string) => page.screenshot({ path: `${screenshotDir}dialogs-${name}-${size}.png` });

test.describe.configure({ timeout: 180_000, mode: "serial" });

let host: TestHost;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startTestHost("form-dialogs");
});
test.afterAll(() => host.stop());

test("seed", async ({ page }) => {
  await page.goto(host.url);
  await value(page, "save_employee", { name: "Ana Souza", role: "Recepção", phone: "", email: "", notes: "" });
  const owner = await value<string>(page, "save_customer", { name: "Rita Moraes", document: "", phone: "", email: "", address: "", notes: "" });
  await value(page, "save_vehicle", { customer_id: owner, plate: "QRS4T56", brand: "Fiat", model: "Toro", year: 2021, color: "Branca", notes: "" });
});

for (const size of windowSizes) {
  test(`at ${size.width}×${size.height}, dialogs keep and show what was typed`, async ({ page }) => {
    await page.setViewportSize(size);
    await openOverview(page, host.url);

    // Estoque: Escape in "Novo produto" with a typed name asks first, and "Continuar" keeps it.
    await sidebarEntry(page, "Estoque e compras").click();
    await page.getByRole("button", { name: "Novo produto" }).click();
    const product = page.getByRole("dialog", { name: "Produto do estoque" });
    await product.getByLabel("Nome do produto").fill("Filtro de óleo");
    await page.keyboard.press("Escape");
    await expect(leaveQuestion(page)).toBeVisible();
    await shot(page, "inventory-leave-question", size.name);
    await leaveQuestion(page).getByRole("button", { name: /^Continuar/ }).click();
    await expect(product.getByLabel("Nome do produto")).toHaveValue("Filtro de óleo");

    // A refused money field: marked, its sentence beside it, the focus on it.
    await product.getByLabel("Funcionário que registra").selectOption({ label: "Ana Souza" });
    await product.getByLabel("Código do produto").fill(`FLT-${size.name}`);
    await product.getByLabel("Preço de venda sugerido (R$)").fill("1.250,00");
    await product.getByRole("button", { name: "Confirmar e registrar" }).click();
    const price = product.getByLabel("Preço de venda sugerido (R$)");
    await expect(price).toHaveAttribute("aria-invalid", "true");
    await expect(price).toBeFocused();
    await expect(product.getByText("Informe número positivo com até 2 casas, sem separador de milhar.")).toBeInViewport();
    await shot(page, "inventory-refused-price", size.name);
    await product.getByRole("button", { name: "Cancelar" }).click();
    await leaveQuestion(page).getByRole("button", { name: "Descartar edição e sair" }).click();
    await expect(product).toBeHidden();

    // Orçamentos: an item's price typed with a thousands separator is refused beside it.
    await sidebarEntry(page, "Orçamentos").click();
    await page.getByRole("button", { name: "Novo orçamento" }).click();
    await page.getByRole("button", { name: "Adicionar item" }).click();
    await page.getByLabel("Descrição do item 1").fill("Funilaria da porta");
    const itemPrice = page.getByLabel("Venda unitária do item 1");
    await itemPrice.fill("1.250,00");
    await page.getByRole("button", { name: "Salvar rascunho" }).click();
    await expect(itemPrice).toBeFocused();
    await expect(itemPrice).toHaveAttribute("aria-invalid", "true");
    await expect(page.getByText("Informe número positivo com até 2 casas, sem separador de milhar.")).toBeInViewport();
    await shot(page, "estimate-refused-price", size.name);
    await page.getByRole("button", { name: "Todos os orçamentos" }).click();
    await page.getByRole("dialog", { name: "Descartar alterações não salvas?" }).getByRole("button", { name: "Confirmar" }).click();

    // Financeiro: "Liquidar" with no account and no one chosen says so inside the dialog.
    await sidebarEntry(page, "Financeiro").click();
    await page.getByRole("button", { name: "Novo título a receber" }).click();
    const title = page.getByRole("dialog", { name: "Novo título" });
    const confirmTitle = title.getByRole("button", { name: "Confirmar registro" });
    await expect(confirmTitle).toBeEnabled();
    await confirmTitle.click();
    const operator = title.getByLabel(/^Responsável pelo registro/);
    await expect(operator).toBeFocused();
    await expect(title.getByText("Selecione o funcionário responsável.")).toBeInViewport();
    await shot(page, "finance-missing-operator", size.name);
    await operator.selectOption({ label: "Ana Souza" });
    await title.getByLabel("Nome da contraparte").fill("Rita Moraes");
    await title.getByLabel("Descrição").fill(`Revisão ${size.name}`);
    await title.getByLabel("Valor do título (R$)").fill("1.250,00");
    await confirmTitle.click();
    await expect(title.getByLabel("Valor do título (R$)")).toBeFocused();
    await shot(page, "finance-refused-amount", size.name);
    await title.getByLabel("Valor do título (R$)").fill("1250,00");
    await confirmTitle.click();
    await expect(title).toBeHidden();
    await page.getByRole("row").filter({ hasText: `Revisão ${size.name}` }).getByRole("button", { name: "Liquidar" }).click();
    const payment = page.getByRole("dialog", { name: "Liquidar título" });
    await expect(payment.getByText("Cadastre a primeira conta para registrar liquidações.")).toBeVisible();
    await payment.getByLabel(/^Motivo/).fill("Pago no balcão");
    await payment.getByRole("button", { name: "Confirmar registro" }).click();
    await expect(payment.getByLabel(/^Conta da liquidação/)).toBeFocused();
    await shot(page, "finance-payment-no-account", size.name);
    await page.keyboard.press("Escape");
    await leaveQuestion(page).getByRole("button", { name: "Descartar edição e sair" }).click();
    await expect(payment).toBeHidden();

    // Agenda: the recording employee is chosen inside the form.
    await sidebarEntry(page, "Agenda operacional").click();
    await page.getByRole("button", { name: "Novo atendimento" }).click();
    const appointment = page.getByRole("dialog", { name: "Novo atendimento" });
    await appointment.getByLabel(/^Título do atendimento/).fill("Troca de óleo");
    await appointment.getByRole("button", { name: "Confirmar atendimento" }).click();
    await expect(appointment.getByLabel(/^Funcionário que registra/)).toBeFocused();
    await shot(page, "agenda-missing-actor", size.name);
    await appointment.getByRole("button", { name: "Voltar" }).click();
    await expect(leaveQuestion(page)).toBeVisible();
    await leaveQuestion(page).getByRole("button", { name: "Descartar edição e sair" }).click();

    // Clientes: a plate finds its owner.
    await sidebarEntry(page, "Clientes").click();
    await page.getByRole("searchbox").fill("qrs-4t56");
    await expect(page.getByRole("row").filter({ hasText: "Rita Moraes" })).toBeVisible();
    await shot(page, "customers-by-plate", size.name);
    await page.getByRole("searchbox").fill("");

    // Vistorias: choosing the vehicle of a new inspection moves neither the tabs nor the form.
    await sidebarEntry(page, "Vistorias").click();
    await page.getByRole("button", { name: "Nova vistoria" }).click();
    const tabs = page.getByRole("navigation", { name: "Seções da vistoria" });
    const before = await tabs.boundingBox();
    await pickOption(page.getByRole("combobox", { name: "Veículo", exact: true }), "QRS4T56 · Fiat Toro", "Toro");
    await expect(page.locator(".inspection-identity")).toContainText("Rita Moraes");
    expect((await tabs.boundingBox())?.y).toBe(before?.y);
    await shot(page, "inspection-vehicle-chosen", size.name);
  });
}
