// The page's PDF writer: A4 documents in millimetres (y from the top, text at its baseline)
// with the built-in Helvetica faces, compressed, handed to the core as bytes. It wraps jsPDF,
// which is loaded only when the first document is made, so the first screen stays light.
//
//   const doc = await createPdfDocument({ title: "Vistoria 7 — ABC1D23", author: "Oficina", creator: "VELNO Vezivud" });
//   doc.font("bold", 18);
//   doc.text("Oficina Conceição", 16, 20);
//   const bytes = doc.bytes(); // "%PDF-" … "%%EOF"
//
// Texts are written in the fonts' WinAnsi set (ã, ç, º, —, ·, “ ” and the like), since no font
// is embedded: every text drawn, measured or wrapped goes through `printable` first, so that a
// tab or a character outside the set can neither print as garbage nor be measured narrower
// than it prints (text pasted from a spreadsheet ran past its column). The writer's width tables
// lack a few WinAnsi characters (Œ, Š, €…), whose widths are added from the fonts' metrics.
import type { jsPDF } from "jspdf";
import { readPdfImage, type PdfImage } from "./images";

export type PdfFace = "normal" | "bold";
export type PdfAlign = "left" | "center" | "right";
export type PdfPaint = "fill" | "stroke" | "fillStroke";

/** One step of a closed shape, in absolute page coordinates. */
export type PathSegment =
  | { op: "move"; x: number; y: number }
  | { op: "line"; x: number; y: number }
  | { op: "curve"; x1: number; y1: number; x2: number; y2: number; x: number; y: number };

export interface PdfDocumentOptions {
  orientation?: "portrait" | "landscape";
  title: string;
  author: string;
  creator: string;
}

export interface TextOptions {
  align?: PdfAlign;
  /** A quarter turn: 90 anticlockwise, -90 clockwise; the text is then placed along x = its x. */
  angle?: 90 | -90;
  /** Distance between the baselines of several lines, in millimetres; without it, the writer's
   * own (1.15 times the type size). */
  lineHeight?: number;
}

export interface PdfDocument {
  /** Page size in millimetres (A4: 210 × 297 portrait, 297 × 210 landscape). */
  readonly width: number;
  readonly height: number;
  addPage(): void;
  /** Makes page `page` (from 1) the one drawn on. */
  setPage(page: number): void;
  pageCount(): number;
  font(face: PdfFace, size: number): void;
  textColor(hex: string): void;
  drawColor(hex: string): void;
  fillColor(hex: string): void;
  lineWidth(millimetres: number): void;
  /** Draws one line of text, or several at the writer's own line spacing. */
  text(text: string | string[], x: number, y: number, options?: TextOptions): void;
  /** Width of `text` in the current face and size, in millimetres. */
  textWidth(text: string): number;
  /** `text` broken into lines no wider than `width` in the current face and size; explicit
   * line breaks are kept and a word longer than the width is cut. */
  splitText(text: string, width: number): string[];
  line(x1: number, y1: number, x2: number, y2: number): void;
  fillRect(x: number, y: number, width: number, height: number): void;
  circle(x: number, y: number, radius: number, paint: PdfPaint): void;
  closedPath(segments: readonly PathSegment[], paint: PdfPaint): void;
  /** Reads a PNG, JPEG or WebP data URL (a WebP image is turned into PNG first); rejects with
   * the reason when the image cannot be read. */
  readImage(dataUrl: string): Promise<PdfImage>;
  image(image: PdfImage, x: number, y: number, width: number, height: number): void;
  /** The finished document. */
  bytes(): Uint8Array;
}

/** The characters WinAnsi adds to Latin-1, in its 0x80–0x9F range. */
const winAnsiExtras = new Set("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");

function isWinAnsi(character: string): boolean {
  const code = character.codePointAt(0)!;
  return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff) || winAnsiExtras.has(character);
}

/**
 * `text` as the fonts can print it: composed accents (a decomposed "ç" becomes one character),
 * tabs and other spacing as plain spaces, invisible format characters dropped, and anything
 * else outside WinAnsi as "?". Line breaks are kept.
 */
export function printable(text: string): string {
  let out = "";
  for (const character of text.normalize("NFC").replace(/\r\n?/g, "\n")) {
    if (character === "\n" || isWinAnsi(character)) out += character;
    else if (/\s/u.test(character)) out += " ";
    else if (/[\p{Cc}\p{Cf}]/u.test(character)) continue;
    else out += "?";
  }
  return out;
}

/** Widths, in thousandths of an em, of the WinAnsi characters the writer's Helvetica tables lack;
 * it would measure them at its default width, narrower than Œ or œ print. */
const missingWidths: Record<PdfFace, Record<string, number>> = {
  normal: { "€": 556, Š: 667, š: 500, Œ: 1000, œ: 944, Ž: 611, ž: 500 },
  bold: { "€": 556, Š: 667, š: 556, Œ: 1000, œ: 944, Ž: 611, ž: 500 },
};

