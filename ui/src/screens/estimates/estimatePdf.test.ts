// The proposal's layout on a real document, with every text and image placement recorded: the
// logo's box, the draft's marks, the frozen snapshot, slices of a very long row, and no internal
// figure anywhere.
import { describe, expect, it } from "vitest";
import { createPdfDocument, type PdfDocument } from "../../lib/pdf/document";
import { discountCaption, drawEstimatePdf, logoFailure, logoPlacement, unitCaption } from "./estimatePdf";
import type { EstimateDetail, Identity } from "./estimateModel";
import { glyphOverhang, inkBox, longValues, pagesInkedOutside, renderPdf } from "../../testing/renderedPdf";

interface Drawn {
  text: string;
  x: number;
  y: number;
  page: number;
}

/** A real document whose texts and images are also written down, page by page. */
async function recordingDocument(imageSize?: { width: number; height: number }) {
  const doc = await createPdfDocument({ title: "t", author: "a", creator: "c" });
  const texts: Drawn[] = [];
  const images: Array<{ x: number; y: number; width: number; height: number }> = [];
  let page = 1;
  const recording: PdfDocument = {
    ...doc,
    addPage: () => {
      doc.addPage();
      page = doc.pageCount();
    },
    setPage: (target) => {
      doc.setPage(target);
      page = target;
    },
    text: (text, x, y, options) => {
      doc.text(text, x, y, options);
      for (const line of Array.isArray(text) ? text : [text]) texts.push({ text: line, x, y, page });
    },
    readImage: async (dataUrl) => {
      if (!imageSize) throw new Error("unreadable");
      return { dataUrl, format: "PNG", ...imageSize };
    },
    image: (_image, x, y, width, height) => images.push({ x, y, width, height }),
  };
  return { recording, texts, images };
}

const identity: Identity = {
  customer: { id: "c", name: "Maria Lima", document: "", phone: "", email: "", address: "" },
  vehicle: { id: "v", plate: "ABC1D23", brand: "Fiat", model: "Uno", year: null, color: "" },
  workshop: { name: "Oficina Conceição", phone: "11 5555-0000", email: "", address: "", logo: null },
  employee: null,
  inspection: null,
};

function detailOf(status: string, description = "Retoque de pintura"): EstimateDetail {
  const data = {
    id: "r", expected_version: 1, customer_id: "c", vehicle_id: "v", employee_id: null, inspection_id: null,
    issue_date: "2026-03-02", valid_until: "2026-03-17", notes: "", conditions: "",
    discount_kind: "percent", discount_value: 1050,
    items: [
      { id: "i", source_damage_id: null, category: "paint", category_label: "", description, unit: "other",
        quantity_milli: 1500, price_cents: 77_777, cost_cents: 12_345, notes: "Por peça" },
    ],
  };
  const totals = { lines: [116_666], labor: 116_666, parts: 0, materials: 0, other: 0, subtotal: 116_666, discount: 12_250,
    total: 104_416, known_cost: 18_518, partial_cost: false, gross_profit: 85_898, margin_bps: "8227" };
  return {
    id: "r", estimate_id: "e", number: 42, revision: 3, status, version: 1,
    created_at: "", updated_at: "", data, totals, identity,
    snapshot: status === "draft" ? null : { data, totals, number: 42, revision: 3,
      identity: { ...identity, customer: { ...identity.customer, name: "Maria Lima (congelada)" } } },
    events: [], decisions: [], revisions: [],
  };
}

const all = (texts: Drawn[]) => texts.map((drawn) => drawn.text).join("\n");

describe("estimate PDF pieces", () => {
  it.each([
    [400, 100, { x: 154, y: 16, width: 40, height: 10 }],
    [100, 200, { x: 168.5, y: 16, width: 11, height: 22 }],
    [20, 10, { x: 154, y: 16, width: 40, height: 20 }],
  ])("a %i × %i logo", (width, height, box) => {
    const placed = logoPlacement(width, height);
    for (const key of ["x", "y", "width", "height"] as const) expect(placed[key]).toBeCloseTo(box[key], 9);
  });

  it("names a percent discount's rate and the unit other shortly", () => {
    expect(discountCaption("percent", 1050)).toBe("Desconto (10,50%)");
    expect(discountCaption("fixed", 1050)).toBe("Desconto");
    expect(unitCaption("other")).toBe("Outra");
    expect(unitCaption("hour")).toBe("Hora");
  });
});

