// The report PDF: a report snapshot laid out as an A4 landscape document (title, notes, totals,
// then every row in a table that repeats its header and splits tall rows across pages). The
// core saves the bytes; this module is loaded the first time a report PDF is made.
import { formatBasisPoints, formatMoney } from "../../lib/decimal";
import { formatCivilDate } from "../../lib/dates";
import { formatCell } from "../../lib/formatCell";
import { statusLabel } from "../../lib/labels";
import { createPdfDocument, type PdfDocument } from "../../lib/pdf/document";
import { eachPage, layRow, PageFlow } from "../../lib/pdf/geometry";
import { isCurrentState, localDateTime, statusFormat, unitLabel, type ReportSnapshot } from "./reportsModel";
import { cellLines, cellPadding, contentWidth, fitColumns } from "./reportTable";

export const incompleteSnapshot = "Snapshot PDF incompleto ou acima do limite de 1.000 registros. Use CSV.";
export const tooManyPages = "PDF excede 250 páginas. Reduza os filtros ou utilize CSV; nenhum arquivo foi salvo.";
export const unpageableRow = "Não foi possível paginar o relatório PDF.";
export const tooLarge = "PDF maior que 40 MB. Reduza os filtros.";

const product = "VELNO Vezivud - Sistema de Gestão Automotiva";
const ink = "#172434";
const grey = "#64748b";
const stripe = "#F5F6F8";
const left = 12;
const contentStart = 27;
const contentLimit = 193;
/** A table line's room in a band, and the distance its lines are drawn apart: a row split over two
 * pages fills the band it has on the first. */
const lineHeight = 4;
const maxPages = 250;
const maxRows = 1000;
const maxBytes = 40 * 1024 * 1024;

/** Dashes the built-in font lacks become "-"; control characters other than tab and line feed go. */
export function cleanPdfText(text: string): string {
  return text.replace(/[\u2010-\u2015\u2212]/g, "-").replace(/[\u0000-\u0008\u000B-\u001F]/g, "");
}