interface WidthTables {
  widths: Record<number, number> & { fof?: number };
  kerning: unknown;
}

/** The current face's width and kerning tables with the missing widths added. */
function completedTables(doc: jsPDF, face: PdfFace): WidthTables {
  const tables = (doc.getFont() as unknown as { metadata: { Unicode: WidthTables } }).metadata.Unicode;
  const unit = (tables.widths.fof ?? 1) / 1000;
  const widths = { ...tables.widths };
  for (const [character, width] of Object.entries(missingWidths[face])) widths[character.charCodeAt(0)] = width * unit;
  return { widths, kerning: tables.kerning };
}

const paintStyles: Record<PdfPaint, string> = { fill: "F", stroke: "S", fillStroke: "FD" };

let writerModule: Promise<typeof import("jspdf")> | undefined;

/** Loads the writer on first use; a failed load is tried again next time. */
function loadWriter(): Promise<typeof import("jspdf")> {
  writerModule ??= import("jspdf").catch((failure: unknown) => {
    writerModule = undefined;
    throw failure;
  });
  return writerModule;
}

export async function createPdfDocument(options: PdfDocumentOptions): Promise<PdfDocument> {
  const { jsPDF } = await loadWriter();
  const orientation = options.orientation ?? "portrait";
  const doc = new jsPDF({ orientation, unit: "mm", format: "a4", compress: true });
  doc.setProperties({ title: options.title, author: options.author, creator: options.creator });
  doc.setFont("helvetica", "normal");
  return orientation === "portrait" ? wrap(doc, 210, 297) : wrap(doc, 297, 210);
}

function wrap(doc: jsPDF, width: number, height: number): PdfDocument {
  const tables = new Map<PdfFace, WidthTables>();
  let face: PdfFace = "normal";
  const measure = () => {
    if (!tables.has(face)) tables.set(face, completedTables(doc, face));
    return tables.get(face)!;
  };
  const textWidth = (text: string) => (doc.getStringUnitWidth(printable(text), measure()) * doc.getFontSize()) / doc.internal.scaleFactor;
  return {
    width,
    height,
    addPage: () => void doc.addPage(),
    setPage: (page) => void doc.setPage(page),
    pageCount: () => doc.getNumberOfPages(),
    font: (next, points) => {
      face = next;
      doc.setFont("helvetica", face);
      doc.setFontSize(points);
    },
    textColor: (hex) => void doc.setTextColor(hex),
    drawColor: (hex) => void doc.setDrawColor(hex),
    fillColor: (hex) => void doc.setFillColor(hex),
    lineWidth: (millimetres) => void doc.setLineWidth(millimetres),
    text: (raw, x, y, options = {}) => {
      const text = Array.isArray(raw) ? raw.map(printable) : printable(raw);
      const align = options.align ?? "left";
      if (options.angle === undefined) {
        const spacing = options.lineHeight === undefined ? {} : { lineHeightFactor: (options.lineHeight * doc.internal.scaleFactor) / doc.getFontSize() };
        doc.text(text, x, y, { align, baseline: "alphabetic", ...spacing });
        return;
      }
      // The writer aligns before it turns; a turned line is placed here instead, along the
      // vertical through x: anticlockwise text runs up the page, clockwise text down it.
      const line = Array.isArray(text) ? text.join(" ") : text;
      const shift = align === "center" ? textWidth(line) / 2 : align === "right" ? textWidth(line) : 0;
      const start = options.angle === 90 ? y + shift : y - shift;
      doc.text(line, x, start, { angle: options.angle, baseline: "alphabetic" });
    },
    textWidth,
    splitText: (text, width) => doc.splitTextToSize(printable(text), width, measure()) as string[],
    line: (x1, y1, x2, y2) => void doc.line(x1, y1, x2, y2),
    fillRect: (x, y, width, height) => void doc.rect(x, y, width, height, "F"),
    circle: (x, y, radius, paint) => void doc.circle(x, y, radius, paintStyles[paint]),
    closedPath: (segments, paint) => {
      doc.path([
        ...segments.map((segment) => {
          switch (segment.op) {
            case "move":
              return { op: "m", c: [segment.x, segment.y] };
            case "line":
              return { op: "l", c: [segment.x, segment.y] };
            case "curve":
              return { op: "c", c: [segment.x1, segment.y1, segment.x2, segment.y2, segment.x, segment.y] };
          }
        }),
        { op: "h", c: [] },
      ]);
      if (paint === "fill") doc.fill();
      else if (paint === "stroke") doc.stroke();
      else doc.fillStroke();
    },
    readImage: (dataUrl) => readPdfImage(doc, dataUrl),
    image: (image, x, y, width, height) => void doc.addImage(image.dataUrl, image.format, x, y, width, height),
    bytes: () => new Uint8Array(doc.output("arraybuffer")),
  };
}
