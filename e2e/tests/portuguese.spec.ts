// Every view in a browser whose language is English, as the window is under the C locale: the
// screens, their fields and a form refused for a missing value read Portuguese, dates are typed as
// dd/mm/aaaa, and nothing speaks of Windows. Screenshots at both window sizes are left in
// e2e/screenshots/.
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { openOverview, screenshotsAtBothSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));

test.use({ locale: "en-US", timezoneId: "UTC" });
test.describe.configure({ mode: "serial", timeout: 180_000 });

const views = [
  ["Visão geral", "overview"],
  ["Clientes", "customers"],
  ["Veículos", "vehicles"],
  ["Funcionários", "employees"],
  ["Vistorias", "inspections"],
  ["Orçamentos", "estimates"],
  ["Ordens de Serviço", "service-orders"],
  ["Produção", "production"],
  ["Estoque e compras", "inventory"],
  ["Financeiro", "finance"],
  ["Agenda operacional", "agenda"],
  ["Relatórios", "reports"],
  ["Minha oficina", "settings"],
] as const;

// The English of browsers' and toolkits' own texts, and Windows wording.
const english =
  /\b(Please|Cancel|Open|Save|Select|Choose|Browse|Loading|Search|Submit|Close|Delete|Today|Clear|Invalid|Untitled|No file chosen|mm\/dd\/yyyy|Windows|AppData|MSIX)\b/g;

/** The words of `english` in the page's text and in its fields' placeholders. */
async function englishOnScreen(page: Page): Promise<string[]> {
  const text = await page.evaluate(() =>
    [document.body.innerText, ...[...document.querySelectorAll("input, textarea")].map((field) => field.getAttribute("placeholder") ?? "")].join(
      "\n",
    ),
  );
  return [...new Set(text.match(english) ?? [])];
}

const sidebarEntry = (page: Page, label: string) =>
  page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: new RegExp(`^${label}`) });

let host: TestHost | null = null;

test.afterAll(() => host?.stop());

test("every view reads Portuguese in an English browser", async ({ page }) => {
  host = await startTestHost("portuguese");
  await openOverview(page, host.url);
  await value(page, "save_customer", { name: "Maria Lima", document: "", phone: "", email: "", address: "", notes: "" });
  await page.reload();
  for (const [label, file] of views) {
    await sidebarEntry(page, label).click();
    await expect(page.getByRole("heading", { level: 1 })).toHaveText(label);
    await expect(page.getByText(/^(Carregando|Consultando)/)).toHaveCount(0);
    expect(await englishOnScreen(page), label).toEqual([]);
    await screenshotsAtBothSizes(page, screenshotDir, `portuguese-${file}`);
  }
});

test("a date is typed as dd/mm/aaaa and reaches the screen as the same day", async ({ page }) => {
  await openOverview(page, host!.url);
  await sidebarEntry(page, "Relatórios").click();
  const from = page.getByLabel("Período de");
  await expect(from).toHaveAttribute("placeholder", "dd/mm/aaaa");
  await expect(from).toHaveValue(/^\d\d\/\d\d\/\d{4}$/);
  await from.fill("01/02/2026");
  await expect(page.getByText(/01\/02\/2026 a /)).toBeVisible();
});

test("a form refused for a missing value answers in Portuguese, not with a browser bubble", async ({ page }) => {
  await openOverview(page, host!.url);
  await sidebarEntry(page, "Clientes").click();
  await page.getByRole("button", { name: "Novo cliente" }).click();
  const dialog = page.getByRole("dialog", { name: "Novo cliente" });
  await dialog.getByLabel("E-mail").fill("sem-arroba");
  await dialog.getByRole("button", { name: /^Salvar/ }).click();
  await expect(dialog.getByRole("alert").first()).toBeVisible();
  expect(await englishOnScreen(page)).toEqual([]);
  await screenshotsAtBothSizes(page, screenshotDir, "portuguese-refused-form");
});
