// Every table of the page against the window's width, on a workshop made by the bench's generator
// at a small scale: at 1360×900 no table is wider than its frame, so no column and no row action
// (a product's "Arquivar" and "Histórico" among them) hides behind a sideways scrollbar; at the
// 900×650 minimum they fit too, except the estimates and service-orders lists and the widest
// reports, which scroll sideways, the lists with each row's "Abrir" kept in view. The page's
// scrollbars take their width as in the desktop window with classic scrollbars.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import config from "../playwright.config";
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
