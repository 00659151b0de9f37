// The dashboard and the reports screen through the real core, on a small workshop made through
// the commands: three service orders (one late, one with a late task), an account with a
// receivable paid in part and a payable paid in full today, and a product below its minimum.
// Every report kind is opened, a figure of the dashboard opens its report, and a CSV and a PDF
// are saved where the save dialog's test override points; the PDF is rendered to PNG with
// pdftoppm. Screenshots at both window sizes are left in e2e/screenshots/.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { openOverview, screenshotsAtBothSizes } from "./support/screens";
import { startSavingTestHost, type SavingTestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const zone = "America/Sao_Paulo";

test.describe.configure({ mode: "serial", timeout: 180_000 });
test.use({ timezoneId: zone, viewport: { width: 1360, height: 900 } });

let host: SavingTestHost;
let folder: string;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startSavingTestHost("reports", { TZ: zone });
  folder = host.saves;
});
test.afterAll(() => host.stop());

const id = (serial: number) => `00000000-0000-4000-8000-${serial.toString().padStart(12, "0")}`;
const idOf = (saved: unknown): string => (typeof saved === "string" ? saved : (saved as { id: string }).id);

/** Today and yesterday in the page's zone, and the current minute with the zone's offset. */
const localClock = (page: Page) =>
  page.evaluate(() => {
    const pad = (n: number) => String(Math.abs(n)).padStart(2, "0");
    const civil = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
    const now = new Date();
    now.setSeconds(0, 0);
    const offset = -now.getTimezoneOffset();
    const sign = offset < 0 ? "-" : "+";
    const day = civil(now);
    return {
      day,
      yesterday: civil(new Date(now.getTime() - 86_400_000)),
      occurredAt: `${day}T${pad(now.getHours())}:${pad(now.getMinutes())}:00${sign}${pad(Math.trunc(offset / 60))}:${pad(offset % 60)}`,
    };
  });

let serial = 1;

async function seedWorkshop(page: Page) {
  const { day, yesterday, occurredAt } = await localClock(page);
  const actor = idOf(await value(page, "save_employee", { id: null, name: "Ana Souza", role: "", phone: "", email: "", notes: "" }));
  const orderChange = async (order: string, action: string, payload: unknown) => {
    const { version } = await value<{ version: number }>(page, "get_service_order", { id: order });
    await value(page, "change_service_order", {
      id: order, expected_version: version, request_id: id(serial++), employee_id: actor, action, payload,
    });
  };
  const people = [
    ["Marta Quintela", "ABC1D23", "Uno", ""],
    ["Rui Damasceno", "QWE2R34", "Onix", yesterday],
    ["Célia Prado", "RTY3U45", "HB20", ""],
  ];
  const orders: string[] = [];
  let customerId = "";
  for (const [name, plate, model, due] of people) {
    const customer = idOf(await value(page, "save_customer", { id: null, name, document: "", phone: "", email: "", address: "", notes: "" }));
    customerId ||= customer;
    const vehicle = idOf(await value(page, "save_vehicle", {
      id: null, customer_id: customer, plate, brand: "Marca", model, year: 2018, color: "", notes: "",
    }));
    const created = await value<{ id: string }>(page, "create_service_order", {
      request_id: id(serial++), customer_id: customer, vehicle_id: vehicle, due_date: due, notes: `Revisão do ${model}`,
    });
    orders.push(created.id);
  }
  await orderChange(orders[1]!, "status", { status: "open", confirmed: true, notes: "", delivered_at: "" });
  await orderChange(orders[2]!, "status", { status: "open", confirmed: true, notes: "", delivered_at: "" });
  await orderChange(orders[2]!, "task", {
    id: id(5000), description: "Trocar pastilhas", specialty: "brakes", employee_id: null, priority: "urgent",
    status: "pending", due_date: yesterday, notes: "",
  });

  const finance = async (action: string, entity_id: string | null, expected_version: number | null, payload: unknown) =>
    (await value<{ changed_id: string }>(page, "change_finance", {
      request_id: id(serial++), employee_id: actor, action, entity_id, expected_version, payload,
    })).changed_id;
  const account = await finance("account_save", null, null, {
    name: "Caixa da recepção", kind: "cash", allow_negative: false, opening_cents: 100000, entry_date: day, notes: "Abertura",
  });
  const title = (direction: string, description: string, amount_cents: number, due_date: string) =>
    finance("title_create", null, null, {
      direction, description, amount_cents, due_date, party_kind: direction === "receivable" ? "customer" : "other",
      party_id: direction === "receivable" ? customerId : null, party_name: direction === "receivable" ? "" : "Auto Peças Sul",
      source_kind: "manual", notes: "",
    });
  const receivable = await title("receivable", "Revisão do Onix", 35000, yesterday);
  const payable = await title("payable", "Pastilhas de freio", 12000, day);
  let accountVersion = 2;
  for (const [titleId, amount_cents] of [
    [receivable, 15000],
    [payable, 12000],
  ] as const) {
    await finance("payment", titleId, 1, {
      account_id: account, account_expected_version: accountVersion++, amount_cents, entry_date: day, notes: "Pago no balcão",
      payment_method: "pix", occurred_at: occurredAt, payment_reference: "",
    });
  }

  await value(page, "change_inventory", {
    request_id: id(serial++), employee_id: actor, action: "product_save", entity_id: null, expected_version: null,
    payload: { sku: "FLT-01", name: "Filtro de óleo", unit: "unit", minimum_milli: 2000 },
  });
  return { day };
}

