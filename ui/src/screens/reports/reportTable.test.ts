import { describe, expect, it, vi } from "vitest";
import reportColumns from "../../../../tests/fixtures/report_columns.json";
import { defaultReportRead, isCatalogName, labelCatalog } from "../../lib/labels";
import { createPdfDocument, type PdfDocument } from "../../lib/pdf/document";
import { formatCell } from "../../lib/formatCell";
import { cleanPdfText, createReportPdf, layoutReport } from "./reportPdf";
import type { ReportColumn, ReportRow, ReportSnapshot } from "./reportsModel";
import { columnWidths, fitColumns } from "./reportTable";
import { pagesInkedOutside, renderPdf } from "../../testing/renderedPdf";

vi.stubEnv("TZ", "America/Sao_Paulo");

const kinds = Object.entries(reportColumns as Record<string, ReportColumn[]>);

/** The widest values a workshop's rows hold, by format: amounts and quantities at the limit,
 * every label of a group, and free texts with long words. */
function widestValues(format: string): string[] {
  if (isCatalogName(format)) return Object.keys(labelCatalog[format]);
  switch (format) {
    case "integer":
      return ["999999"];
    case "money":
      return ["-9000000000000", "9000000000000", "173000"];
    case "quantity":
      return ["-9000000000000"];
    case "date":
      return ["2026-12-22"];
    case "timestamp":
      return ["2026-12-22T23:59:59.999Z"];
    case "civil_datetime":
      return ["2026-12-22T23:59"];
  }
  return [
    "Maria Aparecida da Conceição Albuquerque",
    "Substituição do amortecedor dianteiro; responsabilidade compartilhada, ver orçamento complementar",
    "ABC1D23",
  ];
}

function snapshot(kind: string, columns: ReportColumn[], rows: ReportRow[]): ReportSnapshot {
  return {
    title: kind,
    basis: "Base.",
    generated_at: "2026-12-22T15:00:00.000Z",
    total: rows.length,
    columns,
    rows,
    summary: { amount_cents: "0", income_cents: "0", expense_cents: "0", receivable_cents: "0", payable_cents: "0" },
    money_label: null,
    unit_totals: [],
    conversion: null,
    undated_approved: 0,
    filters: defaultReportRead({ kind, from: "2026-12-01", until: "2026-12-22" }),
  };
}

/** As many rows as the longest list of values, each column going through its own. */
function widestRows(columns: ReportColumn[]): ReportRow[] {
  const values = columns.map((column) => widestValues(column.format));
  const count = Math.max(...values.map((list) => list.length));
  return Array.from({ length: count }, (_, at) =>
    Object.fromEntries(columns.map((column, index) => [column.key, values[index]![at % values[index]!.length]!])),
  );
}

/** Lays the report out, keeping every block of lines drawn at once: the header labels and the
 * cells (paragraphs, footers and titles are drawn line by line). */
async function drawnCells(report: ReportSnapshot) {
  const doc = await createPdfDocument({ orientation: "landscape", title: "t", author: "a", creator: "c" });
  const blocks: string[][] = [];
  const sizes = new Set<number>();
  const recorder: PdfDocument = {
    ...doc,
    font: (face, size) => {
      sizes.add(size);
      doc.font(face, size);
    },
    text: (text, x, y, options) => {
      if (Array.isArray(text)) blocks.push(text);
      doc.text(text, x, y, options);
    },
  };
  await layoutReport(recorder, report);
  return { blocks, sizes };
}

/** The lines of `blocks` that break a word, a date or a number, or part an amount from its
 * "R$": each line must be an amount whole or made of whole words of the texts laid out. */
function brokenLines(blocks: string[][], report: ReportSnapshot): string[] {
  const amounts = new Set<string>();
  const words = new Set<string>();
  for (const column of report.columns) {
    for (const word of column.label.split(/\s+/)) words.add(word);
    for (const row of report.rows) {
      const text = cleanPdfText(formatCell(row[column.key], column.format));
      if (column.format === "money") amounts.add(text);
      else for (const word of text.split(/\s+/)) words.add(word);
    }
  }
  return blocks.flat().filter((line) => !amounts.has(line) && !line.split(" ").every((word) => words.has(word)));
}

