// Every table of the page against the window's width, on a workshop made by the bench's generator
// at a small scale: at 1360×900 no table is wider than its frame, so no column and no row action
// (a product's "Arquivar" and "Histórico" among them) hides behind a sideways scrollbar; at the
// 900×650 minimum they fit too, except the estimates and service-orders lists and the widest
// reports, which scroll sideways, the lists with each row's "Abrir" kept in view. The page's
// scrollbars take their width as in the desktop window with classic scrollbars.
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import config from "../playwright.config";
import { value } from "./support/ipc";
import { openOverview, sidebarEntry, windowSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const root = fileURLToPath(new URL("../../", import.meta.url));
const generator = path.join(root, process.env.BUILD ?? "build", "bench/velno-workshop-folder");

test.describe.configure({ mode: "serial", timeout: 300_000 });
test.use({ launchOptions: { ...config.use!.launchOptions, ignoreDefaultArgs: ["--hide-scrollbars"] } });

let host: TestHost;
let folder: string;
test.beforeAll(async () => {
  folder = mkdtempSync(path.join(os.tmpdir(), "velno-tables-fit-"));
  execFileSync(generator, [path.join(folder, "data"), "0.005"], { stdio: "ignore" });
  host = await startTestHost("tables-fit", {}, path.join(folder, "data"));
});
test.afterAll(() => {
  host?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** One table on screen: how to bring it there from the overview, and its accessible name. */
interface Place {
  name: string;
  table: string;
  open: (page: Page) => Promise<void>;
}

const view = (label: string) => async (page: Page) => {
  await sidebarEntry(page, label).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText(label);
};
const tab = (label: string, name: string) => async (page: Page) => {
  await view(label)(page);
  await page.getByRole("tab", { name, exact: true }).click();
};
const reportKinds = ["orders", "tasks", "agenda", "stock", "movements", "purchases", "titles", "cash", "approved", "conversions"];
const reportTitles = [
  "Ordens de Serviço",
  "Tarefas e Produção",
  "Agenda Operacional",
  "Saldos de Estoque",
  "Movimentos de Estoque",
  "Compras",
  "Títulos Financeiros",
  "Caixa Realizado",
  "Últimas Revisões Aprovadas",
  "Conversão de Orçamentos",
];
/** A report kind over the generated workshop's last year. */
const report = (kind: string) => async (page: Page) => {
  await view("Relatórios")(page);
  // A kind of the current state has no period to type: start from one that has.
  await page.getByRole("combobox", { name: "Relatório" }).selectOption("orders");
  await page.getByLabel("Até").fill("2026-03-31");
  await page.getByLabel("Período de").fill("2025-04-01");
  await page.getByRole("combobox", { name: "Relatório" }).selectOption(kind);
};

const places: Place[] = [
  ...["Clientes", "Veículos", "Funcionários", "Vistorias", "Orçamentos", "Ordens de Serviço"].map((name) => ({
    name,
    table: name,
    open: view(name),
  })),
  ...["Produtos", "Compras", "Fornecedores", "Movimentações", "Reservas por OS"].map((name) => ({
    name: `Estoque e compras: ${name}`,
    table: name,
    open: tab("Estoque e compras", name),
  })),
  ...["A receber", "A pagar", "Contas", "Caixa", "Transferências"].map((name) => ({
    name: `Financeiro: ${name}`,
    table: name,
    open: tab("Financeiro", name),
  })),
  ...reportKinds.map((kind, at) => ({ name: `Relatórios: ${kind}`, table: reportTitles[at]!, open: report(kind) })),
];

/** The table's frame is wider inside than out: "1146 > 1021", or null when it fits. */
async function overflow(page: Page, table: string): Promise<string | null> {
  const shown = page.getByRole("table", { name: table, exact: true });
  await expect(shown.getByRole("row").nth(1)).toBeVisible();
  return shown.evaluate((node) => {
    const frame = node.closest(".table-scroll")!;
    return frame.scrollWidth > frame.clientWidth ? `${frame.scrollWidth} > ${frame.clientWidth}` : null;
  });
}

/** Lists and reports with more columns than a window near its minimum has room for. */
const listsScrollingAtMinimum = new Set(["Orçamentos", "Ordens de Serviço"]);
const reportsScrollAtMinimum = (place: Place) => place.name.startsWith("Relatórios: ");

for (const size of windowSizes) {
  test(`every table fits the window at ${size.width}×${size.height}`, async ({ page }) => {
    await page.setViewportSize(size);
    await openOverview(page, host.url);
    const faults: string[] = [];
    for (const place of places) {
      await place.open(page);
      const found = await overflow(page, place.table);
      if (found === null) continue;
      if (size.width === 1360 || !(listsScrollingAtMinimum.has(place.name) || reportsScrollAtMinimum(place))) {
        faults.push(`${place.name} ${found}`);
        continue;
      }
      if (!listsScrollingAtMinimum.has(place.name)) continue;
      // A list that scrolls sideways keeps each row's "Abrir" inside its frame.
      const shown = page.getByRole("table", { name: place.table, exact: true });
      const frame = (await shown.locator("xpath=ancestor::div[contains(@class, 'table-scroll')][1]").boundingBox())!;
      const box = (await shown.getByRole("row").nth(1).getByRole("button", { name: /^Abrir/ }).boundingBox())!;
      if (box.x + box.width > frame.x + frame.width) faults.push(`${place.name}: "Abrir" past the frame`);
    }
    expect(faults).toEqual([]);
  });
}

// Free text is no code: a 43-letter word in a product's name and an observation pasted as one
// long word break inside their cells, so the table keeps to the window and "Reservar" in reach.
const longWord = "Embreagemcomvolantebimassaeatuadorhidraulic";
const observation = `Conferir comprovante ${"PIX-E00000000202612151234567890ABCDEFGHIJKLMNOPQRSTUV"} antes de baixar`;

test("a long unbroken word breaks inside its cell instead of widening the table", async ({ page }) => {
  await openOverview(page, host.url);
  const [employee] = await value<{ id: string }[]>(page, "list_employees");
  await value(page, "change_inventory", {
    request_id: randomUUID(), employee_id: employee!.id, action: "product_save", entity_id: null, expected_version: null,
    payload: { sku: "EMB-BIMASSA-01", name: `Kit ${longWord}`, unit: "unit", minimum_milli: 0 },
  });
  await value(page, "change_finance", {
    request_id: randomUUID(), employee_id: employee!.id, action: "title_create", entity_id: null, expected_version: null,
    payload: {
      direction: "payable", description: "Embreagem Quintela", amount_cents: 185000, due_date: "2026-03-15",
      party_kind: "other", party_id: null, party_name: "Auto Peças Sul", source_kind: "manual", notes: observation,
    },
  });
  const search = page.getByRole("searchbox");
  for (const size of windowSizes) {
    await page.setViewportSize(size);
    await tab("Estoque e compras", "Produtos")(page);
    await search.fill(longWord);
    await expect(page.getByText("Página 1 · 1 registro")).toBeVisible();
    const products = page.getByRole("table", { name: "Produtos", exact: true });
    await expect(products.getByRole("row")).toHaveCount(2);
    // The list may be drawn again once more as the search settles: measure what stays.
    await expect(async () => {
      await products.scrollIntoViewIfNeeded({ timeout: 1000 });
      expect(await overflow(page, "Produtos")).toBeNull();
      const frame = await products.locator("xpath=ancestor::div[contains(@class, 'table-scroll')][1]").boundingBox();
      const reserve = await products.getByRole("button", { name: "Reservar" }).boundingBox();
      expect(reserve!.x + reserve!.width).toBeLessThanOrEqual(frame!.x + frame!.width);
    }).toPass({ timeout: 10_000 });
    await page.screenshot({ path: `test-results/long-word-products-${size.name}.png` });

    await report("titles")(page);
    await search.fill("Quintela");
    await expect(page.getByText("1 de 1 · página 1")).toBeVisible();
    const titles = page.getByRole("table", { name: "Títulos Financeiros", exact: true });
    await expect(titles.getByRole("row")).toHaveCount(2);
    await expect(titles).toContainText("PIX-E0000");
    await expect(async () => {
      await titles.scrollIntoViewIfNeeded({ timeout: 1000 });
      // Near the window's minimum the widest reports scroll sideways inside their card; the
      // page itself never does.
      if (size.width === 1360) expect(await overflow(page, "Títulos Financeiros")).toBeNull();
      expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    }).toPass({ timeout: 10_000 });
    await page.screenshot({ path: `test-results/long-word-titles-${size.name}.png` });
  }
});