const dashboard = (page: Page) => page.getByRole("region", { name: "Indicadores reais da oficina" });
const figure = (page: Page, label: string) => dashboard(page).getByRole("button", { name: new RegExp(`^${label}`) });
const select = (page: Page, name: string) => page.getByRole("combobox", { name, exact: true });
const reportKind = (page: Page) => select(page, "Relatório");

test("the overview's dashboard shows the month's figures and opens their reports", async ({ page }) => {
  await page.goto(host.url);
  const { day } = await seedWorkshop(page);
  await openOverview(page, host.url);
  await expect(figure(page, "OS abertas")).toContainText("3");
  await expect(figure(page, "OS com prazo em atraso")).toContainText("1");
  await expect(figure(page, "Tarefas em atraso")).toContainText("1");
  await expect(figure(page, "Recebíveis vencidos")).toContainText("R$ 200,00");
  await expect(figure(page, "Produtos abaixo do mínimo")).toContainText("1");
  await expect(figure(page, "Saldo das contas ativas")).toContainText("R$ 1.030,00");
  await expect(figure(page, "Recebido líquido")).toContainText("R$ 150,00");
  await expect(figure(page, "Pago líquido")).toContainText("R$ 120,00");
  await expect(figure(page, "Recebido menos pago")).toContainText("R$ 30,00");
  const settlements = dashboard(page).getByRole("region", { name: "Liquidações por data efetiva" });
  await expect(settlements).toContainText("Recebido: R$ 150,00");
  await expect(dashboard(page).getByRole("button", { name: /^Aberta/ })).toContainText("2");
  await screenshotsAtBothSizes(page, screenshotDir, "dashboard");
  await dashboard(page).scrollIntoViewIfNeeded();
  await page.mouse.wheel(0, 700);
  await screenshotsAtBothSizes(page, screenshotDir, "dashboard-lower");

  // A period ending before it starts is the core's refusal, shown in place of the figures.
  await dashboard(page).getByLabel("Até").fill("2020-01-01");
  await expect(dashboard(page).getByRole("alert")).toHaveText(
    "Indicadores indisponíveis: Fim do período deve ser posterior ou igual ao início.",
  );
  await dashboard(page).getByLabel("Até").fill(day);
  await expect(figure(page, "Recebíveis vencidos")).toBeVisible();

  // A settlement day opens the cash report of that day alone.
  const [year, month, date] = day.split("-");
  await settlements.getByRole("button", { name: `${date}/${month}/${year}` }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Relatórios" })).toBeVisible();
  await expect(reportKind(page)).toHaveValue("cash");
  await expect(page.getByLabel("Período de")).toHaveValue(`${date}/${month}/${year}`);
  await expect(page.getByRole("table")).toContainText("Revisão do Onix");
  await expect(page.getByText("Recebido menos pago")).toBeVisible();
});

test("every report kind shows its answer, and a row opens its record", async ({ page }) => {
  await openOverview(page, host.url);
  await figure(page, "Recebíveis vencidos").click();
  await expect(reportKind(page)).toHaveValue("titles");
  await expect(select(page, "Situação / critério")).toHaveValue("overdue");
  await expect(select(page, "Direção")).toHaveValue("receivable");
  await expect(page.getByText("Sem recorte por data")).toBeVisible();
  await expect(page.getByRole("table")).toContainText("Revisão do Onix");
  await screenshotsAtBothSizes(page, screenshotDir, "reports-titles");

  const kinds = ["orders", "tasks", "agenda", "stock", "movements", "purchases", "titles", "cash", "approved", "conversions"];
  for (const kind of kinds) {
    await reportKind(page).selectOption(kind);
    await expect(page.getByText(/registros? nos filtros ·/)).toBeVisible();
    await expect(page.getByRole("alert")).toHaveCount(0);
    if (kind === "stock") {
      await expect(page.getByLabel("Período de")).toBeDisabled();
      await expect(page.getByRole("table")).toContainText("Filtro de óleo");
      await screenshotsAtBothSizes(page, screenshotDir, "reports-stock");
    }
    if (kind === "conversions") await screenshotsAtBothSizes(page, screenshotDir, "reports-conversions");
  }

  await reportKind(page).selectOption("orders");
  await expect(page.getByText("3 de 3 · página 1")).toBeVisible();
  await expect(page.getByRole("button", { name: "Próximos" })).toBeDisabled();
  await screenshotsAtBothSizes(page, screenshotDir, "reports-orders");
  // The global search narrows the rows from the first page.
  await page.getByRole("searchbox").fill("QWE2R34");
  await expect(page.getByText("1 de 1 · página 1")).toBeVisible();
  const row = page.getByRole("row").filter({ hasText: "QWE2R34" });
  await row.getByRole("button", { name: "Consultar no módulo" }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Ordens de Serviço" })).toBeVisible();
});

test("a report is saved as CSV and as PDF through the save dialog", async ({ page }) => {
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Relatórios/ }).click();
  await expect(page.getByText("3 de 3 · página 1")).toBeVisible();

  await page.getByRole("button", { name: "Exportar CSV (todos os resultados)" }).click();
  await expect(page.getByText(/^3 registros exportados em /)).toBeVisible();
  const csvName = readdirSync(folder).find((name) => name.endsWith(".csv"))!;
  expect(csvName).toMatch(/^VELNO-Relatorio-orders-\d{4}-\d{2}-\d{2}-a-\d{4}-\d{2}-\d{2}\.csv$/);
  const csv = readFileSync(path.join(folder, csvName));
  expect([...csv.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  const lines = csv.subarray(3).toString("utf8").split("\r\n");
  expect(lines[0]).toMatch(/^"OS";/);
  expect(lines.filter(Boolean)).toHaveLength(4);

  await page.getByRole("button", { name: "Exportar PDF (todos os resultados)" }).click();
  await expect(page.getByText(`3 registros exportados em ${path.join(folder, "VELNO-Relatorio.pdf")}`, { exact: false })).toBeVisible();
  await screenshotsAtBothSizes(page, screenshotDir, "reports-exported");
  const pdf = readFileSync(path.join(folder, "VELNO-Relatorio.pdf"));
  expect(pdf.subarray(0, 5).toString("latin1")).toBe("%PDF-");
  expect(pdf.toString("latin1").trimEnd().endsWith("%%EOF")).toBe(true);
  execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", path.join(folder, "VELNO-Relatorio.pdf"), `${screenshotDir}report-pdf`]);
  expect(readdirSync(screenshotDir).some((name) => name.startsWith("report-pdf") && name.endsWith(".png"))).toBe(true);
});
