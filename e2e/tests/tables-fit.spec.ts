// Every table of the page, at 1360×900 and at the 900×650 minimum, on a workshop made by the
// bench's generator at a small scale plus records of long names, a company's document, a long
// category, long observations, a hyphenated brand, a plate of wide letters, a 43-letter word and a
// customer's name of one long word:
// no cell breaks a word (a name, a document, a code, an amount) that fits its 250 px cell, while a
// longer one breaks inside it, and no cell cuts its text (clipped, or ended with "…"); the header's
// band and each row's rule run the table's whole width, and no button is narrower than its label;
// a table whose columns need more room than the window has scrolls sideways inside its own frame,
// the page never does, every row action can be scrolled into reach inside the frame, and a list
// scrolled to its start keeps each row's action in view at its right edge. The page's scrollbars
// take their width as in the desktop window with classic scrollbars.
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Locator, type Page } from "@playwright/test";
import config from "../playwright.config";
import { value } from "./support/ipc";
import { openOverview, sidebarEntry, windowSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const root = fileURLToPath(new URL("../../", import.meta.url));
const generator = path.join(root, process.env.BUILD ?? "build", "bench/velno-workshop-folder");

test.describe.configure({ mode: "serial", timeout: 600_000 });
test.use({ launchOptions: { ...config.use!.launchOptions, ignoreDefaultArgs: ["--hide-scrollbars"] } });

const longName = "Maximiliano Albuquerque de Vasconcelos Cavalcanti Filho";
const company = "Auto-Peças Vasconcelos Cavalcanti Importadora Ltda.";
const cnpj = "12.345.678/0001-95";
const category = "Serviços e peças automotivas importadas";
const longWord = "Embreagemcomvolantebimassaeatuadorhidraulic";
const unit = `Elevador ${longName}`;
const widePlate = "WWW4W43";
/** A name of one word near the 250 px cell. */
const carrierName = "TransportadoraInterestadualCavalcanti Ltda.";
/** Codes whose hyphens an engine may end a line after. */
const receipts = `comprovantes ${Array.from({ length: 6 }, (_, at) => `PIX-E2E-0001234567890123456789${at}`).join(" ")}`;
const checklist = ["keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
  "headlights", "taillights", "tires", "accessories"].map((item_key) => ({ item_key, state: "regular", notes: "" }));
const observation = `Conferir comprovante ${"PIX-E00000000202612151234567890ABCDEFGHIJKLMNOPQRSTUV"} antes de baixar; peça ${longWord} conferida na nota ${cnpj}`;

let host: TestHost;
let folder: string;

/** The records of long texts, added through the commands the screens use. */
async function addLongRecords(page: Page) {
  await page.goto(host.url);
  const employee = await value<string>(page, "save_employee", { name: longName, role: category, phone: "(11) 98765-4321", email: "", notes: "" });
  const customer = await value<string>(page, "save_customer", {
    name: longName, document: cnpj, phone: "(11) 98765-4321", email: "maximiliano.cavalcanti@exemplo.com.br", address: "", notes: observation,
  });
  await value(page, "save_vehicle", {
    customer_id: customer, plate: "MAX1A23", brand: "Volkswagen", model: "Saveiro Cross Cabine Estendida", year: 2019, color: "Cinza", notes: "",
  });
  const change = async (command: string, action: string, entity: string | null, version: number | null, payload: unknown) =>
    (await value<{ changed_id: string }>(page, command, {
      request_id: randomUUID(), employee_id: employee, action, entity_id: entity, expected_version: version, payload,
    })).changed_id;
  await change("change_inventory", "supplier_save", null, null, {
    name: company, document: cnpj, phone: "(11) 98765-4321", email: "compras@autopecas.com.br", address: "", notes: "",
  });
  for (const [sku, name] of [["EMB-DISCO-REF-01", "Disco de embreagem reforçado"], ["EMB-BIMASSA-01", `Kit ${longWord}`]] as const) {
    const product = await change("change_inventory", "product_save", null, null, {
      sku, name, unit: "unit", minimum_milli: 0, category, location: "Prateleira B-12", manufacturer_reference: cnpj,
    });
    await change("change_inventory", "movement_create", product, 1, { kind: "in", quantity_milli: 2000, notes: `${observation}; ${receipts}` });
  }
  for (const direction of ["payable", "receivable"] as const) {
    await change("change_finance", "title_create", null, null, {
      direction, description: `Embreagem Quintela ${cnpj}`, amount_cents: 185000, due_date: "2026-03-15",
      party_kind: direction === "receivable" ? "customer" : "other", party_id: direction === "receivable" ? customer : null,
      party_name: direction === "receivable" ? "" : company, source_kind: "manual", category, notes: observation,
    });
  }
  await change("change_agenda", "resource_save", null, null, { name: unit, kind: "lift", notes: observation });

  // A carrier whose name is one long word, with an estimate and an order: the estimates' and the
  // orders' columns then need more room than 1360 px leave them, and the lists scroll sideways.
  const carrier = await value<string>(page, "save_customer", {
    name: carrierName, document: "45.678.901/0001-23", phone: "(11) 2345-6789", email: "", address: "", notes: "",
  });
  const truck = await value<string>(page, "save_vehicle", {
    customer_id: carrier, plate: "CAR2R45", brand: "Volvo", model: "FH 540", year: 2022, color: "Branco", notes: "",
  });
  await value(page, "save_estimate", {
    id: null, expected_version: null, customer_id: carrier, vehicle_id: truck, employee_id: employee, inspection_id: null,
    issue_date: "2026-03-01", valid_until: "2026-03-16", notes: "", conditions: "", discount_kind: "fixed", discount_value: 0,
    items: [{ category: "labor", category_label: "", description: "Revisão dos freios", unit: "service", quantity_milli: 1000,
      price_cents: 250000, cost_cents: null, notes: "" }],
  });
  await value(page, "create_service_order", {
    request_id: randomUUID(), customer_id: carrier, vehicle_id: truck, employee_id: employee, due_date: "", notes: "",
  });

  // The company's van through an inspection, an estimate and an order, all in the long employee's
  // name: the big lists' rows of long names, a hyphenated brand and a plate of wide letters.
  const firm = await value<string>(page, "save_customer", {
    name: company, document: "98.765.432/0001-10", phone: "(11) 3456-7890", email: "frota@autopecas.com.br", address: "", notes: "",
  });
  const van = await value<string>(page, "save_vehicle", {
    customer_id: firm, plate: widePlate, brand: "Mercedes-Benz", model: "Sprinter Furgão 416 CDI Teto Alto", year: 2021, color: "Azul-Marinho", notes: "",
  });
  await value(page, "save_inspection", {
    vehicle_id: van, inspected_at: "2026-03-05T14:30", responsible: "", employee_id: employee, mileage: 42000,
    fuel: "1/2", notes: "", checklist, damages: [], photos: [],
  });
  await value(page, "save_estimate", {
    id: null, expected_version: null, customer_id: firm, vehicle_id: van, employee_id: employee, inspection_id: null,
    issue_date: "2026-03-02", valid_until: "2026-03-17", notes: "", conditions: "", discount_kind: "fixed", discount_value: 0,
    items: [{ category: "labor", category_label: "", description: "Revisão do sistema de embreagem", unit: "service", quantity_milli: 1000,
      price_cents: 123456789, cost_cents: null, notes: "" }],
  });
  const order = await value<{ id: string; version: number }>(page, "create_service_order", {
    request_id: randomUUID(), customer_id: firm, vehicle_id: van, employee_id: employee, due_date: "", notes: "",
  });
  // The newest order, the first of its list, is the one whose materials are measured.
  await value(page, "change_service_order", {
    id: order.id, expected_version: order.version, request_id: randomUUID(), employee_id: employee, action: "material", source: "order_form",
    payload: { id: randomUUID(), description: `Kit ${longWord}`, quantity_milli: 1000, unit: "un", notes: observation, status: "planned" },
  });
}

test.beforeAll(async ({ browser }) => {
  // The generator and the records' commands take minutes on a loaded machine.
  test.setTimeout(600_000);
  folder = mkdtempSync(path.join(os.tmpdir(), "velno-tables-fit-"));
  execFileSync(generator, [path.join(folder, "data"), "0.005"], { stdio: "ignore" });
  host = await startTestHost("tables-fit", {}, path.join(folder, "data"));
  const page = await browser.newPage();
  await addLongRecords(page);
  await page.close();
});
test.afterAll(() => {
  host?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** One table on screen: how to bring it there from the overview, its accessible name, and the
 * search that brings the long records into it. */
interface Place {
  name: string;
  table: string;
  open: (page: Page) => Promise<void>;
  search?: { text: string; shows: string };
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
const reportSearch: Record<string, Place["search"]> = {
  stock: { text: "embreagem", shows: "Disco de embreagem reforçado" },
  titles: { text: "Quintela", shows: longName },
};
const agendaOrders = (button: RegExp) => async (page: Page) => {
  await view("Agenda operacional")(page);
  await page.getByRole("button", { name: button }).click();
};
const resources = async (page: Page) => {
  await view("Agenda operacional")(page);
  await page.getByRole("button", { name: "Gerenciar recursos físicos" }).click();
};
const unitHistory = async (page: Page) => {
  await resources(page);
  await page.getByRole("row").filter({ hasText: unit }).getByRole("button", { name: "Histórico do recurso" }).click();
};
const customerHistory = async (page: Page) => {
  await view("Clientes")(page);
  await page.getByRole("searchbox").fill(longName);
  await page.getByRole("button", { name: `Histórico de ${longName}` }).click();
};
/** The first order of the list, on its section `section`. */
const orderSection = (section: string) => async (page: Page) => {
  await view("Ordens de Serviço")(page);
  await page.getByRole("button", { name: /^Abrir/ }).first().click();
  await page.getByRole("button", { name: section, exact: true }).click();
};
const firstEstimate = async (page: Page) => {
  await view("Orçamentos")(page);
  await page.getByRole("button", { name: /^Abrir/ }).first().click();
};

const byName = { text: "Maximiliano", shows: longName };
const places: Place[] = [
  ...["Clientes", "Veículos", "Funcionários"].map((name) => ({ name, table: name, open: view(name), search: byName })),
  { name: "Veículos (placa)", table: "Veículos", open: view("Veículos"), search: { text: widePlate, shows: "Mercedes-Benz" } },
  ...["Vistorias", "Orçamentos", "Ordens de Serviço"].map((name) => ({ name, table: name, open: view(name), search: { text: widePlate, shows: company } })),
  ...[
    { name: "Produtos", search: { text: "embreagem", shows: "Disco de embreagem reforçado" } },
    { name: "Compras" },
    { name: "Fornecedores", search: { text: "Vasconcelos", shows: company } },
    { name: "Movimentações", search: { text: "embreagem", shows: "Disco de embreagem reforçado" } },
    { name: "Reservas por OS" },
  ].map(({ name, search }) => ({ name: `Estoque e compras: ${name}`, table: name, open: tab("Estoque e compras", name), search })),
  ...["A receber", "A pagar"].map((name) => ({
    name: `Financeiro: ${name}`, table: name, open: tab("Financeiro", name), search: { text: "Quintela", shows: category },
  })),
  ...["Contas", "Caixa", "Transferências"].map((name) => ({ name: `Financeiro: ${name}`, table: name, open: tab("Financeiro", name) })),
  ...reportKinds.map((kind, at) => ({ name: `Relatórios: ${kind}`, table: reportTitles[at]!, open: report(kind), search: reportSearch[kind] })),
  { name: "Agenda: OS prontas", table: "OS prontas para entrega", open: agendaOrders(/^OS prontas para entrega/) },
  { name: "Agenda: OS em atraso", table: "OS com prazo em atraso", open: agendaOrders(/^OS com prazo em atraso/) },
  { name: "Agenda: recursos físicos", table: "Recursos físicos", open: resources },
  { name: "Agenda: histórico do recurso", table: `Histórico: ${unit}`, open: unitHistory },
  { name: "Clientes: histórico", table: "Documentos vinculados", open: customerHistory },
  { name: "OS: peças e materiais", table: "Peças e materiais informados", open: orderSection("Peças e materiais") },
  { name: "Orçamento: itens", table: "Itens da proposta", open: firstEstimate },
];

/**
 * What breaks the text rule in `boxes`, table cells or the lines of a list: a box showing less
 * than its text (cut at its edge, with an ellipsis or without), two words drawn as one (the space
 * between them lost), a text ending in "…", a box's content past it, or a word on
 * more than one line although it fits the box's room: a cell's is
 * its 250 px less its insets, a line's its own width. Words are what lies between breakable spaces
 * (a no-break space binds). Runs in the page.
 */
function textFaults(boxes: Element[]): string[] {
  const found: string[] = [];
  for (const box of boxes as HTMLElement[]) {
    const style = getComputedStyle(box);
    const insets = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const room = (box.matches("td, [role='cell']") ? 250 : box.clientWidth) - insets;
    if (box.scrollWidth > box.clientWidth + 1 && style.overflowX === "visible") {
      found.push(`"${box.textContent}" runs past its box: ${box.scrollWidth} > ${box.clientWidth}`);
    }
    for (const inner of [box, ...box.querySelectorAll<HTMLElement>("*")]) {
      if (inner.closest(".sr-only") || getComputedStyle(inner).display === "inline" || !inner.textContent?.trim()) continue;
      if (inner.scrollWidth > inner.clientWidth + 1) found.push(`"${inner.textContent}" cut: ${inner.clientWidth} of ${inner.scrollWidth} px shown`);
    }
    // Each word's boxes, and whether a space stood before it in the text.
    let last: { word: string; rects: DOMRect[] } | null = null;
    let spaceBefore = false;
    const texts = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    for (let text = texts.nextNode() as Text | null; text; text = texts.nextNode() as Text | null) {
      if (/…\s*$/.test(text.data)) found.push(`"${text.data}" ends in an ellipsis`);
      let end = 0;
      for (const word of text.data.matchAll(/[^ \t\n\r\f]+/g)) {
        if (word.index > end) spaceBefore = true;
        end = word.index + word[0].length;
        const range = document.createRange();
        range.setStart(text, word.index);
        range.setEnd(text, end);
        const rects = Array.from(range.getClientRects()).filter((rect) => rect.width > 0);
        const lines = new Set(rects.map((rect) => Math.round(rect.bottom))).size;
        const width = rects.reduce((sum, rect) => sum + rect.width, 0);
        if (lines > 1 && width <= room) found.push(`"${word[0]}" (${Math.round(width)} px, room ${room}) on ${lines} lines`);
        // Two words a space apart on one line stand apart: the space was not lost.
        const before = last?.rects.at(-1);
        const after = rects[0];
        if (spaceBefore && before && after && Math.round(before.bottom) === Math.round(after.bottom) && after.left - before.right < 1) {
          found.push(`"${last!.word} ${word[0]}" reads as one word`);
        }
        last = { word: word[0], rects };
        spaceBefore = false;
      }
      if (end < text.data.length) spaceBefore = true;
    }
  }
  return found;
}

/**
 * What breaks the drawing of `table`: its header's band (the backgrounds painted by the header
 * row and its cells) or a body row's rule (the top borders of the row and its cells, along the
 * row's top) leaving a stretch of the table's width unpainted, or a button of a row whose label
 * (its text and icon) does not fit inside its padding and border, or that reaches into its cell's
 * insets. Runs in the page.
 */
function drawingFaults(table: Element): string[] {
  const found: string[] = [];
  const edges = table.getBoundingClientRect();
  const painted = (color: string) => !/^transparent$|^rgba\(.*, 0\)$/.test(color);
  /** The stretches of the table's width that `spans` leave out, from its left edge. */
  const holes = (spans: Array<[number, number]>) => {
    const left: string[] = [];
    let reached = edges.left;
    for (const [from, to] of spans.sort((a, b) => a[0] - b[0])) {
      if (from > reached + 0.5) left.push(`${Math.round(reached - edges.left)}–${Math.round(from - edges.left)}`);
      reached = Math.max(reached, to);
    }
    if (reached < edges.right - 0.5) left.push(`${Math.round(reached - edges.left)}–${Math.round(edges.right - edges.left)}`);
    return left;
  };
  const span = (box: Element): [number, number] => {
    const { left, right } = box.getBoundingClientRect();
    return [left, right];
  };
  for (const row of table.querySelectorAll("thead tr, [role='rowgroup']:first-child > [role='row']")) {
    const band = [row, ...row.children].filter((box) => {
      const style = getComputedStyle(box);
      return painted(style.backgroundColor) || style.backgroundImage !== "none";
    });
    const left = holes(band.map(span));
    if (left.length > 0) found.push(`the header's band leaves ${left.join(", ")} of ${Math.round(edges.width)} px unpainted`);
  }
  for (const row of table.querySelectorAll("tbody tr, [role='rowgroup'] + [role='rowgroup'] [role='row']")) {
    const top = row.getBoundingClientRect().top;
    const rule = [row, ...row.children].filter((box) => {
      const style = getComputedStyle(box);
      const drawn = parseFloat(style.borderTopWidth) > 0 && !/none|hidden/.test(style.borderTopStyle) && painted(style.borderTopColor);
      return drawn && Math.abs(box.getBoundingClientRect().top - top) < 1;
    });
    const left = holes(rule.map(span));
    if (left.length > 0) found.push(`the rule over "${row.textContent?.slice(0, 30)}" leaves ${left.join(", ")} of ${Math.round(edges.width)} px undrawn`);
  }
  for (const button of table.querySelectorAll<HTMLElement>("[role='row'] button, tr button")) {
    if (button.getClientRects().length === 0) continue;
    const style = getComputedStyle(button);
    const box = button.getBoundingClientRect();
    const inner = {
      left: box.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft),
      right: box.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight),
    };
    const range = document.createRange();
    range.selectNodeContents(button);
    const label = range.getBoundingClientRect();
    if (label.width > 0 && (label.left < inner.left - 0.5 || label.right > inner.right + 0.5)) {
      const room = Math.round(inner.right - inner.left);
      found.push(`"${button.textContent}" is ${Math.round(box.width)} px wide: its label takes ${Math.round(label.width)} px of ${room} px inside its padding`);
    }
    // Nor does it reach into its cell's insets, towards the next column.
    const cell = button.closest("td, [role='cell']");
    if (cell) {
      const cellStyle = getComputedStyle(cell);
      const cellBox = cell.getBoundingClientRect();
      const from = cellBox.left + parseFloat(cellStyle.paddingLeft);
      const to = cellBox.right - parseFloat(cellStyle.paddingRight);
      if (box.left < from - 0.5 || box.right > to + 0.5) {
        found.push(`"${button.textContent}" reaches into its cell's insets: ${Math.round(box.left - cellBox.left)}–${Math.round(box.right - cellBox.left)} of ${Math.round(cellBox.width)} px`);
      }
    }
  }
  return found;
}

/**
 * What breaks the table rule in the table named `table`: what breaks the text rule in a body
 * cell (textFaults) or its drawing (drawingFaults), a frame past the window, a page wider than the
 * window, a row action that scrolling the frame cannot bring into view, a cell's shade in a frame
 * that does not scroll sideways, or, in a virtual list that does, a drawn row whose action (the
 * buttons of its last column) is out of view or covered while the frame is scrolled to its start.
 * Null when the table found was drawn again, and left the page, before it could be measured.
 */
async function faults(table: Locator): Promise<string[] | null> {
  const cells = await table.locator("td, [role='cell']").evaluateAll(textFaults);
  const drawing = await table.evaluate(drawingFaults);
  const frameFaults = await table.evaluate((node) => {
    if (!node.isConnected) return null;
    const found: string[] = [];
    const frame = node.closest<HTMLElement>(".table-scroll")!;
    const page = document.documentElement;
    if (page.scrollWidth > page.clientWidth) found.push(`the page scrolls sideways: ${page.scrollWidth} > ${page.clientWidth}`);
    const edges = frame.getBoundingClientRect();
    if (edges.left < 0 || edges.right > page.clientWidth + 0.5) found.push(`the frame lies past the window: ${edges.left}–${edges.right}`);
    const firstRow = node.querySelector("tbody tr, [role='rowgroup'] + [role='rowgroup'] [role='row']");
    for (const action of firstRow?.querySelectorAll<HTMLElement>("button") ?? []) {
      action.scrollIntoView({ block: "center", inline: "center" });
      const box = action.getBoundingClientRect();
      const shown = frame.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      if (box.left < shown.left - 0.5 || box.right > shown.right + 0.5 || !hit || !action.contains(hit)) {
        const where = `${Math.round(box.left)}–${Math.round(box.right)} in ${Math.round(shown.left)}–${Math.round(shown.right)}`;
        found.push(`"${action.textContent}" out of reach: ${where}, under ${hit?.tagName.toLowerCase()}.${hit?.className}`);
      }
    }
    frame.scrollLeft = 0;
    if (frame.scrollWidth <= frame.clientWidth) {
      // A cell's shade tells that columns pass under it: in a list that fits, it shades nothing.
      const shaded = Array.from(node.querySelectorAll(":is(tr, [role='row']) > *")).filter((cell) => getComputedStyle(cell).boxShadow !== "none");
      if (shaded.length > 0) found.push(`${shaded.length} cells cast a shade although no column passes under them`);
      return found;
    }
    // Each drawn row brought to the middle of the window, above and below it the page's own bars.
    const scrolled = window.scrollY;
    const shown = frame.getBoundingClientRect();
    const end = shown.left + frame.clientLeft + frame.clientWidth;
    for (const row of node.querySelectorAll("[role='rowgroup'] + [role='rowgroup'] [role='row']")) {
      const place = row.getBoundingClientRect();
      window.scrollBy(0, place.top + place.height / 2 - window.innerHeight / 2);
      for (const action of row.lastElementChild?.querySelectorAll<HTMLElement>("button") ?? []) {
        const box = action.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        if (box.left < shown.left - 0.5 || box.right > end + 0.5 || !hit || !action.contains(hit)) {
          const where = `${Math.round(box.left)}–${Math.round(box.right)} in ${Math.round(shown.left)}–${Math.round(end)}`;
          const under = hit ? `under ${hit.tagName.toLowerCase()}.${hit.className}` : "past the window";
          found.push(`"${action.textContent}" not in view at the list's start: ${where}, ${under}`);
        }
      }
    }
    window.scrollTo(0, scrolled);
    return found;
  });
  return frameFaults === null ? null : [...cells, ...drawing, ...frameFaults];
}

/** Closes the dialogs a place opened, the last one first. */
async function closeDialogs(page: Page) {
  const dialogs = page.getByRole("dialog");
  for (let open = await dialogs.count(); open > 0; open -= 1) {
    await page.keyboard.press("Escape");
    await expect(dialogs).toHaveCount(open - 1);
  }
}

/** The faults of the place's table once it shows its rows, prefixed by the place's name. */
async function placeFaults(page: Page, place: Place, shows?: string): Promise<string[]> {
  const shown = page.getByRole("table", { name: place.table, exact: true });
  await expect(shown.getByRole("row").nth(1)).toBeVisible();
  if (shows) await expect(shown).toContainText(shows);
  // A search may draw the list once more as it settles: measure the table on the page then.
  let measured = await faults(shown);
  while (measured === null) measured = await faults(shown);
  // A fault repeats down a column: the first few tell it.
  const found = [...new Set(measured)];
  const told = found.length > 5 ? [...found.slice(0, 5), `and ${found.length - 5} more`] : found;
  return told.map((fault) => `${place.name}${shows ? ` (${shows})` : ""}: ${fault}`);
}

for (const size of windowSizes) {
  test(`every table keeps its words whole at ${size.width}×${size.height}`, async ({ page }) => {
    await page.setViewportSize(size);
    await openOverview(page, host.url);
    const found: string[] = [];
    for (const place of places) {
      await place.open(page);
      found.push(...(await placeFaults(page, place)));
      await closeDialogs(page);
      if (!place.search) continue;
      await page.getByRole("searchbox").fill(place.search.text);
      found.push(...(await placeFaults(page, place, place.search.shows)));
      await page.getByRole("searchbox").fill("");
    }
    expect(found).toEqual([]);
  });
}

test("the titles report and the products keep their words whole at both sizes", async ({ page }) => {
  await openOverview(page, host.url);
  const search = page.getByRole("searchbox");
  for (const size of windowSizes) {
    await page.setViewportSize(size);
    await tab("Estoque e compras", "Produtos")(page);
    await search.fill("EMB-");
    await expect(page.getByText("Página 1 · 2 registros")).toBeVisible();
    const products = page.getByRole("table", { name: "Produtos", exact: true });
    await expect(products.getByRole("row")).toHaveCount(3);
    // The list may be drawn again once more as the search settles: measure what stays.
    await expect(async () => {
      await products.scrollIntoViewIfNeeded({ timeout: 1000 });
      expect(await faults(products)).toEqual([]);
    }).toPass({ timeout: 10_000 });
    await page.screenshot({ path: `test-results/words-products-${size.name}.png` });

    await report("titles")(page);
    await search.fill("Quintela");
    const titles = page.getByRole("table", { name: "Títulos Financeiros", exact: true });
    await expect(titles.getByRole("row")).toHaveCount(3);
    await expect(titles).toContainText(longName);
    await expect(async () => {
      await titles.scrollIntoViewIfNeeded({ timeout: 1000 });
      expect(await faults(titles)).toEqual([]);
    }).toPass({ timeout: 10_000 });
    await page.screenshot({ path: `test-results/words-titles-${size.name}.png` });
    await search.fill("");
  }
});

test("the inventory history keeps its codes whole at both sizes", async ({ page }) => {
  await openOverview(page, host.url);
  for (const size of windowSizes) {
    await page.setViewportSize(size);
    await tab("Estoque e compras", "Produtos")(page);
    await page.getByRole("searchbox").fill("EMB-DISCO");
    const products = page.getByRole("table", { name: "Produtos", exact: true });
    await products.getByRole("row").filter({ hasText: "Disco de embreagem reforçado" }).getByRole("button", { name: "Histórico" }).click();
    const history = page.getByRole("dialog", { name: "Histórico de estoque e compras" });
    await expect(history.getByText(/PIX-E2E-00012345678901234567895/)).toBeVisible();
    expect(await history.locator("li").evaluateAll(textFaults)).toEqual([]);
    await page.screenshot({ path: `test-results/words-inventory-history-${size.name}.png` });
    await closeDialogs(page);
    await page.getByRole("searchbox").fill("");
  }
});
