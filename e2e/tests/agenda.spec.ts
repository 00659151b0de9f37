// The agenda through the real core: a lift registered in the resources dialog, a vehicle booked
// on it for tomorrow, an overlapping booking refused and then accepted with a reason, the
// appointment received, started and completed, its history read, the lift archived. The host
// and the browser share São Paulo's zone; screenshots are left in e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { startTestHost, type TestHost } from "./support/testHost";
import { openOverview } from "./support/screens";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const zone = "America/Sao_Paulo";

test.describe.configure({ mode: "serial", timeout: 120_000 });
test.use({ timezoneId: zone });

let host: TestHost;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startTestHost("agenda", { TZ: zone });
});
test.afterAll(() => host.stop());

async function core<T = unknown>(page: Page, name: string, input: Record<string, unknown>): Promise<T> {
  return page.evaluate(
    async ({ name, input }) => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ input }),
      });
      const value = await response.json();
      if (response.status !== 200) throw new Error(`${name}: ${JSON.stringify(value)}`);
      return value;
    },
    { name, input },
  );
}

/** Tomorrow's civil date in the shared zone. */
function tomorrow(): string {
  return new Intl.DateTimeFormat("en-CA", { timeZone: zone }).format(new Date(Date.now() + 86_400_000));
}

async function openAgenda(page: Page) {
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Agenda operacional/ }).click();
  await expect(page.getByText(/atendimentos no período e filtros/)).toBeVisible();
}

async function shot(page: Page, name: string) {
  await page.screenshot({ path: `${screenshotDir}${name}.png`, fullPage: false });
}

const day = tomorrow();
/** The screen's "Funcionário que registra" (a select inside its label, named with its option). */
const actor = (page: Page) => page.getByRole("combobox", { name: /^Funcionário que registra(?! o recurso)/ });
const card = (page: Page, number: number) => page.getByRole("button", { name: new RegExp(`^Atendimento ${number}, `) });

test("a lift is registered and a vehicle booked on it for tomorrow; an overlap needs a reason", async ({ page }) => {
  await page.goto(host.url);
  await core(page, "save_employee", { name: "Ana Souza", role: "Recepção", phone: "", email: "", notes: "" });
  const customer = await core<string>(page, "save_customer", {
    name: "Maria Lima", document: "", phone: "", email: "", address: "", notes: "",
  });
  await core(page, "save_vehicle", {
    customer_id: customer, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2020, color: "", notes: "",
  });
  await openAgenda(page);
  await actor(page).selectOption({ label: "Ana Souza" });
  await page.getByLabel("Data de referência").fill(day);

  await page.getByRole("button", { name: "Gerenciar recursos físicos" }).click();
  const resources = page.getByRole("dialog", { name: "Recursos físicos da oficina" });
  await expect(resources.getByText(/Nenhum recurso cadastrado/)).toBeVisible();
  await resources.getByRole("button", { name: "Novo recurso físico" }).click();
  await resources.getByLabel("Funcionário que registra o recurso").selectOption({ label: "Ana Souza" });
  await resources.getByLabel("Nome do recurso físico").fill("Elevador 1");
  await resources.getByLabel("Tipo de recurso físico").selectOption("lift");
  await resources.getByRole("button", { name: "Confirmar recurso" }).click();
  await expect(resources.getByText(/^Recurso registrado no SQLite/)).toBeVisible();
  await expect(resources.getByRole("row").filter({ hasText: "Elevador 1" })).toContainText("Ativo");
  await shot(page, "agenda-resources");
  await resources.getByRole("button", { name: "Fechar recursos" }).click();

  const book = async (title: string) => {
    await page.getByRole("button", { name: "Novo atendimento" }).click();
    const form = page.getByRole("dialog", { name: "Novo atendimento" });
    await form.getByLabel("Título do atendimento").fill(title);
    await form.getByRole("combobox", { name: "Cliente", exact: true }).click();
    await page.getByRole("listbox").getByRole("option", { name: "Maria Lima" }).click();
    await form.getByRole("combobox", { name: "Veículo do cliente" }).click();
    await page.getByRole("listbox").getByRole("option", { name: /ABC1D23/ }).click();
    await expect(form.getByLabel("Início local")).toHaveValue(`${day.split("-").reverse().join("/")} 09:00`);
    await form.getByRole("checkbox", { name: "Elevador 1" }).check();
    return form;
  };

  const first = await book("Revisão de freios");
  await shot(page, "agenda-form");
  await first.getByRole("button", { name: "Confirmar atendimento" }).click();
  await expect(first).toBeHidden();
  await expect(page.getByText("Atendimento registrado no SQLite local.")).toBeVisible();
  await expect(card(page, 1)).toContainText("Recursos: Elevador 1");

  // The same vehicle on the same lift at the same time: refused until the overlap has a reason.
  const second = await book("Troca de óleo");
  await second.getByRole("button", { name: "Confirmar atendimento" }).click();
  await expect(second.getByRole("alert").filter({ hasText: "Conflito com 1 atendimento(s) de" })).toContainText(
    "Recursos: #1: Elevador 1.",
  );
  await shot(page, "agenda-form-conflict");
  await second.getByRole("checkbox", { name: "Confirmar sobreposição de veículo, responsável ou recurso físico" }).check();
  await second.getByLabel("Motivo da sobreposição").fill("Encaixe pedido pela cliente");
  await second.getByRole("button", { name: "Confirmar atendimento" }).click();
  await expect(second).toBeHidden();
  await expect(card(page, 2)).toContainText("Sobreposição confirmada: Encaixe pedido pela cliente");
  await shot(page, "agenda-week");
});

