// The proposal handed to the customer: an A4 document laid out from a revision (its frozen
// snapshot once issued, the live data of a draft) with the workshop's identity, the items, the
// totals, the validity and an optional handwritten acceptance. It shows only what the customer
// may see: no cost, result or margin is ever drawn.
import { createPdfDocument, type PdfDocument } from "../../lib/pdf/document";
import { eachPage, fitIntoBox, layRow, pageLabel, PageFlow, type RowSlice } from "../../lib/pdf/geometry";
import { formatDecimal, formatCurrency, type Scaled } from "../../lib/decimal";
import { estimateUnitLabels, labelOf, revisionStatusLabels, serviceCategoryLabels } from "../../lib/labels";
import type { EstimateData, EstimateItemData } from "./estimateForm";
import { sixDigits, type DetailTotals, type EstimateDetail, type Identity } from "./estimateModel";

export const logoFailure = "Não foi possível carregar a logo da oficina no PDF. Confira a imagem cadastrada.";

const ink = "#172434";
const rule = "#e5e9ee";
const muted = "#718092";
const emphasis = "#2563eb";
const stripe = "#f5f6f8";
const left = 16;
const right = 194;
const textWidth = 178;
const limit = 274;
const laterTop = 24;

const columns = [
  { title: "Categoria", x: 16, width: 28 },
  { title: "Descrição", x: 44, width: 69 },
  { title: "Qtd. / un.", x: 113, width: 24 },
  { title: "Unitário", x: 137, width: 28 },
  { title: "Total", x: 165, width: 29 },
];

/** The logo's box: 40 × 22 mm at most, centred in the 40 mm that end at the right edge. */
export function logoPlacement(pixelWidth: number, pixelHeight: number) {
  const size = fitIntoBox(pixelWidth, pixelHeight, 40, 22);
  return { x: 154 + (40 - size.width) / 2, y: 16, ...size };
}

/** "Desconto", with the rate of a percent discount: "Desconto (10,50%)". */
export const discountCaption = (kind: string, value: Scaled) =>
  kind === "percent" ? `Desconto (${formatDecimal(value)}%)` : "Desconto";

/** The unit as the table prints it: the short "Outra" for `other`. */
export const unitCaption = (unit: string) => (unit === "other" ? "Outra" : labelOf(estimateUnitLabels, unit));

const dayMonthYear = (civil: string) => civil.split("-").reverse().join("/");
const joined = (...parts: string[]) => parts.filter((part) => part !== "").join(" | ");

interface Figures {
  identity: Identity;
  data: EstimateData;
  totals: DetailTotals;
}

/** The frozen figures of an issued revision, else the detail's live ones. */
function figuresOf(detail: EstimateDetail): Figures {
  if (detail.snapshot) return detail.snapshot;
  if (!detail.identity) throw new Error("Identidade do orçamento indisponível.");
  return { identity: detail.identity, data: detail.data, totals: detail.totals };
}

function cellTexts(item: EstimateItemData, line: Scaled | undefined): string[] {
  const category = item.category === "custom" ? item.category_label : labelOf(serviceCategoryLabels, item.category);
  return [
    category,
    item.notes ? `${item.description}\n${item.notes}` : item.description,
    `${formatDecimal(item.quantity_milli, 3)}\n${unitCaption(item.unit)}`,
    formatCurrency(item.price_cents),
    line === undefined ? "" : formatCurrency(line),
  ];
}

