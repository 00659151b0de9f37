// A sample document that uses every part of the PDF module the layouts rely on: a WebP logo
// placed as PNG, Helvetica normal and bold with WinAnsi text, wrapped paragraphs, a table whose
// rows are sliced across pages under a repeated header band, a closed path with curves, a
// badge, captions turned a quarter turn, and "Página p de N" footers. The document page
// (pdf-sample.html) saves it through each export command, so test installations can check the
// whole road from the page to a file in the browser and in the desktop window.
import { createPdfDocument, type PdfDocument } from "./document";
import { eachPage, fitIntoBox, layRow, pageLabel, PageFlow, type RowSlicing } from "./geometry";

export type SampleKind = "inspection" | "estimate" | "serviceOrder" | "report";

/** A 48 × 24 lossless WebP with transparency, as a workshop may register its logo. */
export const sampleWebpLogo =
  "data:image/webp;base64,UklGRt4AAABXRUJQVlA4TNIAAAAvL8AFEF+gNJIUNnkEGRvAIVHMSBKc7N8Q7L0U67EG0raNZRt3dINsI9Xi7I/lbB7jA7j4n629Cav/UxGuAAEDBQe3tbatyVsmUDm1MwcVtTOADmC/oF1GQBbIoUvHfr/LAhH9Z+C2kSIv8x68AhHC80us4ZdIF+IQ/gAK4hTKACWErHrtuUUGcEL2tUqlsjbLAUbIoCK0z0YvgBBSkyoHYgzSqqKY2I1VI7uhqm3XUlXcM/fuUMuY23t7AdztPecAdfsuGVC4fcey8//g8f+EDwA=";

const titles: Record<SampleKind, string> = {
  inspection: "Vistoria nº 000007",
  estimate: "Orçamento 000042 - Revisão 3",
  serviceOrder: "Ordem de serviço nº 000012",
  report: "Relatório de exemplo",
};

const ink = "#172434";
const rule = "#E5E9EE";
const muted = "#718092";
const left = 16;
const textTop = 22;

const columns = [
  { title: "Peça / região", width: 42 },
  { title: "Tipo", width: 36 },
  { title: "Descrição / observações", width: 100 },
];

const rows: string[][] = [
  ["1. Para-choque dianteiro", "Risco", "Risco superficial de 12 cm — “leve”, sem amassado."],
  ["2. Porta dianteira esquerda", "Amassado", "Amassado na dobra inferior · avaliar funilaria."],
  [
    "3. Capô",
    "Pintura",
    Array.from({ length: 70 }, (_, n) => `Linha ${n + 1} da observação longa: ação, inspeção, nº ${n + 1}.`).join("\n"),
  ],
  ["4. Lanterna traseira", "Trinca", "Trinca no canto; peça original."],
];

/** The sample document for `kind`, as bytes. */
export async function createSamplePdf(kind: SampleKind): Promise<Uint8Array> {
  const doc = await createPdfDocument({
    orientation: kind === "report" ? "landscape" : "portrait",
    title: titles[kind],
    author: "Oficina Conceição",
    creator: "VELNO Vezivud",
  });
  const limit = doc.height - 22;
  const width = doc.width - 2 * left;
  const flow = new PageFlow(20, limit, () => {
    doc.addPage();
    return textTop;
  });

  const paragraph = (text: string, size = 10, face: "normal" | "bold" = "normal") => {
    doc.font(face, size);
    doc.textColor(ink);
    for (const line of doc.splitText(text, width)) {
      flow.room(size * 0.46);
      doc.text(line, left, flow.y);
      flow.y += size * 0.46;
    }
    flow.y += 2;
  };

  const logo = await doc.readImage(sampleWebpLogo);
  const drawn = fitIntoBox(logo.width, logo.height, 40, 23);
  doc.image(logo, left, flow.y, drawn.width, drawn.height);
  flow.y += drawn.height + 5;
  paragraph("Oficina Conceição — Funilaria & Pintura", 18, "bold");
  paragraph(`${titles[kind]} · “Documento de exemplo” — ação, inspeção, nº 1, 2º andar.`, 11, "bold");
  paragraph("Contato: (11) 98765-4321 | oficina@exemplo.com.br", 9);

  drawMap(doc, flow);
  drawTable(doc, flow, width);

  eachPage(doc, (page, count) => {
    doc.font("normal", 8);
    doc.textColor(muted);
    doc.drawColor(rule);
    doc.line(left, doc.height - 15, doc.width - left, doc.height - 15);
    doc.text("Documento de exemplo do módulo PDF.", left, doc.height - 10);
    doc.text(pageLabel(page, count), doc.width - left, doc.height - 5, { align: "right" });
  });
  return doc.bytes();
}