/** The notes above the table, in order; `bold` marks the totals. */
export function reportParagraphs(snapshot: ReportSnapshot): { text: string; bold?: boolean }[] {
  const { filters, summary, conversion } = snapshot;
  const out: { text: string; bold?: boolean }[] = [{ text: snapshot.basis }];
  if (conversion) {
    const { emitted, approved, converted } = conversion;
    out.push({
      text: `Coorte: ${emitted} emitidos | Aprovação: ${approved}/${emitted} (${formatBasisPoints(conversion.approval_basis_points)}) | OS: ${converted}/${emitted} (${formatBasisPoints(conversion.order_basis_points)})`,
    });
    if (conversion.untracked_emissions > 0) {
      out.push({
        text: `${conversion.untracked_emissions} orçamento(s) sem evento de emissão válido no histórico global, excluídos da coorte.`,
      });
    }
  }
  const extent = isCurrentState(filters)
    ? "estado atual, sem filtro de período"
    : `${formatCivilDate(filters.from)} a ${formatCivilDate(filters.until)}`;
  out.push({ text: `Abrangência: ${extent} | Registros: ${snapshot.total}` });
  const parts = [
    filters.query ? `Pesquisa: ${filters.query}` : "",
    filters.specialty ? `Especialidade: ${formatCell(filters.specialty, "specialty")}` : "",
    filters.status ? `Situação: ${statusLabel(filters.status, statusFormat(snapshot.columns))}` : "",
    filters.employee_id ? `Funcionário (ID): ${filters.employee_id}` : "",
    filters.account_id ? `Conta (ID): ${filters.account_id}` : "",
    filters.category ? `Categoria: ${filters.category}` : "",
    filters.direction ? `Direção: ${formatCell(filters.direction, "direction")}` : "",
  ].filter(Boolean);
  if (parts.length > 0) out.push({ text: parts.join(" | ") });
  if (filters.kind === "titles") {
    out.push({
      text: `Saldo atual a receber: ${formatMoney(summary.receivable_cents)} | Saldo atual a pagar: ${formatMoney(summary.payable_cents)}`,
      bold: true,
    });
  } else if (filters.kind === "cash") {
    out.push(
      {
        text: `Recebimentos líquidos: ${formatMoney(summary.income_cents)} | Pagamentos líquidos: ${formatMoney(summary.expense_cents)}`,
        bold: true,
      },
      { text: "Aberturas, ajustes e transferências não compõem receita ou despesa." },
    );
  } else if (snapshot.money_label) {
    out.push({ text: `${snapshot.money_label}: ${formatMoney(summary.amount_cents)}`, bold: true });
  }
  for (const total of snapshot.unit_totals) {
    out.push({ text: `Quantidade (${unitLabel(total.unit)}): ${formatCell(total.quantity_milli, "quantity")}` });
  }
  if (snapshot.undated_approved > 0) {
    out.push({ text: `Aprovações sem data registrada, fora do período: ${snapshot.undated_approved}.` });
  }
  out.push({ text: "Relatório gerencial. Não é documento fiscal nem escrituração contábil." });
  return out;
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Lays the snapshot out on `doc` (a fresh A4 landscape document); rejects with its sentences. */
export async function layoutReport(doc: PdfDocument, snapshot: ReportSnapshot): Promise<void> {
  const { columns, rows, total } = snapshot;
  if (!Array.isArray(rows) || rows.length !== total || total > maxRows || columns.length === 0) throw new Error(incompleteSnapshot);
  const texts = rows.map((row) => columns.map((column) => cleanPdfText(formatCell(row[column.key], column.format))));
  const headers = columns.map((column) => cleanPdfText(column.label));
  const { size, widths } = fitColumns(doc, columns, headers, texts);
  const edges = widths.map((_, index) => left + widths.slice(0, index).reduce((a, b) => a + b, 0));

  const pageHeader = () => {
    doc.font("bold", 14);
    doc.textColor(ink);
    doc.text(cleanPdfText(snapshot.title), left, 13);
    doc.font("normal", 8);
    doc.textColor(grey);
    doc.text(`${product} | Consulta: ${localDateTime(snapshot.generated_at)}`, left, 19);
  };
  const flow = new PageFlow(contentStart, contentLimit, () => {
    if (doc.pageCount() >= maxPages) throw new Error(tooManyPages);
    doc.addPage();
    pageHeader();
    return contentStart;
  });
  pageHeader();

  for (const paragraph of reportParagraphs(snapshot)) {
    const face = paragraph.bold ? "bold" : "normal";
    doc.font(face, 9);
    for (const line of doc.splitText(cleanPdfText(paragraph.text), contentWidth)) {
      if (flow.y + 5 > contentLimit) {
        flow.newPage();
        doc.font(face, 9);
      }
      doc.textColor(ink);
      doc.text(line, left, flow.y);
      flow.y += 4.5;
    }
    flow.y += 2;
  }
  flow.y += 2;

  doc.font("bold", size);
  const labels = headers.map((header, index) => doc.splitText(header, widths[index]! - 2 * cellPadding));
  const bandHeight = Math.max(...labels.map((lines) => lines.length)) * lineHeight + lineHeight;
  const tableHeader = () => {
    doc.fillColor(ink);
    doc.fillRect(left, flow.y, contentWidth, bandHeight);
    doc.font("bold", size);
    doc.textColor("#ffffff");
    labels.forEach((lines, index) => doc.text(lines, edges[index]! + cellPadding, flow.y + lineHeight, { lineHeight }));
    flow.y += bandHeight;
  };
  flow.room(bandHeight + 8);
  tableHeader();

  for (const [index, row] of texts.entries()) {
    doc.font("normal", size);
    const cells = columns.map((column, at) => cellLines(doc, row[at]!, column.format, widths[at]! - 2 * cellPadding));
    const lineCount = Math.max(1, ...cells.map((lines) => lines.length));
    const drawn = layRow(
      flow,
      lineCount,
      { lineHeight, padding: lineHeight, minimumRoom: 8 },
      {
        breakPage: (continued) => {
          flow.newPage();
          if (continued) {
            doc.font("normal", 8);
            doc.textColor(grey);
            doc.text(`Continuação do registro ${index + 1}`, left, flow.y);
            flow.y += 6;
          }
          tableHeader();
        },
        drawSlice: ({ first, count, height }) => {
          doc.fillColor(index % 2 === 0 ? "#ffffff" : stripe);
          doc.fillRect(left, flow.y, contentWidth, height);
          doc.font("normal", size);
          doc.textColor(ink);
          cells.forEach((lines, at) => {
            const part = lines.slice(first, first + count);
            if (part.length > 0) doc.text(part, edges[at]! + cellPadding, flow.y + lineHeight, { lineHeight });
          });
        },
      },
    );
    if (!drawn) throw new Error(unpageableRow);
    if (index % 40 === 0) await nextTurn();
  }
  if (total === 0) {
    doc.font("normal", 9);
    doc.textColor(ink);
    flow.room(5);
    doc.text("Nenhum registro corresponde aos filtros.", left, flow.y + 5);
  }

  eachPage(doc, (page, count) => {
    doc.font("normal", 8);
    doc.textColor(grey);
    doc.text(`VELNO Digital | ${total} ${total === 1 ? "registro" : "registros"} | Página ${page} de ${count}`, left, 203);
  });
}

/** The report document's bytes. */
export async function createReportPdf(snapshot: ReportSnapshot): Promise<Uint8Array> {
  const doc = await createPdfDocument({
    orientation: "landscape",
    title: cleanPdfText(snapshot.title),
    author: "VELNO Digital",
    creator: product,
  });
  await layoutReport(doc, snapshot);
  const bytes = doc.bytes();
  if (bytes.length > maxBytes) throw new Error(tooLarge);
  return bytes;
}
