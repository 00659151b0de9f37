import { describe, expect, it, vi } from "vitest";
import { defaultReportRead } from "../../lib/labels";
import { createPdfDocument, type PdfDocument } from "../../lib/pdf/document";
import {
  cleanPdfText,
  createReportPdf,
  incompleteSnapshot,
  layoutReport,
  reportParagraphs,
  tooManyPages,
} from "./reportPdf";
import type { ReportSnapshot } from "./reportsModel";
import { columnWidths } from "./reportTable";
import { inkBox, longValues, pagesInkedOutside, renderPdf } from "../../testing/renderedPdf";

vi.stubEnv("TZ", "America/Sao_Paulo");

function snapshot(change: Partial<ReportSnapshot> = {}): ReportSnapshot {
  const rows = change.rows ?? [];
  return {
    title: "Ordens de Serviço",
    basis: "OS criadas no período.",
    generated_at: "2026-03-10T15:00:00.000Z",
    total: rows.length,
    columns: [
      { key: "number", label: "OS", format: "integer" },
      { key: "notes", label: "Observações", format: "text" },
      { key: "status", label: "Situação", format: "order_status" },
    ],
    rows,
    summary: { amount_cents: "0", income_cents: "0", expense_cents: "0", receivable_cents: "0", payable_cents: "0" },
    money_label: null,
    unit_totals: [],
    conversion: null,
    undated_approved: 0,
    filters: defaultReportRead({ from: "2026-03-01", until: "2026-03-10" }),
    ...change,
  };
}

interface Drawn {
  text: string;
  y: number;
  page: number;
}

/** Lays the snapshot out on a real document, recording every text with its page. */
async function laidOut(report: ReportSnapshot) {
  const doc = await createPdfDocument({ orientation: "landscape", title: "t", author: "a", creator: "c" });
  let page = 1;
  const drawn: Drawn[] = [];
  const recorder: PdfDocument = {
    ...doc,
    addPage: () => {
      doc.addPage();
      page = doc.pageCount();
    },
    setPage: (next) => {
      doc.setPage(next);
      page = next;
    },
    text: (text, x, y, options) => {
      drawn.push({ text: Array.isArray(text) ? text.join("\n") : text, y, page });
      doc.text(text, x, y, options);
    },
  };
  await layoutReport(recorder, report);
  return { drawn, pages: doc.pageCount(), texts: drawn.map((line) => line.text) };
}

const tallRow = (number: number, lines: number) => ({
  number,
  notes: Array.from({ length: lines }, (_, at) => `linha ${at + 1}`).join("\n"),
  status: "open",
});

