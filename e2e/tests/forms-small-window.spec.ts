// Forms as a new user meets them, at the window's usual size and at its minimum: no way out of a
// form loses typed edits without the leave question, dialogs start on their first field and give
// the focus back, the vehicle form's actions stay in reach, only the page scrolls, the width
// rules apply, and the wizard opens each step at its top with refusals beside the control.
// Screenshots are left in e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { leaveQuestion, openOverview, sidebarEntry, windowSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const heading = (page: Page) => page.getByRole("heading", { level: 1 });
const shot = (page: Page, name: string, size: string) => page.screenshot({ path: `${screenshotDir}forms-${name}-${size}.png` });

test.describe.configure({ timeout: 180_000 });

test.describe("registers, employees and Minha oficina", () => {
  test.describe.configure({ mode: "serial" });
  let host: TestHost;
  test.beforeAll(async () => {
    mkdirSync(screenshotDir, { recursive: true });
    host = await startTestHost("forms");
  });
  test.afterAll(() => host.stop());

  for (const size of windowSizes) {
    test(`at ${size.width}×${size.height}, typed edits are never dropped without the question`, async ({ page }) => {
      await page.setViewportSize(size);
      await openOverview(page, host.url);
      const plate = size.name === "900" ? "DEF2G34" : "ABC1D23";
      const owner = await value<string>(page, "save_customer", {
        name: `Rita ${size.name}`, document: "", phone: "", email: "", address: "", notes: "",
      });
      await value(page, "save_vehicle", {
        customer_id: owner, plate, brand: "Fiat", model: "Uno", year: 2015, color: "Prata", notes: "Retira à tarde",
      });
      await openOverview(page, host.url);

      // Only the page scrolls: the whole sidebar fits the window.
      const sidebarOverflow = await page.locator(".sidebar").evaluate((bar) => bar.scrollHeight - bar.clientHeight);
      expect(sidebarOverflow).toBeLessThanOrEqual(0);

      // A new customer: the first field takes the focus; Escape, ✕ and "Cancelar" ask once typed.
      await sidebarEntry(page, "Clientes").click();
      await shot(page, "customers", size.name);
      const newCustomer = page.getByRole("button", { name: "Novo cliente" });
      await newCustomer.click();
      const customerForm = page.getByRole("dialog", { name: "Novo cliente" });
      const name = customerForm.getByLabel(/Nome completo ou razão social/);
      await expect(name).toBeFocused();
      await name.fill("Jo");
      await shot(page, "customer-dialog", size.name);
      for (const leave of [
        () => page.keyboard.press("Escape"),
        () => customerForm.getByRole("button", { name: "Fechar cadastro" }).click(),
        () => customerForm.getByRole("button", { name: "Cancelar" }).click(),
      ]) {
        await leave();
        await expect(leaveQuestion(page)).toBeVisible();
        await leaveQuestion(page).getByRole("button", { name: "Continuar edição" }).click();
        await expect(leaveQuestion(page)).toHaveCount(0);
        await expect(name).toHaveValue("Jo");
      }
      await shot(page, "customer-kept", size.name);
      // Typed back to empty, the form is clean: Escape closes it and the focus returns.
      await name.fill("");
      await page.keyboard.press("Escape");
      await expect(customerForm).toHaveCount(0);
      await expect(newCustomer).toBeFocused();

      // The vehicle form: its save button in view at once; a clean close gives the focus back.
      await sidebarEntry(page, "Veículos").click();
      const openVehicle = page.getByRole("button", { name: `Abrir cadastro do veículo ${plate}` });
      await openVehicle.click();
      const vehicleForm = page.getByRole("dialog", { name: "Consultar e editar veículo" });
      await expect(vehicleForm.getByRole("button", { name: "Salvar cadastro" })).toBeInViewport({ ratio: 1 });
      await shot(page, "vehicle-dialog", size.name);
      await expect(vehicleForm.getByLabel(/Placa/)).toBeFocused();
      await page.keyboard.press("Escape");
      await expect(vehicleForm).toHaveCount(0);
      await expect(openVehicle).toBeFocused();

      // Notes edited, then "Vistorias deste veículo": the question first, and the edit is not saved.
      await openVehicle.click();
      const notes = vehicleForm.getByLabel("Observações");
      await notes.fill("Retira pela manhã");
      await vehicleForm.getByRole("button", { name: "Vistorias deste veículo" }).click();
      await expect(leaveQuestion(page)).toBeVisible();
      await shot(page, "vehicle-leave-question", size.name);
      await leaveQuestion(page).getByRole("button", { name: "Continuar edição" }).click();
      await expect(notes).toHaveValue("Retira pela manhã");
      await vehicleForm.getByRole("button", { name: "Vistorias deste veículo" }).click();
      await leaveQuestion(page).getByRole("button", { name: "Descartar edição e sair" }).click();
      await expect(heading(page)).toHaveText("Vistorias");
      const stored = await value<{ vehicles: { plate: string; notes: string }[] }>(page, "load_workspace");
      expect(stored.vehicles.find((vehicle) => vehicle.plate === plate)?.notes).toBe("Retira à tarde");

      // The employee form asks too.
      await sidebarEntry(page, "Funcionários").click();
      await page.getByRole("button", { name: "Novo funcionário" }).click();
      const employeeForm = page.getByRole("dialog", { name: "Novo funcionário" });
      await expect(employeeForm.getByLabel(/Nome completo/)).toBeFocused();
      await employeeForm.getByLabel(/Nome completo/).fill("Joana");
      await employeeForm.getByRole("button", { name: "Fechar", exact: true }).click();
      await expect(leaveQuestion(page)).toBeVisible();
      await leaveQuestion(page).getByRole("button", { name: "Descartar edição e sair" }).click();
      await expect(employeeForm).toHaveCount(0);
      await shot(page, "employees", size.name);

      // "Minha oficina": a ticked specialty is an edit; leaving asks, unticking makes it clean again.
      await sidebarEntry(page, "Minha oficina").click();
      const bodywork = page.getByRole("checkbox", { name: "Funilaria" });
      await expect(bodywork).toBeEnabled();
      await bodywork.check();
      await shot(page, "settings", size.name);
      await sidebarEntry(page, "Clientes").click();
      await expect(leaveQuestion(page)).toBeVisible();
      await leaveQuestion(page).getByRole("button", { name: "Continuar edição" }).click();
      await expect(heading(page)).toHaveText("Minha oficina");
      await bodywork.uncheck();
      await sidebarEntry(page, "Clientes").click();
      await expect(heading(page)).toHaveText("Clientes");
    });
  }

  test("the width rules of the work area and the search box apply", async ({ page }) => {
    await openOverview(page, host.url);
    const measure = () =>
      page.evaluate(() => {
        const area = getComputedStyle(document.querySelector(".workarea")!);
        return { top: area.paddingTop, side: area.paddingLeft, search: document.querySelector(".global-search")!.getBoundingClientRect().width };
      });
    for (const [width, expected] of [
      [1600, { top: "33px", side: "48px", search: 345 }],
      [1360, { top: "33px", side: "36px", search: 345 }],
      [1000, { top: "28px", side: "24px", search: 280 }],
    ] as const) {
      await page.setViewportSize({ width, height: 900 });
      expect(await measure(), `${width} px`).toEqual(expected);
    }
  });
});

