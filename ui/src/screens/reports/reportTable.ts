// The report table's columns: each column's width and the table's type size, and a cell broken
// into lines. Widths follow the formats' weights while the texts fit. A date, an amount with its
// "R$", a number, a code, a label's or a header's word is never broken: a column too narrow for
// its widest such piece takes width from the widest free-text columns, then from any column with
// room to spare, and only when the pieces cannot all fit at this size does the whole table take a
// smaller type. Free text wraps between its words; a word of it is cut only when it is wider than
// its column can grow while every other column keeps its own pieces whole.
import type { PdfDocument } from "../../lib/pdf/document";
import { isFreeText, type ReportColumn } from "./reportsModel";

export const contentWidth = 273;
export const cellPadding = 1.5;
/** The type of the table, then the smaller sizes tried, in points. */
export const tableSizes = [8, 7.5, 7, 6.5, 6, 5.5, 5] as const;
/** The writer wraps by its own sums of the same widths: a piece measured exactly as wide as its
 * room must not fall to the next line by a rounding. */
const slack = 0.01;

/** Each column's share of the content width by its format. */
export function columnWidths(columns: readonly ReportColumn[]): number[] {
  const weight = (format: string) =>
    format === "text" || format === "specialty" ? 1.7 : ["integer", "priority", "quantity"].includes(format) ? 0.8 : 1.2;
  const weights = columns.map((column) => weight(column.format));
  const sum = weights.reduce((a, b) => a + b, 0);
  return weights.map((w) => (contentWidth * w) / sum);
}

/** The pieces of a cell that must stay on one line: an amount whole ("R$" with its figure), else
 * each word. */
function pieces(text: string, format: string): string[] {
  return format === "money" ? [text] : text.split(/\s+/).filter(Boolean);
}

/** A cell's text broken into lines no wider than `width` in the document's current font; an amount
 * stays on one line whenever it fits. */
export function cellLines(doc: Pick<PdfDocument, "splitText" | "textWidth">, text: string, format: string, width: number): string[] {
  if (format === "money" && doc.textWidth(text) <= width + slack) return [text];
  return doc.splitText(text, width);
}

export interface TableFit {
  /** Type size of the header and the rows, in points. */
  size: number;
  widths: number[];
}

/**
 * The widths and the type size for the table. `labels` are the columns' headers and `texts` the
 * rows' cell texts (row by row, in the columns' order), as they will be printed.
 */
export function fitColumns(
  doc: Pick<PdfDocument, "font" | "textWidth">,
  columns: readonly ReportColumn[],
  labels: readonly string[],
  texts: readonly (readonly string[])[],
): TableFit {
  const base = columnWidths(columns);
  const widest = (face: "normal" | "bold", all: string[]) => {
    doc.font(face, tableSizes[0]);
    return all.reduce((most, piece) => Math.max(most, doc.textWidth(piece)), 0);
  };
  // Widths at the table's own size; every width scales with the size.
  const unbreakable = columns.map((column, at) =>
    Math.max(
      widest("bold", pieces(labels[at]!, "text")),
      isFreeText(column) ? 0 : widest("normal", texts.flatMap((row) => pieces(row[at]!, column.format))),
    ),
  );
  const freeWords = columns.map((column, at) =>
    isFreeText(column) ? widest("normal", texts.flatMap((row) => pieces(row[at]!, "text"))) : 0,
  );
  const padding = 2 * cellPadding;
  const freeText = columns.flatMap((column, at) => (isFreeText(column) ? [at] : []));
  for (const size of tableSizes) {
    const scale = size / tableSizes[0];
    const hard = unbreakable.map((width) => width * scale + padding + slack);
    // A free-text column's words are kept whole up to its own share at any type size…
    const shares = hard.map((width, at) => Math.max(width, Math.min(freeWords[at]! * scale + padding + slack, base[at]!)));
    if (sum(shares) > contentWidth) continue;
    // …and beyond it as far as the room the other columns leave: the widest words then meet at
    // one common width, where a wider word is cut.
    const floors = hard.map((width, at) => Math.max(width, freeWords[at]! * scale + padding + slack));
    const excess = sum(floors) - contentWidth;
    if (excess > 0) level(floors, freeText, shares, excess);
    return { size, widths: share(base, floors, freeText) };
  }
  // Pieces wider than the page allows at the smallest size: their columns take what they can.
  const size = tableSizes[tableSizes.length - 1]!;
  const hard = unbreakable.map((width) => (width * size) / tableSizes[0] + padding);
  const total = sum(hard);
  return { size, widths: total > contentWidth ? hard.map((width) => (width * contentWidth) / total) : share(base, hard, freeText) };
}

const sum = (values: readonly number[]) => values.reduce((a, b) => a + b, 0);

/** The base widths, each raised to its column's floor, the excess given back by the widest
 * free-text columns first, then by any column, none going below its floor. */
function share(base: readonly number[], floors: readonly number[], freeText: readonly number[]): number[] {
  const widths = base.map((width, at) => Math.max(width, floors[at]!));
  for (const donors of [freeText, base.map((_, at) => at)]) {
    const excess = sum(widths) - contentWidth;
    if (excess <= 0) break;
    level(widths, donors, floors, excess);
  }
  return widths;
}

/** Lowers the widest of `donors` to one common level (never below their floors) until `excess`
 * is given back, or as near as their floors allow. */
function level(widths: number[], donors: readonly number[], floors: readonly number[], excess: number): void {
  const given = (top: number) => sum(donors.map((at) => widths[at]! - Math.max(floors[at]!, Math.min(widths[at]!, top))));
  let low = 0;
  let high = Math.max(0, ...donors.map((at) => widths[at]!));
  if (given(low) <= excess) high = low;
  for (let step = 0; step < 60 && high - low > 1e-9; step += 1) {
    const middle = (low + high) / 2;
    if (given(middle) > excess) low = middle;
    else high = middle;
  }
  for (const at of donors) widths[at] = Math.max(floors[at]!, Math.min(widths[at]!, high));
}
