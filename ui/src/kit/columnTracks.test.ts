import { describe, expect, it, onTestFinished, vi } from "vitest";
import { columnNeed, columnNeedInSlices, digitVariants, textTrack } from "./columnTracks";
import { measureText, type TextFace } from "./textWidths";

// The test document has no canvas: a character is as wide as 0.6 of its font's size, 6 px here.
const face: TextFace = { font: "normal 400 10px Inter", spacing: 0, upperCase: false, box: 0, wraps: true };
/** A width as measured: six pixels a character and the pixel of rounding. */
const width = (characters: number) => characters * 6 + 1;

describe("measureText", () => {
  it.each([
    // The longest word lies between breakable spaces; a no-break space and a hyphen bind.
    { text: "Auto-Peças Vasconcelos Ltda.", face, word: width(11), whole: width(28) },
    { text: "R$\u00a01.850,00 pago", face, word: width(11), whole: width(16) },
    { text: "Maximiliano\nAlbuquerque", face, word: width(11), whole: width(23) },
    // A line that never breaks is one word; the plate's spacing and the pill's padding count.
    { text: "Ana Lima", face: { ...face, wraps: false }, word: width(8), whole: width(8) },
    { text: "www4w43", face: { ...face, spacing: 1.5, upperCase: true, wraps: false }, word: width(7) + 10.5, whole: width(7) + 10.5 },
    { text: "12 veículo(s)", face: { ...face, box: 14, wraps: false }, word: width(13) + 14, whole: width(13) + 14 },
  ])("measures $text", ({ text, face: set, word, whole }) => {
    expect(measureText(set, text)).toEqual({ word, whole });
  });
});

describe("columnNeed", () => {
  const rows = [
    { name: "Ana Lima", plate: "ABC1D23" },
    { name: "Desempenamentoestrutural Ltda.", plate: "MAX1A23" },
    { name: "Maria", plate: "" },
  ];
  it("takes the longest word and the longest line of every row, the header's width at least", () => {
    const need = columnNeed(rows, [{ text: (row) => row.name }, { text: (row) => row.plate }], [face, face], 0);
    expect(need).toEqual({ word: width(24), whole: width(30) });
    expect(columnNeed(rows.slice(2), [{ text: (row) => row.name }], [face], 100)).toEqual({ word: 100, whole: 100 });
  });

  it("needs the same a slice at a time as at once, and nothing once no longer wanted", async () => {
    const many = Array.from({ length: 3000 }, (_, index) => ({ name: `Pessoa ${index}`, plate: "ABC1D23" }));
    many.splice(2500, 0, rows[1]!);
    const lines = [{ text: (row: (typeof many)[number]) => row.name }, { text: (row: (typeof many)[number]) => row.plate }];
    // A clock that runs fast: every step of the measure ends a slice, and the work pauses.
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 10));
    onTestFinished(() => {
      vi.restoreAllMocks();
    });
    expect(await columnNeedInSlices(many, lines, [face, face], 0, () => false)).toEqual(columnNeed(many, lines, [face, face], 0));
    expect(await columnNeedInSlices(many, lines, [face, face], 0, () => true)).toBeNull();
  });

  it("sizes a line by its widest texts instead of its rows' when it gives them", () => {
    const dates = { text: () => "this is never measured at all", widest: () => digitVariants("00/00/0000") };
    expect(columnNeed(rows, [dates], [face], 0)).toEqual({ word: width(10), whole: width(10) });
  });
});

describe("textTrack", () => {
  it("runs from the longest word to the longest line, each up to the 250 px cell, after the avatar", () => {
    const cell = (width: number, lead: number) => `calc(min(calc(${width}px + 2 * var(--cell-inline, 20px)), 250px) + ${lead}px)`;
    expect(textTrack({ word: 80.2, whole: 150 })).toBe(`minmax(${cell(81, 0)}, ${cell(150, 0)})`);
    expect(textTrack({ word: 400, whole: 900 }, 42)).toBe(`minmax(${cell(400, 42)}, ${cell(900, 42)})`);
  });

  it("writes each digit of a number's shape with each of the ten", () => {
    expect(digitVariants("R$ 1.234,50")).toEqual(Array.from({ length: 10 }, (_, digit) => `R$ ${digit}.${String(digit).repeat(3)},${String(digit).repeat(2)}`));
  });
});