describe("drawEstimatePdf", () => {
  it("marks a draft under the title and in every footer, and prints no internal figure", async () => {
    const { recording, texts } = await recordingDocument();
    await drawEstimatePdf(recording, detailOf("draft"), true);
    const printed = all(texts);
    expect(printed).toContain("RASCUNHO - proposta ainda não emitida");
    expect(printed).toContain("Desconto (10,50%)");
    expect(printed).toContain("Outra");
    expect(printed).toContain("R$ 1.044,16");
    expect(printed).toContain("Campo para aceite manual; não constitui assinatura digital ou autenticação.");
    for (const hidden of ["123,45", "185,18", "858,98", "82,27"]) expect(printed).not.toContain(hidden);
    const footers = texts.filter((drawn) => drawn.y === 288);
    expect(footers.map((drawn) => drawn.text)).toEqual(
      Array.from({ length: recording.pageCount() }, () => "Orçamento 000042 - Revisão 3 | RASCUNHO"),
    );
  });

  it("prints an approved revision's frozen snapshot and ends with the validity without acceptance", async () => {
    const { recording, texts } = await recordingDocument();
    await drawEstimatePdf(recording, detailOf("approved"), false);
    const printed = all(texts);
    expect(printed).toContain("Aprovado - registro manual");
    expect(printed).toContain("Maria Lima (congelada)");
    expect(printed).not.toContain("RASCUNHO");
    expect(printed).not.toContain("Aceite manual (opcional)");
    expect(texts.find((drawn) => drawn.y === 293)?.text).toBe("Página 1 de 1");
  });

  it("splits a row taller than a page into slices under a repeated header", async () => {
    const { recording, texts } = await recordingDocument();
    const long = Array.from({ length: 90 }, (_, n) => `Linha ${n + 1}`).join("\n");
    await drawEstimatePdf(recording, detailOf("issued", long), false);
    const headerPages = texts.filter((drawn) => drawn.text === "Descrição" && drawn.x === 46).map((drawn) => drawn.page);
    expect(headerPages).toEqual([1, 2, 3]);
    const lines = texts.filter((drawn) => drawn.text.startsWith("Linha "));
    expect(lines.map((drawn) => drawn.text)).toEqual(Array.from({ length: 90 }, (_, n) => `Linha ${n + 1}`));
    expect(Math.max(...lines.map((drawn) => drawn.y))).toBeLessThanOrEqual(274);
    // A full later page: header at 24, lines every 4 mm from 40 down to the limit.
    expect(lines.filter((drawn) => drawn.page === 2).map((drawn) => drawn.y)).toEqual(Array.from({ length: 58 }, (_, n) => 40 + 4 * n));
    expect(texts.filter((drawn) => drawn.y === 14).map((drawn) => [drawn.page, drawn.text])).toEqual([
      [2, "Orçamento 000042 - Revisão 3"],
      [3, "Orçamento 000042 - Revisão 3"],
    ]);
  });

  it("prints the customer's CNPJ and the phones as stored", async () => {
    const { recording, texts } = await recordingDocument();
    const contact = { ...identity, customer: { ...identity.customer, document: "12345678000195", phone: "11912345678" } };
    await drawEstimatePdf(recording, { ...detailOf("draft"), identity: contact }, false);
    const printed = all(texts);
    expect(printed).toContain("Documento informado: 12345678000195");
    expect(printed).toContain("11912345678");
    expect(printed).toContain("11 5555-0000");
    expect(printed).not.toContain("(11)");
  });

  it("places the logo in its box, or refuses the document with the logo sentence", async () => {
    const logo = { ...identity, workshop: { ...identity.workshop, logo: "data:image/png;base64,AAAA" } };
    const placed = await recordingDocument({ width: 400, height: 100 });
    await drawEstimatePdf(placed.recording, { ...detailOf("draft"), identity: logo }, false);
    expect(placed.images).toEqual([{ x: 154, y: 16, width: 40, height: 10 }]);
    const broken = await recordingDocument();
    await expect(drawEstimatePdf(broken.recording, { ...detailOf("draft"), identity: logo }, false)).rejects.toThrow(logoFailure);
  });
});

describe("the estimate PDF as printed", () => {
  it.each(longValues)("keeps a long %s inside the description column and the margins", async (name, value) => {
    const { recording, texts } = await recordingDocument();
    const detail = detailOf("issued", value);
    const item = detail.snapshot!.data.items[0]!;
    const items = [item, { ...item, id: "j", notes: value }, { ...item, id: "k", category: "custom", category_label: value.slice(0, 60) }];
    const data = { ...detail.snapshot!.data, items, notes: value, conditions: value };
    const totals = { ...detail.totals, lines: [116_666, 116_666, 116_666] };
    const customer = { ...identity.customer, name: value.slice(0, 120), address: value };
    const snapshot = { ...detail.snapshot!, data, totals, identity: { ...identity, customer } };
    await drawEstimatePdf(recording, { ...detail, snapshot }, true);
    const pages = renderPdf(recording.bytes(), `estimate-${name.replace(/ /g, "-")}`);
    expect(pagesInkedOutside(pages, 16, 194)).toEqual([]);
    // Each line of the description column ends before the quantity column, 2 mm inside it.
    const descriptionLines = texts.filter((drawn) => drawn.x === 46 && drawn.text !== "Descrição");
    expect(descriptionLines.length).toBeGreaterThan(3);
    for (const line of descriptionLines) {
      const ink = inkBox(pages[line.page - 1]!, { left: 44, top: line.y - 3.5, right: 114.9, bottom: line.y + 1.2 });
      expect(ink!.right).toBeLessThanOrEqual(111 + glyphOverhang);
    }
  });
});