test.describe("the set-up wizard", () => {
  let host: TestHost;
  test.beforeEach(async () => {
    mkdirSync(screenshotDir, { recursive: true });
    host = await startTestHost("forms-wizard");
  });
  test.afterEach(() => host.stop());

  for (const size of windowSizes) {
    test(`at ${size.width}×${size.height}, every step opens at its top and refusals show beside the control`, async ({ page }) => {
      await page.setViewportSize(size);
      await page.goto(host.url);
      await expect(heading(page)).toHaveText("Bem-vindo ao VELNO Vezivud");
      await expect(heading(page)).toBeInViewport({ ratio: 1 });
      await expect(page.getByRole("button", { name: "Configurar minha oficina" })).toBeInViewport({ ratio: 1 });
      await shot(page, "wizard-0", size.name);
      await page.getByRole("button", { name: "Configurar minha oficina" }).click();

      const steps = page.getByRole("list", { name: "Progresso da configuração" });
      const footerCount = page.getByText(/^Etapa \d de 5 · Salvo a cada etapa$/);
      const continueButton = page.getByRole("button", { name: "Continuar", exact: true });
      const names = ["Sua identidade", "Seu perfil", "Serviços frequentes", "Seu jeito de trabalhar", "Conferir e concluir"];
      for (const [index, name] of names.entries()) {
        await expect(heading(page)).toHaveText(name);
        // Opened at the top, whatever the step before was scrolled to.
        expect(await page.evaluate(() => window.scrollY)).toBe(0);
        await expect(heading(page)).toBeInViewport({ ratio: 1 });
        // The side list numbers all six steps from 1, the welcome included; the footer counts the five after it.
        await expect(footerCount).toHaveText(`Etapa ${index + 1} de 5 · Salvo a cada etapa`);
        await expect(steps.locator('[aria-current="step"]')).toHaveText(`${index + 2}${name}`);
        await shot(page, `wizard-${index + 1}`, size.name);
        if (name === "Sua identidade") await page.getByLabel("Nome da oficina").fill("Oficina Pequena");
        if (name === "Seu perfil") await page.getByRole("button", { name: /Centro automotivo/ }).click();
        if (name === "Seu jeito de trabalhar") {
          for (const view of ["Funcionários", "Financeiro", "Agenda operacional"]) await page.getByRole("checkbox", { name: view }).check();
          await continueButton.click();
          // Too many shortcuts: the refusal is in view, beside the button that was pressed.
          const refusal = page.getByRole("alert");
          await expect(refusal).toHaveText("Seleção inválida ou duplicada.");
          await expect(refusal).toBeInViewport({ ratio: 1 });
          await expect(continueButton).toBeInViewport();
          await shot(page, "wizard-refusal", size.name);
          await page.getByRole("checkbox", { name: "Agenda operacional" }).uncheck();
        }
        if (name === "Conferir e concluir") break;
        await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
        await continueButton.click();
      }
    });
  }
});
