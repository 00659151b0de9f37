// A PDF rendered by pdftoppm into grey pages, for tests that look at where ink fell: text that
// runs past a margin or into a neighbouring column shows as dark pixels outside its box.
// With VELNO_PDF_PNG set to a folder, the document and its pages as PNG files are also left there to look at.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

/** Rendering resolution: 1 mm is `dpi / 25.4` pixels. */
const dpi = 100;
const pixelsPerMm = dpi / 25.4;

export interface RenderedPage {
  width: number;
  height: number;
  /** Grey levels, row by row; 0 is black, 255 white. */
  grey: Uint8Array;
}

/** A box in millimetres from the page's top left corner. */
export interface MmBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Reads a binary PGM (P5, 8 bits). */
function readPgm(bytes: Buffer): RenderedPage {
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(bytes.subarray(0, 40).toString("latin1"));
  if (!header) throw new Error("pdftoppm answered an unreadable page");
  const width = Number(header[1]);
  const height = Number(header[2]);
  return { width, height, grey: new Uint8Array(bytes.subarray(header[0].length, header[0].length + width * height)) };
}

/** The document's pages in order; `name` names the PNG files left in VELNO_PDF_PNG. */
export function renderPdf(bytes: Uint8Array, name: string): RenderedPage[] {
  const folder = mkdtempSync(path.join(os.tmpdir(), "velno-pdf-"));
  try {
    const file = path.join(folder, "document.pdf");
    writeFileSync(file, bytes);
    execFileSync("pdftoppm", ["-gray", "-r", String(dpi), file, path.join(folder, "page")]);
    const pages = readdirSync(folder)
      .filter((entry) => entry.endsWith(".pgm"))
      .sort((a, b) => Number(/(\d+)\.pgm$/.exec(a)![1]) - Number(/(\d+)\.pgm$/.exec(b)![1]))
      .map((entry) => readPgm(readFileSync(path.join(folder, entry))));
    const shots = process.env.VELNO_PDF_PNG;
    if (shots) {
      mkdirSync(shots, { recursive: true });
      writeFileSync(path.join(shots, `${name}.pdf`), bytes);
      execFileSync("pdftoppm", ["-png", "-r", "60", file, path.join(shots, name)]);
    }
    return pages;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The box (in millimetres) that holds every dark pixel of `area` on the page, or null when the
 * area is blank. Anti-aliased edges lighter than `threshold` do not count. */
export function inkBox(page: RenderedPage, area: MmBox, threshold = 160): MmBox | null {
  const x0 = Math.max(0, Math.floor(area.left * pixelsPerMm));
  const x1 = Math.min(page.width, Math.ceil(area.right * pixelsPerMm));
  const y0 = Math.max(0, Math.floor(area.top * pixelsPerMm));
  const y1 = Math.min(page.height, Math.ceil(area.bottom * pixelsPerMm));
  let found: { left: number; top: number; right: number; bottom: number } | null = null;
  for (let y = y0; y < y1; y += 1) {
    for (let x = x0; x < x1; x += 1) {
      if (page.grey[y * page.width + x]! >= threshold) continue;
      if (!found) found = { left: x, top: y, right: x, bottom: y };
      else {
        found.left = Math.min(found.left, x);
        found.right = Math.max(found.right, x);
        found.top = Math.min(found.top, y);
        found.bottom = Math.max(found.bottom, y);
      }
    }
  }
  if (!found) return null;
  return {
    left: found.left / pixelsPerMm,
    top: found.top / pixelsPerMm,
    right: (found.right + 1) / pixelsPerMm,
    bottom: (found.bottom + 1) / pixelsPerMm,
  };
}

/** Substitute glyphs (pdftoppm draws Helvetica with the system's sans) may reach this far past
 * the width the writer measured with Helvetica's metrics. */
export const glyphOverhang = 1.3;

/** The pages (from 1) with ink left of `left` or right of `right`, in millimetres. */
export function pagesInkedOutside(pages: readonly RenderedPage[], left: number, right: number): number[] {
  return pages.flatMap((page, index) => {
    const pageWidth = page.width / pixelsPerMm;
    const pageHeight = page.height / pixelsPerMm;
    const outside =
      inkBox(page, { left: 0, top: 0, right: left - glyphOverhang, bottom: pageHeight }) ??
      inkBox(page, { left: right + glyphOverhang, top: 0, right: pageWidth, bottom: pageHeight });
    return outside ? [index + 1] : [];
  });
}

/** Long values a layout must keep inside its margins and columns: a 200-character sentence,
 * a 200-character word, text pasted with tabs, accents typed decomposed, the WinAnsi letters
 * the writer's tables lack, and foreign script. */
export const longValues: ReadonlyArray<readonly [string, string]> = [
  [
    "sentence",
    "Substituição completa do conjunto de embreagem com volante bimassa, rolamento de encosto hidráulico, revisão do cilindro auxiliar, sangria do sistema e verificação dos coxins do motor e câmbio",
  ],
  ["word", `Retífica${"W".repeat(192)}`],
  ["tabs", "Peça\tQtd\tValor\t".repeat(14).slice(0, 200)],
  ["decomposed accents", "Inspec\u0327a\u0303o ".repeat(20)],
  ["WinAnsi letters", "ŒŒŒ œuvre Š€ŽŒ ".repeat(13).slice(0, 200)],
  ["foreign script", "日本語のテキスト ".repeat(22).slice(0, 200)],
];