/** Lays the proposal on `doc` (a new, empty A4 portrait document). */
export async function drawEstimatePdf(doc: PdfDocument, detail: EstimateDetail, includeAcceptance: boolean): Promise<void> {
  const { identity, data, totals } = figuresOf(detail);
  const title = `Orçamento ${sixDigits(detail.number)} - Revisão ${detail.revision}`;
  const draft = detail.status === "draft";
  const flow = new PageFlow(18, limit, () => {
    doc.addPage();
    return laterTop;
  });

  const paragraph = (text: string, size = 10, bold = false) => {
    doc.font(bold ? "bold" : "normal", size);
    doc.textColor(ink);
    for (const line of doc.splitText(text || "Não informado", textWidth)) {
      flow.room(size * 0.47 + 2);
      doc.text(line, left, flow.y);
      flow.y += size * 0.47;
    }
    flow.y += 2;
  };
  const section = (heading: string) => {
    flow.room(20);
    flow.y += 4;
    doc.drawColor(rule);
    doc.line(left, flow.y, right, flow.y);
    flow.y += 8;
    paragraph(heading, 11, true);
  };

  const workshop = identity.workshop;
  let reserve = 0;
  if (workshop.logo) {
    try {
      const image = await doc.readImage(workshop.logo);
      const box = logoPlacement(image.width, image.height);
      doc.image(image, box.x, box.y, box.width, box.height);
    } catch {
      throw new Error(logoFailure);
    }
    reserve = 48;
  }
  doc.font("bold", 17);
  doc.textColor(ink);
  for (const line of doc.splitText(workshop.name, textWidth - reserve)) {
    doc.text(line, left, flow.y);
    flow.y += 7;
  }
  flow.y = (reserve > 0 && flow.y < 43 ? 43 : flow.y) + 2;
  paragraph(joined(workshop.phone, workshop.email), 9);
  if (workshop.address) paragraph(workshop.address, 9);

  section(title);
  paragraph(
    draft
      ? "RASCUNHO - proposta ainda não emitida"
      : labelOf(revisionStatusLabels, detail.status) + (detail.status === "approved" ? " - registro manual" : ""),
    11,
    true,
  );
  paragraph(`Emissão: ${dayMonthYear(data.issue_date)} | Válido até: ${dayMonthYear(data.valid_until)}`, 10);

  section("Cliente e veículo");
  const { customer, vehicle, employee, inspection } = identity;
  paragraph(customer.name, 11, true);
  if (customer.document) paragraph(`Documento informado: ${customer.document}`, 9);
  paragraph(joined(customer.phone, customer.email) || "Contato não informado", 9);
  if (customer.address) paragraph(customer.address, 9);
  paragraph(`${vehicle.brand} ${vehicle.model} | Placa: ${vehicle.plate}`, 10, true);
  paragraph(`Ano: ${vehicle.year ?? "Não informado"} | Cor: ${vehicle.color || "Não informada"}`, 9);
  paragraph(`Responsável pela proposta: ${employee?.name ?? "Não selecionado"}`, 9);
  if (inspection) {
    paragraph(
      `Vistoria de referência: ${sixDigits(inspection.number)} | ${dayMonthYear(inspection.inspected_at.slice(0, 10))} | ${
        inspection.responsible || "Sem responsável informado"
      }`,
      9,
    );
  }

  section("Serviços, peças e materiais");
  const header = () => {
    flow.room(13);
    doc.fillColor(ink);
    doc.fillRect(left, flow.y, textWidth, 10);
    doc.font("bold", 8);
    doc.textColor("#ffffff");
    for (const column of columns) doc.text(column.title, column.x + 2, flow.y + 6);
    flow.y += 10;
  };
  const breakWithHeader = () => {
    flow.newPage();
    header();
  };
  if (data.items.length === 0) {
    flow.y += 8;
    paragraph("Nenhum item informado. Rascunho sem valores definidos.", 9);
  } else {
    header();
    data.items.forEach((item, index) => {
      doc.font("normal", 8.5);
      const texts = cellTexts(item, totals.lines[index]);
      const cells = texts.map((text, at) => doc.splitText(text, columns[at]!.width - 4));
      const lineCount = Math.max(...cells.map((lines) => lines.length));
      const drawSlice = (slice: RowSlice) => {
        if (index % 2 === 0) {
          doc.fillColor(stripe);
          doc.fillRect(left, flow.y, textWidth, slice.height);
        }
        doc.font("normal", 8.5);
        doc.textColor(ink);
        cells.forEach((lines, at) => {
          lines.slice(slice.first, slice.first + slice.count).forEach((line, row) => {
            doc.text(line, columns[at]!.x + 2, flow.y + 6 + 4 * row);
          });
        });
        doc.drawColor(rule);
        doc.line(left, flow.y + slice.height, right, flow.y + slice.height);
      };
      layRow(
        flow,
        lineCount,
        { lineHeight: 4, padding: 8, minimumRoom: 16, keepWhole: (height) => height <= 230 },
        { breakPage: breakWithHeader, drawSlice },
      );
    });
  }

  flow.room(38);
  flow.y += 8;
  const total = (label: string, value: Scaled, bold = false) => {
    doc.font(bold ? "bold" : "normal", bold ? 13 : 10);
    doc.textColor(bold ? emphasis : ink);
    doc.text(label, 112, flow.y);
    doc.text(formatCurrency(value), right, flow.y, { align: "right" });
    flow.y += 8;
  };
  total("Subtotal", totals.subtotal);
  total(discountCaption(data.discount_kind, data.discount_value), totals.discount);
  total("Valor final", totals.total, true);

  if (data.notes) {
    section("Observações");
    paragraph(data.notes, 9);
  }
  if (data.conditions) {
    section("Condições comerciais");
    paragraph(data.conditions, 9);
  }
  section("Validade e natureza da proposta");
  paragraph(
    `Proposta válida até ${dayMonthYear(data.valid_until)}. Este documento é uma proposta comercial, não uma nota fiscal.`,
    9,
  );

  if (includeAcceptance) {
    flow.room(58);
    section("Aceite manual (opcional)");
    flow.y += 13;
    doc.drawColor(muted);
    doc.line(left, flow.y, 140, flow.y);
    flow.y += 6;
    paragraph("Nome / assinatura do cliente ou representante e data", 9);
    paragraph("Campo para aceite manual; não constitui assinatura digital ou autenticação.", 8);
  }

  eachPage(doc, (page, count) => {
    doc.font("normal", 8);
    doc.textColor(muted);
    if (page > 1) doc.text(title, left, 14);
    doc.drawColor(rule);
    doc.line(left, 282, right, 282);
    doc.text(draft ? `${title} | RASCUNHO` : title, left, 288);
    doc.text(pageLabel(page, count), right, 293, { align: "right" });
  });
}

/** The proposal as PDF bytes; throws the logo sentence when the workshop's logo cannot be placed. */
export async function createEstimatePdf(detail: EstimateDetail, includeAcceptance = true): Promise<Uint8Array> {
  const { identity } = figuresOf(detail);
  const doc = await createPdfDocument({
    title: `Orçamento ${sixDigits(detail.number)} - Revisão ${detail.revision}`,
    author: identity.workshop.name,
    creator: "VELNO Vezivud - Sistema de Gestão Automotiva",
  });
  await drawEstimatePdf(doc, detail, includeAcceptance);
  return doc.bytes();
}