test("the appointment is received, started and completed, and its history read", async ({ page }) => {
  await openAgenda(page);
  await actor(page).selectOption({ label: "Ana Souza" });
  await page.getByLabel("Data de referência").fill(day);
  await page.getByRole("button", { name: "Dia" }).click();
  await card(page, 1).click();
  const summary = page.getByRole("region", { name: "Atendimento #1" });
  await expect(summary.getByRole("button", { name: "Registrar não comparecimento" })).toBeDisabled();

  for (const [action, status] of [
    ["Receber", "Recebido"],
    ["Iniciar atendimento", "Em atendimento"],
    ["Concluir atendimento", "Concluído"],
  ] as const) {
    await summary.getByRole("button", { name: action }).click();
    const form = page.getByRole("dialog", { name: action });
    await form.getByLabel(/Motivo \/ observação/).fill(`${action} conforme combinado`);
    await form.getByRole("checkbox", { name: `Confirmo a mudança para ${status}` }).check();
    await form.getByRole("button", { name: "Confirmar atendimento" }).click();
    await expect(form).toBeHidden();
    await expect(card(page, 1)).toHaveAccessibleName(new RegExp(`, ${status}$`));
  }
  await expect(summary.getByRole("button", { name: "Editar / reagendar" })).toHaveCount(0);
  await shot(page, "agenda-day");

  await summary.getByRole("button", { name: "Histórico" }).click();
  const history = page.getByRole("dialog", { name: "Histórico do atendimento #1" });
  await expect(history.getByText(/^Mudança de situação · Ana Souza/)).toHaveCount(3);
  await expect(history.getByText(/^Cadastro \/ reagendamento · Ana Souza/)).toHaveCount(1);
  await history.getByRole("button", { name: "Ver antes/depois" }).first().click();
  await expect(history.getByText(/"status": "completed"/)).toBeVisible();
  await shot(page, "agenda-history");
});

test("the lift is archived once nothing active still books it", async ({ page }) => {
  await openAgenda(page);
  await page.getByRole("button", { name: "Gerenciar recursos físicos" }).click();
  const resources = page.getByRole("dialog", { name: "Recursos físicos da oficina" });
  const row = resources.getByRole("row").filter({ hasText: "Elevador 1" });
  // The second appointment, still scheduled for tomorrow, keeps the lift.
  await expect(row).toContainText("1");
  await expect(row.getByRole("button", { name: "Arquivar recurso" })).toBeDisabled();
  await resources.getByRole("button", { name: "Fechar recursos" }).click();

  await actor(page).selectOption({ label: "Ana Souza" });
  await page.getByLabel("Data de referência").fill(day);
  await card(page, 2).click();
  await page.getByRole("region", { name: "Atendimento #2" }).getByRole("button", { name: "Cancelar atendimento" }).click();
  const cancel = page.getByRole("dialog", { name: "Cancelar atendimento" });
  await cancel.getByLabel(/Motivo \/ observação/).fill("Cliente desmarcou");
  await cancel.getByRole("checkbox", { name: "Confirmo a mudança para Cancelado" }).check();
  await cancel.getByRole("button", { name: "Confirmar atendimento" }).click();
  await expect(cancel).toBeHidden();

  await page.getByRole("button", { name: "Gerenciar recursos físicos" }).click();
  await row.getByRole("button", { name: "Arquivar recurso" }).click();
  await resources.getByLabel("Funcionário que registra o recurso").selectOption({ label: "Ana Souza" });
  await resources.getByLabel("Motivo da alteração do recurso").fill("Elevador em manutenção");
  await resources.getByRole("checkbox", { name: "Confirmo a mudança de situação do recurso." }).check();
  await resources.getByRole("button", { name: "Confirmar recurso" }).click();
  await expect(row).toContainText("Arquivado");
  await expect(row.getByRole("button", { name: "Restaurar recurso" })).toBeEnabled();
  await expect(row.getByRole("button", { name: "Editar recurso" })).toHaveCount(0);
  await row.getByRole("button", { name: "Histórico do recurso" }).click();
  await expect(resources.getByRole("row").filter({ hasText: "Arquivamento / restauração" })).toHaveCount(1);
  await shot(page, "agenda-resource-history");

  await page.setViewportSize({ width: 900, height: 650 });
  await resources.getByRole("button", { name: "Voltar aos recursos" }).click();
  await shot(page, "agenda-resources-small");
  await resources.getByRole("button", { name: "Fechar recursos" }).click();
  await shot(page, "agenda-week-small");
  await card(page, 1).click();
  await page.getByRole("region", { name: "Atendimento #1" }).scrollIntoViewIfNeeded();
  await shot(page, "agenda-summary-small");
});