describe("the report table's columns", () => {
  it("keeps the formats' weights and the table's type where every text fits", async () => {
    const doc = await createPdfDocument({ orientation: "landscape", title: "t", author: "a", creator: "c" });
    const columns = reportColumns.orders;
    const texts = [["7", "22/12/2026 12:00:00 GMT-3", "Ana", "ABC1D23", "Rui", "Aberta", "23/12/2026", "Troca de óleo"]];
    expect(fitColumns(doc, columns, columns.map((column) => column.label), texts)).toEqual({
      size: 8,
      widths: columnWidths(columns),
    });
  });

  it("prints the titles report's due dates, amounts and headers whole at its own type", async () => {
    const columns = reportColumns.titles;
    const row = {
      number: 12,
      direction: "receivable",
      description: "Revisão dos 40 mil",
      party_name: "Oficina Boa Esperança",
      category: "Serviços",
      due_date: "2026-12-22",
      amount_cents: "173000",
      paid_cents: "0",
      remaining_cents: "173000",
      status: "open",
      source_kind: "service_order",
      source_description: "OS 000012 · Revisão",
      employee_name: "Rui",
      notes: "",
    };
    const report = snapshot("titles", columns, [row]);
    const { blocks, sizes } = await drawnCells(report);
    expect(blocks).toEqual(expect.arrayContaining([["22/12/2026"], ["R$ 1.730,00"], ["Vencimento"]]));
    expect(brokenLines(blocks, report)).toEqual([]);
    expect([...sizes].filter((size) => size < 8)).toEqual([]);
  });

  it.each(kinds)("breaks no word, date or number of the %s report at its widest values", async (kind, columns) => {
    const report = snapshot(kind, columns, widestRows(columns));
    const { blocks } = await drawnCells(report);
    expect(blocks.length).toBeGreaterThan(columns.length);
    expect(brokenLines(blocks, report)).toEqual([]);
  });

  // A product as a workshop registers it: a long code, a maker's reference, and a name with a
  // 43-letter word.
  const sku = "PRD-EMBREAGEM-BIMASSA-0001";
  const name = "Kit Embreagemcomvolantebimassaeatuadorhidraulic";
  const stockRow: ReportRow = {
    sku, name, product_type: "part", category: "Transmissão", manufacturer_reference: "LUK-600-0283-00-BIMASSA",
    location: "Prateleira A-01", unit: "unit", balance_milli: 5000, reserved_milli: 1000, available_milli: 4000,
    minimum_milli: 2000, acquisition_cost_cents: 185000, suggested_price_cents: 259000, status: "active",
  };
  const movementRow: ReportRow = {
    created_at: "2026-12-22T13:05:00.000Z", sku, name, unit: "unit", quantity_milli: -1000, status: "out",
    order_number: 12, employee_name: "Ana Souza", notes: "Baixa para a OS 000012",
  };

  /** The lines of each cell of a one-row report, by column key. */
  async function cellsOf(report: ReportSnapshot): Promise<Record<string, string[]>> {
    const { blocks } = await drawnCells(report);
    const cells = blocks.slice(report.columns.length);
    return Object.fromEntries(report.columns.map((column, at) => [column.key, cells[at]!]));
  }

  it.each<[string, ReportRow, string[]]>([
    ["stock", stockRow, ["sku", "manufacturer_reference"]],
    ["movements", movementRow, ["sku"]],
  ])("prints the %s report's codes whole on one line", async (kind, row, codes) => {
    const report = snapshot(kind, reportColumns[kind as keyof typeof reportColumns], [row]);
    const cells = await cellsOf(report);
    for (const key of codes) expect(cells[key]).toEqual([row[key]]);
  });

  it("cuts a free-text word only past the widest its column can grow", async () => {
    const fits = snapshot("movements", reportColumns.movements, [movementRow]);
    expect((await cellsOf(fits)).name).toEqual(["Kit", "Embreagemcomvolantebimassaeatuadorhidraulic"]);
    const word = `Retífica${"W".repeat(192)}`;
    const cut = await cellsOf(snapshot("movements", reportColumns.movements, [{ ...movementRow, notes: word }]));
    expect(cut.notes!.length).toBeGreaterThan(1);
    expect(cut.notes!.join("")).toBe(word);
    expect(cut.sku).toEqual([sku]);
  });

  it("takes the width amounts need from the widest free-text columns first", async () => {
    const doc = await createPdfDocument({ orientation: "landscape", title: "t", author: "a", creator: "c" });
    const columns = reportColumns.titles;
    const texts = [columns.map((column) => (column.format === "money" ? "R$ 1.730.000,00" : "-"))];
    const fit = fitColumns(doc, columns, columns.map((column) => column.label), texts);
    const base = columnWidths(columns);
    const widened = columns.flatMap((column, at) => (fit.widths[at]! > base[at]! + 0.01 ? [column.format] : []));
    const narrowed = columns.flatMap((column, at) => (fit.widths[at]! < base[at]! - 0.01 ? [column.format] : []));
    expect(new Set(widened)).toEqual(new Set(["money", "date"]));
    expect(new Set(narrowed)).toEqual(new Set(["text"]));
    expect(fit.widths.reduce((a, b) => a + b, 0)).toBeCloseTo(273);
  });

  it("gives the whole table a smaller type when its widest pieces cannot fit at its own", async () => {
    const doc = await createPdfDocument({ orientation: "landscape", title: "t", author: "a", creator: "c" });
    const columns = Array.from({ length: 12 }, (_, at) => ({ key: `m${at}`, label: "Valor (R$)", format: "money" }));
    const fit = fitColumns(doc, columns, columns.map((column) => column.label), [columns.map(() => "-R$ 90.000.000.000,00")]);
    expect(fit.size).toBeLessThan(8);
    doc.font("normal", fit.size);
    expect(doc.textWidth("-R$ 90.000.000.000,00") + 3).toBeLessThanOrEqual(fit.widths[0]! + 0.02);
    expect(fit.widths.reduce((a, b) => a + b, 0)).toBeCloseTo(273);
  });
});

describe("the report table as printed", () => {
  it.each([
    ["titles", reportColumns.titles],
    ["agenda", reportColumns.agenda],
    ["stock", reportColumns.stock],
  ])("keeps the %s report's widest rows inside the margins", async (kind, columns) => {
    const bytes = await createReportPdf(snapshot(kind, columns, widestRows(columns)));
    expect(pagesInkedOutside(renderPdf(bytes, `report-table-${kind}`), 12, 285)).toEqual([]);
  });
});
