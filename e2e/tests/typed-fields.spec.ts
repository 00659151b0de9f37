// Typed values through the real core, at the window's usual size and at its minimum: a number or
// a date is never changed behind the user's back, it is refused with its form's one message; a
// refused field loses its mark as soon as it is corrected; a decision or a board move without its
// employee is answered once, beside the field; Tab from a typed role goes on to the phone.
// Screenshots are left in e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { leaveQuestion, openOverview, pickOption, sidebarEntry, windowSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const shot = (page: Page, name: string, size: string) => page.screenshot({ path: `${screenshotDir}typed-${name}-${size}.png` });

test.describe.configure({ timeout: 180_000, mode: "serial" });

let host: TestHost;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startTestHost("typed-fields");
});
test.afterAll(() => host.stop());

const boardActor = "Selecione quem registra a operação. A seleção não constitui autenticação.";

test("seed", async ({ page }) => {
  await page.goto(host.url);
  const employee = await value<string>(page, "save_employee", { name: "Ana Souza", role: "Recepção", phone: "", email: "", notes: "" });
  const customer = await value<string>(page, "save_customer", { name: "Rita Moraes", document: "", phone: "", email: "", address: "", notes: "" });
  const vehicle = await value<string>(page, "save_vehicle", {
    customer_id: customer, plate: "QRS4T56", brand: "Ford", model: "Modelo A", year: 1949, color: "", notes: "",
  });
  const draft = await value<{ id: string; version: number }>(page, "save_estimate", {
    id: null, expected_version: null, customer_id: customer, vehicle_id: vehicle, employee_id: employee, inspection_id: null,
    issue_date: "2026-03-02", valid_until: "2026-03-17", notes: "", conditions: "", discount_kind: "fixed", discount_value: 0,
    items: [{ category: "labor", category_label: "", description: "Alinhamento", unit: "service", quantity_milli: 1000,
      price_cents: 12000, cost_cents: null, notes: "" }],
  });
  await value(page, "act_estimate", {
    id: draft.id, expected_version: draft.version, action: "issued", employee_id: employee,
    occurred_at: "2026-03-03T10:15", representative: "", channel: "presential", notes: "", reference: "",
  });
  const order = await value<{ id: string; version: number }>(page, "create_service_order", {
    request_id: "00000000-0000-4000-8000-000000000001", customer_id: customer, vehicle_id: vehicle, due_date: "", notes: "",
  });
  await value(page, "change_service_order", {
    id: order.id, expected_version: order.version, request_id: "00000000-0000-4000-8000-000000000002", employee_id: employee,
    action: "status", payload: { status: "open", confirmed: true, notes: "", delivered_at: "" },
  });
});

