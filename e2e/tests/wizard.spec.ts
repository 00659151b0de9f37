// The personalization wizard against the real core. Each test starts its own test host on an
// empty data folder, so every one begins as a new installation whatever the other specs did
// to the shared host.
import { expect, test, type Page } from "@playwright/test";
import { startTestHost, type TestHost } from "./support/testHost";

let host: TestHost;
test.beforeEach(async () => {
  host = await startTestHost("wizard");
});
test.afterEach(() => host.stop());

const heading = (page: Page) => page.getByRole("heading", { level: 1 });
const sidebarEntry = (page: Page, label: string) =>
  page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: new RegExp(`^${label}`) });

async function command<T>(page: Page, name: string): Promise<T> {
  return page.evaluate(async (commandName) => {
    const response = await fetch(`/ipc/${commandName}`, { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" });
    return response.json();
  }, name) as Promise<T>;
}

async function continueTo(page: Page, step: string) {
  await page.getByRole("button", { name: "Continuar", exact: true }).click();
  await expect(heading(page)).toHaveText(step);
}

/** Welcome and identity: the first two moves of every walk. */
async function throughIdentity(page: Page, name: string) {
  await page.goto(host.url);
  await expect(heading(page)).toHaveText("Bem-vindo ao VELNO Vezivud");
  await page.getByRole("button", { name: "Configurar minha oficina" }).click();
  await expect(heading(page)).toHaveText("Sua identidade");
  await page.getByLabel("Nome da oficina").fill(name);
  await continueTo(page, "Seu perfil");
}

test("a new installation walks the six steps, and a new start shows the chosen home view and shortcuts", async ({ page }) => {
  await throughIdentity(page, "Auto Center Silva");

  await page.getByRole("button", { name: /Centro automotivo/ }).click();
  await page.getByRole("checkbox", { name: "Pintura" }).check();
  await continueTo(page, "Serviços frequentes");

  await page.getByRole("checkbox", { name: /Alinhamento e balanceamento/ }).check();
  await page.getByLabel("Descrição do serviço").fill("Higienização interna");
  await page.getByRole("button", { name: "Adicionar aos favoritos" }).click();
  await expect(page.getByRole("checkbox", { name: /Higienização interna/ })).toBeChecked();
  await continueTo(page, "Seu jeito de trabalhar");

  await page.getByLabel("Tela inicial preferida").selectOption({ label: "Veículos" });
  await page.getByLabel("Checklist padrão de novas vistorias").selectOption({ label: "Centro automotivo · v1" });
  await page.getByRole("checkbox", { name: "Clientes", exact: true }).uncheck();
  await page.getByRole("checkbox", { name: "Veículos", exact: true }).uncheck();
  await page.getByRole("checkbox", { name: "Financeiro" }).check();
  await page.getByRole("checkbox", { name: "Agenda operacional" }).check();
  await page.getByRole("button", { name: "Subir atalho Agenda operacional" }).click();
  await page.getByRole("button", { name: "Subir atalho Agenda operacional" }).click();
  // The same order change by dragging with the keyboard: Financeiro above Orçamentos.
  const handle = page.getByRole("button", { name: "Arrastar atalho Financeiro" });
  await handle.focus();
  await page.keyboard.press("Space");
  await expect(handle).toHaveAttribute("aria-pressed", "true");
  const announcement = page.locator("[id^=DndLiveRegion]");
  // Picked up, the item is announced over its own place. The keyboard sensor measures the drop
  // areas a frame later; an arrow that arrives before that leaves the item over itself, so the
  // move is repeated until it lands.
  await expect(announcement).toContainText("over droppable area finance");
  await expect(async () => {
    if (!(await announcement.textContent())?.includes("over droppable area estimates")) {
      await page.keyboard.press("ArrowUp");
    }
    await expect(announcement).toContainText("over droppable area estimates", { timeout: 500 });
  }).toPass({ timeout: 5000 });
  await page.keyboard.press("Space");
  await expect(page.locator("[id^=DndLiveRegion]")).toContainText("dropped over droppable area estimates");
  await page.getByRole("checkbox", { name: "Pneus e alinhamento" }).check();
  await continueTo(page, "Conferir e concluir");

  const summary = page.getByRole("region", { name: "Resumo da configuração" });
  await expect(summary.getByRole("heading", { name: "Auto Center Silva" })).toBeVisible();
  await expect(summary).toContainText("Vistorias → Agenda operacional → Financeiro → Orçamentos");
  await expect(summary).toContainText("Centro automotivo · versão 1");
  await expect(summary).toContainText("Higienização interna · Alinhamento e balanceamento");
  await page.getByRole("button", { name: "Confirmar configuração" }).click();
  await expect(heading(page)).toHaveText("Sua oficina está pronta");

  await page.getByRole("button", { name: "Entrar no VELNO Vezivud" }).click();
  await expect(heading(page)).toHaveText("Visão geral");

  await page.reload();
  await expect(heading(page)).toHaveText("Veículos");
  await expect(page.getByRole("heading", { name: "Bem-vindo ao VELNO Vezivud" })).toHaveCount(0);
  await sidebarEntry(page, "Visão geral").click();
  const panel = page.getByRole("region", { name: "Centro automotivo" });
  await expect(panel.getByRole("button")).toHaveText([
    "Vistorias",
    "Agenda operacional",
    "Financeiro",
    "Orçamentos",
    "Usar favoritos em um orçamento",
  ]);
  const state = await command<{ status: string; settings: { shortcuts: string[]; home: string }; specialties: string[] }>(
    page,
    "load_personalization",
  );
  expect(state.status).toBe("completed");
  expect(state.settings.home).toBe("vehicles");
  expect(state.settings.shortcuts).toEqual(["inspections", "agenda", "finance", "estimates"]);
  expect(state.specialties).toEqual(["maintenance", "multiservice", "paint", "tires"]);
});

test("a walk left at step 3 resumes there with its own draft, shown whole before it applies over what Minha oficina saved since", async ({ page }) => {
  await throughIdentity(page, "Elétrica do Bairro");
  await page.getByRole("button", { name: /Autoelétrica/ }).click();
  await continueTo(page, "Serviços frequentes");
  await page.getByRole("checkbox", { name: /Alternador/ }).check();
  await page.getByRole("button", { name: "Salvar e sair" }).click();
  await expect(heading(page)).toHaveText("Visão geral");
  await expect(page.getByText("Personalize sua experiência no VELNO Vezivud")).toHaveCount(0);

  // Saved after the draft: a new name, and specialties (the draft's are not in force yet).
  await sidebarEntry(page, "Minha oficina").click();
  await page.getByLabel("Nome da oficina").fill("Elétrica Norte");
  await page.getByRole("button", { name: "Salvar configurações" }).click();
  await expect(page.getByText("Configurações salvas no banco local.")).toBeVisible();
  const specialties = page.getByRole("region", { name: "Especialidades da oficina" });
  await specialties.getByRole("checkbox", { name: "Autoelétrica" }).check();
  await specialties.getByRole("checkbox", { name: "Ar-condicionado" }).check();
  await specialties.getByRole("button", { name: "Salvar especialidades" }).click();
  await expect(page.getByText("Especialidades salvas neste computador.")).toBeVisible();

  await page.getByRole("button", { name: "Retomar configuração" }).click();
  await expect(heading(page)).toHaveText("Serviços frequentes");
  await expect(page.getByRole("checkbox", { name: /Alternador/ })).toBeChecked();
  await continueTo(page, "Seu jeito de trabalhar");
  await continueTo(page, "Conferir e concluir");
  const summary = page.getByRole("region", { name: "Resumo da configuração" });
  await expect(summary.getByRole("heading", { name: "Elétrica do Bairro" })).toBeVisible();
  await expect(summary).toContainText("Autoelétrica");
  await expect(summary).not.toContainText("Ar-condicionado");
  await expect(summary).toContainText("Alternador");
  await page.getByRole("button", { name: "Confirmar configuração" }).click();
  await expect(heading(page)).toHaveText("Sua oficina está pronta");

  const workspace = await command<{ workshop: { name: string } }>(page, "load_workspace");
  expect(workspace.workshop.name).toBe("Elétrica do Bairro");
  const state = await command<{ specialties: string[]; settings: { favorite_ids: string[] } }>(page, "load_personalization");
  expect(state.specialties).toEqual(["electrical"]);
  expect(state.settings.favorite_ids).toEqual(["service-025"]);
});

test("the core's refusals show on the step that caused them, which stays", async ({ page }) => {
  await throughIdentity(page, "Oficina Sete");
  await page.getByRole("button", { name: /Ar-condicionado automotivo/ }).click();
  await continueTo(page, "Serviços frequentes");
  await continueTo(page, "Seu jeito de trabalhar");
  for (const view of ["Funcionários", "Financeiro", "Agenda operacional"]) await page.getByRole("checkbox", { name: view }).check();
  await page.getByRole("button", { name: "Continuar", exact: true }).click();
  await expect(page.getByRole("alert")).toHaveText("Seleção inválida ou duplicada.");
  await expect(heading(page)).toHaveText("Seu jeito de trabalhar");
  await expect(page.getByRole("checkbox", { name: "Agenda operacional" })).toBeChecked();

  await page.getByRole("checkbox", { name: "Agenda operacional" }).uncheck();
  await continueTo(page, "Conferir e concluir");
  await expect(page.getByRole("alert")).toHaveCount(0);
});