describe("report PDF", () => {
  it("gives an empty report one page with the table header, the empty line and page 1 of 1", async () => {
    const { texts, pages } = await laidOut(snapshot());
    expect(pages).toBe(1);
    expect(texts).toEqual(
      expect.arrayContaining([
        "Ordens de Serviço",
        "Abrangência: 01/03/2026 a 10/03/2026 | Registros: 0",
        "Relatório gerencial. Não é documento fiscal nem escrituração contábil.",
        "Nenhum registro corresponde aos filtros.",
        "VELNO Digital | 0 registros | Página 1 de 1",
        "Observações",
      ]),
    );
    expect(texts).toContain("VELNO Vezivud - Sistema de Gestão Automotiva | Consulta: 10/03/2026, 12:00:00");
  });

  it("counts a single record in the singular in the footer", async () => {
    const { texts } = await laidOut(snapshot({ rows: [tallRow(1, 1)] }));
    expect(texts).toContain("VELNO Digital | 1 registro | Página 1 de 1");
    expect(texts).toContain("Abrangência: 01/03/2026 a 10/03/2026 | Registros: 1");
  });

  it("refuses a snapshot whose rows are not its total, above 1,000 rows or without columns", async () => {
    for (const broken of [
      snapshot({ rows: [tallRow(1, 1)], total: 2 }),
      snapshot({ rows: Array.from({ length: 1001 }, (_, at) => tallRow(at, 1)) }),
      snapshot({ columns: [] }),
    ]) {
      await expect(createReportPdf(broken)).rejects.toThrow(incompleteSnapshot);
    }
  });

  it("splits a row taller than the room left, going on under a continuation line and the header", async () => {
    const rows = [{ number: 1, notes: "curta", status: "open" }, tallRow(2, 60)];
    const { drawn, pages } = await laidOut(snapshot({ rows }));
    expect(pages).toBe(2);
    const continuation = drawn.find((line) => line.text === "Continuação do registro 2");
    expect(continuation?.page).toBe(2);
    const headers = drawn.filter((line) => line.text === "Observações");
    expect(headers.map((line) => line.page)).toEqual([1, 2]);
    expect(headers[1]!.y).toBeGreaterThan(continuation!.y);
    // Every line of the tall cell is printed once, across both pages.
    const cell = drawn.filter((line) => line.text.startsWith("linha")).map((line) => line.text.split("\n"));
    expect(cell.flat()).toHaveLength(60);
    expect(texts(drawn)).toContain("VELNO Digital | 2 registros | Página 2 de 2");
  });

  it("refuses a document that would need a 251st page", async () => {
    const rows = Array.from({ length: 1000 }, (_, at) => tallRow(at + 1, 12));
    await expect(createReportPdf(snapshot({ rows }))).rejects.toThrow(tooManyPages);
  }, 60_000);

  it("writes a PDF file's bytes", async () => {
    const bytes = await createReportPdf(snapshot({ rows: [tallRow(1, 2)] }));
    const text = new TextDecoder("latin1").decode(bytes);
    expect(text.startsWith("%PDF-")).toBe(true);
    expect(text.trimEnd().endsWith("%%EOF")).toBe(true);
  });

  it("cleans dashes and control characters the built-in font cannot print", () => {
    expect(cleanPdfText("A – B − C\u000cD\tE\nF\u0007")).toBe("A - B - CD\tE\nF");
    expect(cleanPdfText("—")).toBe("-");
  });

  it("weighs the columns by format and fills the content width", () => {
    const widths = columnWidths([
      ...Array.from({ length: 5 }, (_, at) => ({ key: `t${at}`, label: "T", format: "text" })),
      { key: "n", label: "N", format: "integer" },
    ]);
    expect(widths[0]).toBeCloseTo((273 * 1.7) / 9.3);
    expect(widths[5]).toBeCloseTo((273 * 0.8) / 9.3);
    expect(widths.reduce((a, b) => a + b, 0)).toBeCloseTo(273);
  });

  it.each([
    [
      "stock reads the current state whatever its dates, with only the set filters",
      snapshot({ filters: defaultReportRead({ kind: "stock", from: "2026-03-01", until: "2026-03-10", status: "low_stock" }) }),
      ["Abrangência: estado atual, sem filtro de período | Registros: 0", "Situação: Abaixo do mínimo"],
    ],
    [
      "titles print both balances in bold and no money label",
      snapshot({
        money_label: "Saldo atual",
        summary: { amount_cents: "1", income_cents: "0", expense_cents: "0", receivable_cents: "123456", payable_cents: "-2500" },
        filters: defaultReportRead({ kind: "titles", query: "Revisão", direction: "payable" }),
      }),
      ["Pesquisa: Revisão | Direção: A pagar", "Saldo atual a receber: R$ 1.234,56 | Saldo atual a pagar: -R$ 25,00 (bold)"],
    ],
  ])("%s", (_name, report, expected) => {
    const lines = reportParagraphs(report).map((line) => (line.bold ? `${line.text} (bold)` : line.text));
    expect(lines).toEqual(expect.arrayContaining(expected));
    expect(lines.filter((line) => line.startsWith("Saldo atual:"))).toEqual([]);
    expect(lines.filter((line) => line.includes("Pesquisa") || line.includes("Situação"))).toHaveLength(1);
  });
});

const texts = (drawn: Drawn[]) => drawn.map((line) => line.text);

describe("the report PDF as printed", () => {
  it("fills a page with a split row's lines before it goes on to the next page", async () => {
    const pages = renderPdf(await createReportPdf(snapshot({ rows: [tallRow(1, 60)] })), "report-split-row");
    expect(pages).toHaveLength(2);
    // The notes column, from the table's top to the content's limit (193 mm).
    const [number, notes] = columnWidths(snapshot().columns);
    const ink = inkBox(pages[0]!, { left: 12 + number!, top: 27, right: 12 + number! + notes!, bottom: 193 });
    // Less room is left under the last line than one more line and its padding take.
    expect(193 - ink!.bottom).toBeLessThan(8);
  });

  it.each(longValues)("keeps a long %s inside the margins", async (name, value) => {
    const rows = [
      { number: 1, notes: value, status: "open" },
      { number: 2, notes: value.slice(0, 90), status: value.slice(0, 40) },
    ];
    const bytes = await createReportPdf(snapshot({ rows, basis: value }));
    const pages = renderPdf(bytes, `report-${name.replace(/ /g, "-")}`);
    expect(pagesInkedOutside(pages, 12, 285)).toEqual([]);
  });
});