/** A shape with straight and curved sides, a badge and turned captions. */
function drawMap(doc: PdfDocument, flow: PageFlow) {
  flow.room(70);
  const x0 = 60;
  const y0 = flow.y + 5;
  doc.lineWidth(0.3);
  doc.fillColor("#fbe6c9");
  doc.drawColor("#b77420");
  doc.closedPath(
    [
      { op: "move", x: x0 + 10, y: y0 },
      { op: "line", x: x0 + 50, y: y0 },
      { op: "curve", x1: x0 + 60, y1: y0, x2: x0 + 60, y2: y0 + 20, x: x0 + 60, y: y0 + 30 },
      { op: "line", x: x0 + 60, y: y0 + 50 },
      { op: "curve", x1: x0 + 60, y1: y0 + 60, x2: x0 + 50, y2: y0 + 60, x: x0 + 40, y: y0 + 60 },
      { op: "line", x: x0 + 20, y: y0 + 60 },
      { op: "curve", x1: x0, y1: y0 + 60, x2: x0, y2: y0 + 50, x: x0, y: y0 + 40 },
      { op: "line", x: x0, y: y0 + 10 },
    ],
    "fillStroke",
  );
  doc.fillColor("#e59b42");
  doc.drawColor("#ffffff");
  doc.circle(x0 + 30, y0 + 30, 2.5, "fillStroke");
  doc.font("bold", 8);
  doc.textColor(ink);
  doc.text("2", x0 + 30, y0 + 31, { align: "center" });
  doc.font("normal", 7);
  doc.textColor("#526377");
  doc.text("ESQUERDA", x0 - 5, y0 + 30, { align: "center", angle: 90 });
  doc.text("DIREITA", x0 + 65, y0 + 30, { align: "center", angle: -90 });
  doc.lineWidth(0.2);
  flow.y = y0 + 70;
}

/** The damage table: a header band on every page it reaches, rows sliced when taller than a page. */
function drawTable(doc: PdfDocument, flow: PageFlow, width: number) {
  const header = () => {
    doc.fillColor(ink);
    doc.fillRect(left, flow.y, width, 10);
    doc.font("bold", 8);
    doc.textColor("#ffffff");
    let x = left;
    for (const column of columns) {
      doc.text(column.title, x + 2, flow.y + 6);
      x += column.width;
    }
    flow.y += 10;
  };
  const slicing: RowSlicing = { lineHeight: 4, padding: 8, minimumRoom: 16, keepWhole: (height) => height < 230 };
  flow.room(12);
  header();
  rows.forEach((cells, index) => {
    doc.font("normal", 8);
    const lines = cells.map((cell, column) => doc.splitText(cell, columns[column]!.width - 4));
    const laid = layRow(flow, Math.max(...lines.map((cellLines) => cellLines.length)), slicing, {
      breakPage: () => {
        flow.newPage();
        header();
      },
      drawSlice: ({ first, count, height }) => {
        if (index % 2 === 0) {
          doc.fillColor("#f5f6f8");
          doc.fillRect(left, flow.y, width, height);
        }
        doc.font("normal", 8);
        doc.textColor(ink);
        let x = left;
        lines.forEach((cellLines, column) => {
          cellLines.slice(first, first + count).forEach((line, n) => doc.text(line, x + 2, flow.y + 6 + 4 * n));
          x += columns[column]!.width;
        });
      },
    });
    if (!laid) throw new Error("Não foi possível paginar o documento de exemplo.");
  });
}
