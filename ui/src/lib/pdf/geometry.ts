// Page geometry shared by the document layouts: the writing position that moves to a new page
// when something would pass the page's limit, images fitted into a box, table rows laid out in
// slices across pages, and the "Página p de N" footers. Lengths are millimetres, y grows down.
import type { PdfDocument } from "./document";

export interface Size {
  width: number;
  height: number;
}

/** An image of the given pixel size scaled to fit the box with its proportions kept; small
 * images are enlarged (factor = the smaller of box width / width and box height / height). */
export function fitIntoBox(pixelWidth: number, pixelHeight: number, boxWidth: number, boxHeight: number): Size {
  const factor = Math.min(boxWidth / pixelWidth, boxHeight / pixelHeight);
  return { width: pixelWidth * factor, height: pixelHeight * factor };
}

/** The writing position of a flowing layout. `startPage` adds a page (with whatever it carries
 * on top, such as a running header) and answers the new position. */
export class PageFlow {
  constructor(
    public y: number,
    readonly limit: number,
    private readonly startPage: () => number,
  ) {}

  /** Starts a new page when `height` more would pass the limit. */
  room(height: number): void {
    if (this.y + height > this.limit) this.newPage();
  }

  newPage(): void {
    this.y = this.startPage();
  }

  /** Room left above the limit. */
  left(): number {
    return this.limit - this.y;
  }
}

/** How a table lays its rows: a slice of n lines is n × lineHeight + padding high. */
export interface RowSlicing {
  lineHeight: number;
  padding: number;
  /** With less room than this left above the limit, a slice starts on a new page. */
  minimumRoom: number;
  /** Rows of this height move whole to a new page instead of splitting when they do not fit. */
  keepWhole?: (rowHeight: number) => boolean;
}

/** Part of a row drawn on one page: its lines first … first + count − 1. */
export interface RowSlice {
  first: number;
  count: number;
  height: number;
}

export interface RowDrawing {
  /** Starts a new page with the table header; `continued` when the row goes on from the slice
   * just drawn. Must move `flow` (through flow.newPage()). */
  breakPage(continued: boolean): void;
  /** Draws a slice at flow.y; the flow then moves below it. */
  drawSlice(slice: RowSlice): void;
}

/**
 * Lays a row of `lineCount` lines (its tallest cell) in slices: each slice takes as many lines
 * as fit above the limit, and the rest goes on after a page break. Answers false, having drawn
 * nothing more, when a slice cannot hold a single line.
 */
export function layRow(flow: PageFlow, lineCount: number, slicing: RowSlicing, drawing: RowDrawing): boolean {
  const { lineHeight, padding, minimumRoom, keepWhole } = slicing;
  const rowHeight = lineCount * lineHeight + padding;
  if (keepWhole?.(rowHeight) && flow.y + rowHeight > flow.limit) drawing.breakPage(false);
  let first = 0;
  do {
    if (flow.left() < minimumRoom) drawing.breakPage(false);
    const count = Math.min(lineCount - first, Math.floor((flow.left() - padding) / lineHeight));
    if (count < 1 && first < lineCount) return false;
    const height = count * lineHeight + padding;
    drawing.drawSlice({ first, count, height });
    flow.y += height;
    first += count;
    if (first < lineCount) drawing.breakPage(true);
  } while (first < lineCount);
  return true;
}

/** "Página 2 de 5" */
export function pageLabel(page: number, count: number): string {
  return `Página ${page} de ${count}`;
}

/** Calls `draw` on every page, first to last, once all pages exist (running headers and
 * footers that name the page count); leaves the last page current. */
export function eachPage(doc: Pick<PdfDocument, "pageCount" | "setPage">, draw: (page: number, count: number) => void): void {
  const count = doc.pageCount();
  for (let page = 1; page <= count; page += 1) {
    doc.setPage(page);
    draw(page, count);
  }
}
