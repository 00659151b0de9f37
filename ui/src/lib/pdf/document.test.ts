import { unzlibSync } from "fflate";
import { describe, expect, it } from "vitest";
import { createPdfDocument, printable } from "./document";
import { eachPage, pageLabel } from "./geometry";

// A 2 × 1 PNG (one red and one blue pixel).
const png =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==";

const latin1 = (bytes: Uint8Array) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join("");

/** The decompressed content streams of a document, as WinAnsi text. */
function contentStreams(bytes: Uint8Array): string {
  const text = latin1(bytes);
  const streams: string[] = [];
  for (const match of text.matchAll(/stream\r?\n/g)) {
    const start = match.index + match[0].length;
    const end = text.indexOf("endstream", start);
    try {
      streams.push(latin1(unzlibSync(bytes.subarray(start, end))));
    } catch {
      // not a compressed stream
    }
  }
  return streams.join("\n");
}

describe("createPdfDocument", () => {
  it("writes a compressed A4 document the core accepts, text in WinAnsi", async () => {
    const doc = await createPdfDocument({ title: "Vistoria 7 — ABC1D23", author: "Oficina Conceição", creator: "VELNO Vezivud" });
    expect([doc.width, doc.height]).toEqual([210, 297]);
    doc.font("bold", 18);
    doc.textColor("#172434");
    doc.text("Inspeção nº 000007 — “Conceição” · ok", 16, 20);
    doc.font("normal", 10);
    expect(doc.splitText("uma frase longa que não cabe em trinta milímetros", 30).length).toBeGreaterThan(1);
    expect(doc.textWidth("MMMM")).toBeGreaterThan(doc.textWidth("iiii"));
    doc.drawColor("#E5E9EE");
    doc.line(16, 30, 194, 30);
    doc.fillColor("#f5f6f8");
    doc.fillRect(16, 32, 178, 10);
    doc.circle(50, 60, 2.5, "fillStroke");
    doc.closedPath(
      [
        { op: "move", x: 60, y: 60 },
        { op: "line", x: 70, y: 60 },
        { op: "curve", x1: 72, y1: 62, x2: 72, y2: 66, x: 70, y: 68 },
      ],
      "fillStroke",
    );
    doc.text("ESQUERDA", 40, 100, { align: "center", angle: 90 });
    const image = await doc.readImage(png);
    expect(image).toMatchObject({ format: "PNG", width: 2, height: 1 });
    doc.image(image, 16, 120, 40, 20);
    doc.addPage();
    eachPage(doc, (page, count) => doc.text(pageLabel(page, count), 194, 292, { align: "right" }));

    const bytes = doc.bytes();
    const text = latin1(bytes);
    expect(text.startsWith("%PDF-")).toBe(true);
    expect(text.endsWith("%%EOF") || text.endsWith("%%EOF\n")).toBe(true);
    expect(doc.pageCount()).toBe(2);
    expect(text).toContain("/FlateDecode");
    expect(text).toContain("/Creator (VELNO Vezivud)");
    expect(text).toMatch(/\/MediaBox \[0 0 595\.2\d* 841\.8\d*\]/);
    // WinAnsi: ç E7, ã E3, º BA, — 97, “ 93, ” 94, · B7
    const streams = contentStreams(bytes);
    expect(streams).toContain("Inspe\xE7\xE3o n\xBA 000007 \x97 \x93Concei\xE7\xE3o\x94 \xB7 ok");
    expect(streams).toContain("/F2 18 Tf"); // Helvetica-Bold at 18 points
    expect(streams).toContain("Página 1 de 2".replace("á", "\xE1"));
    expect(streams).toContain("Página 2 de 2".replace("á", "\xE1"));
  });

  it.each([
    ["tab\tseparated\tcells", "tab separated cells"],
    ["Conceic\u0327a\u0303o", "Conceição"],
    ["line\r\nbreak\rkept\n", "line\nbreak\nkept\n"],
    ["zero\u200bwidth\u00adsoft", "zerowidth\u00adsoft"],
    ["R$\u00a01.044,16 \u202fok", "R$\u00a01.044,16  ok"],
    ["€ œ “aspas” — ok", "€ œ “aspas” — ok"],
    ["日本 Ωmega 🚗", "?? ?mega ?"],
  ])("prints %j as %j", (text, shown) => {
    expect(printable(text)).toBe(shown);
  });

  it("wraps a text with tabs and foreign characters inside the width", async () => {
    const doc = await createPdfDocument({ title: "t", author: "a", creator: "c" });
    doc.font("normal", 9);
    // Œ and — are both a full em wide in Helvetica; bold š is about as wide as bold a.
    expect(doc.textWidth("Œ")).toBeCloseTo(doc.textWidth("—"), 6);
    doc.font("bold", 9);
    expect(doc.textWidth("š")).toBeCloseTo(doc.textWidth("a"), 1);
    for (const text of ["a\tb\tc\t".repeat(40), "日本語".repeat(60), "Š Œ ".repeat(40)]) {
      for (const line of doc.splitText(text, 60)) expect(doc.textWidth(line)).toBeLessThanOrEqual(60.01);
    }
  });

  it("lays out landscape pages", async () => {
    const doc = await createPdfDocument({ orientation: "landscape", title: "R", author: "VELNO Digital", creator: "c" });
    expect([doc.width, doc.height]).toEqual([297, 210]);
  });

  it("rejects an image it cannot read", async () => {
    const doc = await createPdfDocument({ title: "t", author: "a", creator: "c" });
    await expect(doc.readImage("data:image/png;base64,AAAA")).rejects.toBeDefined();
  });
});