for (const size of windowSizes) {
  test(`at ${size.width}×${size.height}, typed values stay as typed and marks follow the fields`, async ({ page }) => {
    await page.setViewportSize(size);
    await openOverview(page, host.url);

    // Vistorias: the mileage and the date are kept as typed and refused with the form's message.
    await sidebarEntry(page, "Vistorias").click();
    await page.getByRole("button", { name: "Nova vistoria" }).click();
    await pickOption(page.getByRole("combobox", { name: "Veículo", exact: true }), "QRS4T56 · Ford Modelo A", "QRS4T56");
    const mileage = page.getByLabel("Quilometragem atual");
    const save = page.getByRole("button", { name: "Salvar rascunho" });
    for (const [typed, message] of [
      ["10000000", "Too big: expected number to be <=9999999"],
      ["12,5", "Invalid input: expected int, received number"],
      ["-3", "Too small: expected number to be >=0"],
    ]) {
      await mileage.fill("");
      await mileage.pressSequentially(typed!);
      await save.click();
      await expect(page.getByRole("alert")).toHaveText(message!);
      await expect(page.getByRole("alert")).toBeInViewport();
      await expect(mileage).toHaveValue(typed!);
    }
    await shot(page, "inspection-mileage", size.name);
    await mileage.fill("45200");
    const when = page.getByLabel("Data e hora da vistoria");
    await when.fill("31/02/2026 10:00");
    await when.blur();
    await save.click();
    await expect(page.getByRole("alert")).toHaveText("Data inválida.");
    await expect(page.getByText("Informe uma data válida.")).toHaveCount(0);
    await expect(when).toHaveValue("31/02/2026 10:00");
    await shot(page, "inspection-date", size.name);
    await page.getByRole("button", { name: "Todas as vistorias" }).click();
    await page.getByRole("dialog", { name: "Descartar alterações não salvas?" }).getByRole("button", { name: "Descartar e voltar" }).click();

    // Veículos: the historical year is kept as typed; its message goes once the year changes.
    await sidebarEntry(page, "Veículos").click();
    await page.getByRole("row").filter({ hasText: "QRS4T56" }).getByRole("button", { name: "Abrir" }).click();
    const record = page.getByRole("dialog", { name: "Consultar e editar veículo" });
    const year = record.getByLabel("Ano histórico (1900 a 2100)");
    await expect(year).toHaveValue("1949");
    await year.fill("21000");
    await record.getByRole("button", { name: "Salvar cadastro" }).click();
    await expect(year).toHaveValue("21000");
    await expect(year).toHaveAttribute("aria-invalid", "true");
    await expect(record.getByText("Too big: expected number to be <=2100")).toBeVisible();
    await shot(page, "vehicle-year", size.name);
    await year.fill("2100");
    await expect(year).not.toHaveAttribute("aria-invalid");
    await expect(record.getByText("Too big: expected number to be <=2100")).toHaveCount(0);
    await record.getByRole("button", { name: "Cancelar" }).click();
    await leaveQuestion(page).getByRole("button", { name: "Descartar edição e sair" }).click();
    await expect(record).toBeHidden();

    // Orçamentos: a refused price loses its mark as it is corrected; an approval without its
    // employee is answered beside the field, once.
    await sidebarEntry(page, "Orçamentos").click();
    await page.getByRole("button", { name: "Novo orçamento" }).click();
    await page.getByRole("button", { name: "Adicionar item" }).click();
    const price = page.getByLabel("Venda unitária do item 1");
    await price.fill("1.250,00");
    await page.getByRole("button", { name: "Salvar rascunho" }).click();
    await expect(price).toHaveAttribute("aria-invalid", "true");
    await price.fill("1250,00");
    await expect(price).not.toHaveAttribute("aria-invalid");
    await expect(page.getByText("Informe número positivo com até 2 casas, sem separador de milhar.")).toHaveCount(0);
    await page.getByRole("button", { name: "Todos os orçamentos" }).click();
    await page.getByRole("dialog", { name: "Descartar alterações não salvas?" }).getByRole("button", { name: "Confirmar" }).click();
    await page.getByRole("button", { name: "Abrir orçamento 1" }).click();
    await page.getByRole("button", { name: "Registrar aprovação" }).click();
    const approval = page.getByRole("dialog", { name: "Aprovado: confirmar registro?" });
    await approval.getByRole("button", { name: "Confirmar" }).click();
    const recorder = approval.getByRole("combobox", { name: "Funcionário que registrou" });
    await expect(recorder).toBeFocused();
    await expect(recorder).toHaveAttribute("aria-invalid", "true");
    await expect(page.getByText("Selecione quem registrou a decisão.")).toHaveCount(1);
    await expect(approval.getByText("Selecione quem registrou a decisão.")).toBeInViewport();
    await shot(page, "estimate-approval-employee", size.name);
    // The focus opens the refused picker's list, as any picker's; the mark stays until a choice.
    await expect(page.getByRole("listbox", { name: "Opções de Funcionário que registrou" })).toBeVisible();
    await page.getByRole("listbox").getByRole("option", { name: /^Ana Souza/ }).click();
    await expect(recorder).not.toHaveAttribute("aria-invalid");
    await expect(page.getByText("Selecione quem registrou a decisão.")).toHaveCount(0);
    await approval.getByRole("button", { name: "Voltar" }).click();
    await leaveQuestion(page).getByRole("button", { name: "Descartar edição e sair" }).click();
    await expect(approval).toBeHidden();

    // Produção: a move without its employee is answered once, in the dialog, beside the field.
    await sidebarEntry(page, "Produção").click();
    if (size.name === "900") {
      // One column at a time: the one holding the open order.
      const compact = page.getByLabel("Coluna visível");
      await expect(compact.locator("option").filter({ hasText: "(1)" })).toHaveCount(1);
      await compact.selectOption({ label: await compact.locator("option").filter({ hasText: "(1)" }).innerText() });
    }
    await page.getByRole("combobox", { name: /^Mover para / }).first().selectOption({ label: "Em execução" });
    const move = page.getByRole("dialog", { name: "Confirmar operação de produção" });
    await move.getByRole("button", { name: "Confirmar e registrar" }).click();
    const actor = move.getByLabel("Funcionário que registra");
    await expect(actor).toBeFocused();
    await expect(actor).toHaveAttribute("aria-invalid", "true");
    await expect(page.getByText(boardActor)).toHaveCount(1);
    await expect(move.getByText(boardActor)).toBeInViewport();
    await shot(page, "board-move-employee", size.name);
    await actor.selectOption({ label: "Ana Souza" });
    await expect(page.getByText(boardActor)).toHaveCount(0);
    await move.getByRole("button", { name: "Cancelar" }).click();
    await expect(move).toBeHidden();

    // Funcionários: Tab from a role typed in "Função / cargo" goes on to the phone.
    await sidebarEntry(page, "Funcionários").click();
    await page.getByRole("button", { name: "Novo funcionário" }).click();
    const form = page.getByRole("dialog", { name: "Novo funcionário" });
    const name = `Caio Prado ${size.name}`;
    await form.getByLabel(/^Nome completo/).fill(name);
    await form.getByRole("combobox", { name: "Função / cargo" }).click();
    await page.keyboard.type("Chefe de patio");
    await page.keyboard.press("Tab");
    await expect(form.getByLabel("Telefone com DDD")).toBeFocused();
    await page.keyboard.type("11934567890");
    await expect(form.getByLabel("Outra função")).toHaveCount(0);
    await shot(page, "employee-role-tab", size.name);
    await form.getByRole("button", { name: "Salvar funcionário" }).click();
    await expect(form).toBeHidden();
    const saved = (await value<{ name: string; role: string; phone: string }[]>(page, "list_employees")).find((row) => row.name === name);
    expect(saved).toMatchObject({ role: "Chefe de patio", phone: "11934567890" });
  });
}
