// The application shell against the real core in the browser test host, which starts on an
// empty data folder: the first start, the thirteen views, the global search over customers
// and vehicles, the leave question, and screenshots of the composed views at the window's
// default and minimum sizes, left in e2e/screenshots/ for review.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));

// The steps share the host's data folder, so they run in order.
test.describe.configure({ mode: "serial" });

const views = [
  ["Visão geral", "Visão geral"],
  ["Clientes", "Clientes"],
  ["Veículos", "Veículos"],
  ["Funcionários", "Funcionários"],
  ["Vistorias", "Vistorias"],
  ["Orçamentos", "Orçamentos"],
  ["Ordens de Serviço", "Ordens de Serviço"],
  ["Produção", "Produção"],
  ["Estoque e compras", "Estoque e compras"],
  ["Financeiro", "Financeiro"],
  ["Agenda operacional", "Agenda operacional"],
  ["Relatórios", "Relatórios"],
  ["Minha oficina", "Minha oficina"],
] as const;

const sidebarEntry = (page: Page, label: string) =>
  page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: new RegExp(`^${label}`) });

async function openShell(page: Page) {
  await page.goto("/");
  await expect(page.getByText("Modo local")).toBeVisible();
}

/** A command called from the page itself, as the page's own calls are (same origin). */
async function command<T>(page: Page, name: string, input?: unknown): Promise<T> {
  return page.evaluate(
    async ([commandName, commandInput]) => {
      const response = await fetch(`/ipc/${commandName}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(commandInput === undefined ? {} : { input: commandInput }),
      });
      const body = await response.json();
      if (response.status !== 200) throw new Error(`${commandName}: ${JSON.stringify(body)}`);
      return body;
    },
    [name, input] as const,
  ) as Promise<T>;
}

test("a first start opens the wizard, which can be left for later", async ({ page }) => {
  await page.goto("/");
  await expect(page.getByRole("heading", { name: "Bem-vindo ao VELNO Vezivud" })).toBeVisible();
  await expect(page.getByRole("navigation", { name: "Navegação principal" })).toHaveCount(0);
  await page.screenshot({ path: path.join(screenshotDir, "shell-wizard-entry-1360.png") });

  await page.getByRole("button", { name: "Salvar e sair" }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Visão geral" })).toBeVisible();
  await expect(page.getByText("Personalize sua experiência no VELNO Vezivud")).toHaveCount(0);

  // The deferral is stored: a new start goes straight to the overview.
  await page.reload();
  await expect(page.getByRole("heading", { level: 1, name: "Visão geral" })).toBeVisible();
  await expect(page.getByText("Modo local")).toBeVisible();
  await expect(page.getByRole("heading", { name: "Bem-vindo ao VELNO Vezivud" })).toHaveCount(0);
});

test("each of the thirteen views opens from the sidebar", async ({ page }) => {
  await openShell(page);
  for (const [label, title] of [...views.slice(1), views[0]]) {
    await sidebarEntry(page, label).click();
    await expect(page.getByRole("heading", { level: 1 })).toHaveText(title);
    await expect(sidebarEntry(page, label)).toHaveAttribute("aria-current", "page");
    await expect(page.locator(".breadcrumb strong")).toHaveText(title);
    await expect(page.getByText("Carregando módulo local…")).toHaveCount(0);
    await expect(page.getByText("Não foi possível abrir esta tela")).toHaveCount(0);
  }
});

test("a customer saved through the form reaches the register and the counts", async ({ page }) => {
  await openShell(page);
  await page.getByRole("button", { name: "Novo cliente" }).click();
  const dialog = page.getByRole("dialog", { name: "Novo cliente" });
  await dialog.getByLabel("Nome completo ou razão social").fill("João da Silva");
  await dialog.getByLabel("Telefone com DDD").fill("(11) 1234-5678");
  await dialog.getByLabel("E-mail").fill("JOAO@EXEMPLO.COM");
  await dialog.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByText("Cadastro salvo no banco local.")).toBeVisible();
  await expect(page.locator(".metric-card", { hasText: "Clientes cadastrados" }).locator(".metric-value")).toHaveText("1");
  await expect(sidebarEntry(page, "Clientes")).toContainText("1");
});

test("the search box filters customers and vehicles", async ({ page }) => {
  await openShell(page);
  const workspace = await command<{ customers: Array<{ id: string; name: string }> }>(page, "load_workspace");
  const joaoId = workspace.customers.find((customer) => customer.name === "João da Silva")!.id;
  const mariaId = await command<string>(page, "save_customer", {
    id: null,
    name: "Maria Aparecida Souza",
    document: "12345678909",
    phone: "(21) 99876-5432",
    email: "maria@exemplo.com",
    address: "Rua das Flores, 10",
    notes: "",
  });
  await command(page, "save_customer", {
    id: null,
    name: "Transportes Rápidos Ltda",
    document: "",
    phone: "",
    email: "frota@rapidos.com.br",
    address: "",
    notes: "",
  });
  await command(page, "save_vehicle", {
    id: null,
    customer_id: joaoId,
    plate: "ABC1D23",
    brand: "Volkswagen",
    model: "Gol",
    year: 2019,
    color: "Prata",
    notes: "",
  });
  await command(page, "save_vehicle", {
    id: null,
    customer_id: mariaId,
    plate: "XYZ9K87",
    brand: "Fiat",
    model: "Strada",
    year: 2022,
    color: "Branca",
    notes: "",
  });
  await page.reload();
  await expect(page.getByText("Modo local")).toBeVisible();

  await sidebarEntry(page, "Clientes").click();
  const search = page.getByRole("searchbox", { name: "Buscar clientes, placas ou veículos" });
  const customers = page.getByRole("table", { name: "Clientes" });
  await expect(customers.getByRole("row")).toHaveCount(4);
  await search.fill("joao 1234");
  await expect(customers.getByRole("row")).toHaveCount(2);
  await expect(customers).toContainText("João da Silva");
  await search.fill("ninguém");
  await expect(page.getByText("Nenhum cliente encontrado")).toBeVisible();

  await sidebarEntry(page, "Veículos").click();
  await expect(search).toHaveValue("");
  const vehicles = page.getByRole("table", { name: "Veículos" });
  await expect(vehicles.getByRole("row")).toHaveCount(3);
  await search.fill("ab-c");
  await expect(vehicles.getByRole("row")).toHaveCount(2);
  await expect(vehicles).toContainText("ABC1D23");
  await search.fill("maria");
  await expect(vehicles).toContainText("XYZ9K87");
  await expect(vehicles).not.toContainText("ABC1D23");

  await sidebarEntry(page, "Visão geral").click();
  await search.fill("souza");
  await expect(page.getByRole("heading", { name: "Resultados da busca" })).toBeVisible();
  await expect(page.getByText("1 cliente(s) e 1 veículo(s)")).toBeVisible();
});

test("an unsaved edit makes navigation ask before leaving", async ({ page }) => {
  await openShell(page);
  await sidebarEntry(page, "Minha oficina").click();
  const name = page.getByLabel("Nome da oficina");
  await name.fill("Oficina Boa Esperança");
  await sidebarEntry(page, "Clientes").click();

  const question = page.getByRole("dialog", { name: "Sair do formulário?" });
  await expect(question).toBeVisible();
  await expect(question).toContainText("Há alterações não salvas ou uma operação em andamento.");
  await question.getByRole("button", { name: "Continuar edição" }).click();
  await expect(question).toHaveCount(0);
  await expect(name).toHaveValue("Oficina Boa Esperança");

  await sidebarEntry(page, "Clientes").click();
  await question.getByRole("button", { name: "Descartar edição e sair" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Clientes");
  await sidebarEntry(page, "Minha oficina").click();
  await expect(page.getByLabel("Nome da oficina")).toHaveValue("Minha oficina");
});

test("the workshop identity is saved and named in the sidebar", async ({ page }) => {
  await openShell(page);
  await sidebarEntry(page, "Minha oficina").click();
  await page.getByLabel("Nome da oficina").fill("Oficina Boa Esperança Funilaria e Pintura");
  await page.getByLabel("Telefone com DDD").fill("(11) 3333-4444");
  await page.getByLabel("E-mail de contato").fill("contato@boaesperanca.com.br");
  await page.getByLabel("Endereço completo").fill("Rua das Oficinas, 123 — Vila Mariana, São Paulo/SP");
  await page.getByRole("button", { name: "Salvar configurações" }).click();
  await expect(page.getByText("Configurações salvas no banco local.")).toBeVisible();
  await expect(page.locator(".workshop-box")).toContainText("Oficina Boa Esperança Funilaria e Pintura");

  // Saved, so leaving asks nothing.
  await sidebarEntry(page, "Visão geral").click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Visão geral");
});

test("the composed views fit the default and the minimum window", async ({ page }) => {
  mkdirSync(screenshotDir, { recursive: true });
  for (const [width, height] of [
    [1360, 900],
    [900, 650],
  ] as const) {
    await page.setViewportSize({ width, height });
    await openShell(page);
    for (const [label, file] of [
      ["Visão geral", "overview"],
      ["Clientes", "customers"],
      ["Minha oficina", "settings"],
    ] as const) {
      await sidebarEntry(page, label).click();
      await expect(page.getByRole("heading", { level: 1 })).toHaveText(label);
      // Nothing wider than the window: no sideways scrolling of the page.
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      expect(overflow).toBeLessThanOrEqual(0);
      await page.screenshot({ path: path.join(screenshotDir, `shell-${file}-${width}.png`) });
      await page.screenshot({ path: path.join(screenshotDir, `shell-${file}-${width}-full.png`), fullPage: true });
    }
  }
});
