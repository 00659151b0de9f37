import { expect, test, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { openOverview, screenshotsAtBothSizes } from "./support/screens";

const dir = "/tmp/perf-page-shots/";
const go = (page: Page, label: string) =>
  page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: label }).click();

test("touched screens", async ({ page }) => {
  test.setTimeout(180_000);
  page.on("dialog", (dialog) => void dialog.accept());
  await openOverview(page, "/");
  const customer = await value<string>(page, "save_customer", { name: "Marta Quintela", document: "", phone: "", email: "", address: "", notes: "" });
  await value(page, "save_vehicle", { customer_id: customer, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2010, color: "", notes: "" });
  await value(page, "save_employee", { name: "Rui Damasceno", role: "Mecânico", phone: "", email: "", notes: "" });
  const calls: string[] = [];
  page.on("request", (request) => {
    const match = /\/ipc\/(\w+)/.exec(request.url());
    if (match) calls.push(match[1]!);
  });
  await go(page, "Ordens de Serviço");
  await expect(page.getByRole("button", { name: "Nova OS" })).toBeEnabled();
  await screenshotsAtBothSizes(page, dir, "orders");
  await page.route("**/ipc/list_approved_order_sources", async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 3000));
    await route.continue();
  });
  await page.getByRole("button", { name: "Nova OS" }).click();
  await expect(page.getByRole("dialog").getByText("Consultando SQLite…")).toBeVisible();
  await screenshotsAtBothSizes(page, dir, "orders-create");
  await page.getByRole("button", { name: "Cancelar" }).click();
  await go(page, "Orçamentos");
  await page.waitForTimeout(500);
  await screenshotsAtBothSizes(page, dir, "estimates");
  await go(page, "Estoque e compras");
  await page.waitForTimeout(500);
  await screenshotsAtBothSizes(page, dir, "inventory");
  await go(page, "Financeiro");
  await page.waitForTimeout(500);
  await screenshotsAtBothSizes(page, dir, "finance");
  await go(page, "Vistorias");
  await page.waitForTimeout(500);
  await screenshotsAtBothSizes(page, dir, "inspections");
  await go(page, "Funcionários");
  await page.waitForTimeout(500);
  await screenshotsAtBothSizes(page, dir, "employees");
  calls.push("--- reopen");
  await go(page, "Ordens de Serviço");
  await page.waitForTimeout(500);
  await page.route("**/ipc/load_finance", async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 3000));
    await route.continue();
  });
  await go(page, "Financeiro");
  await expect(page.getByText("Carregando financeiro local…")).toBeVisible();
  await screenshotsAtBothSizes(page, dir, "finance-kept");
  await page.unroute("**/ipc/load_finance");
  await page.getByRole("searchbox").pressSequentially("caixa", { delay: 60 });
  await page.waitForTimeout(800);
  await screenshotsAtBothSizes(page, dir, "finance-search");
  console.log(calls.join(" "));
});
