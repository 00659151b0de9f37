// Widths of texts worked out without laying them out, for lists too long to draw: a virtual list
// sizes its columns from every row's texts while only a screenful of rows exists on the page.
//
// A text's width is the sum of its characters' advances in its font, each advance measured once
// on a canvas. Kerning only ever narrows a pair of letters by a fraction of a pixel, so the sum
// is a width the text never exceeds once laid out, give or take the pixel added for rounding.

/** How a line of a cell is set, read off the page (see `readFace`). */
export interface TextFace {
  /** The canvas font: style, weight, size and family. */
  font: string;
  /** Letter spacing in pixels, after every character. */
  spacing: number;
  upperCase: boolean;
  /** The line's own padding and borders, left and right. */
  box: number;
  /** False when the line never breaks (white-space: nowrap). */
  wraps: boolean;
}

/** The width of a text's longest word and of the whole text, box included. */
export interface TextWidth {
  word: number;
  whole: number;
}

const px = (value: string) => parseFloat(value) || 0;

/** The face an element sets its text in. */
export function readFace(element: Element): TextFace {
  const style = getComputedStyle(element);
  return {
    font: `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`,
    spacing: style.letterSpacing === "normal" ? 0 : px(style.letterSpacing),
    upperCase: style.textTransform === "uppercase",
    box: px(style.paddingLeft) + px(style.paddingRight) + px(style.borderLeftWidth) + px(style.borderRightWidth),
    wraps: !style.whiteSpace.startsWith("nowrap") && style.whiteSpace !== "pre",
  };
}

export const sameFace = (a: TextFace, b: TextFace) =>
  a.font === b.font && a.spacing === b.spacing && a.upperCase === b.upperCase && a.box === b.box && a.wraps === b.wraps;

/** The same faces, line for line. */
export const sameFaces = (a: readonly TextFace[], b: readonly TextFace[]) =>
  a.length === b.length && a.every((face, at) => sameFace(face, b[at] as TextFace));

let canvas: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null | undefined;
function context() {
  if (canvas === undefined) {
    canvas = typeof OffscreenCanvas === "undefined" ? document.createElement("canvas").getContext("2d") : new OffscreenCanvas(1, 1).getContext("2d");
  }
  return canvas;
}

/** Advances of the characters met so far, per font; the latin range in an array, the rest in a map. */
interface Advances {
  low: Float64Array;
  high: Map<number, number>;
}
const latinEnd = 0x250;
const advancesByFont = new Map<string, Advances>();
let fontsLoaded = 0;

/** Forgets every advance measured: the fonts just loaded replace the fallbacks measured before. */
export function forgetAdvances() {
  advancesByFont.clear();
  fontsLoaded += 1;
}

/** Changes whenever the advances are forgotten: a width measured before is the fallback's. */
export const advancesMeasuredSince = () => fontsLoaded;

function advancesOf(font: string): Advances {
  let found = advancesByFont.get(font);
  if (!found) {
    found = { low: new Float64Array(latinEnd).fill(-1), high: new Map() };
    advancesByFont.set(font, found);
  }
  return found;
}

function measureCharacter(font: string, character: string): number {
  const drawing = context();
  // Without a canvas (a test's document), a character is as wide as its font is high, halved.
  if (!drawing) return (parseFloat(font.split(" ")[2] ?? "") || 12) * 0.6;
  drawing.font = font;
  return drawing.measureText(character).width;
}

/** Breakable spaces, as laid out: a no-break space binds its neighbours into one word. */
const isSpace = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d || code === 0x0c;

const onlyAscii = /^[\x00-\x7f]*$/;
/** The pt-BR upper case; an ASCII text's is the plain one, without the engine's locale tables. */
const upperCase = (text: string) => (onlyAscii.test(text) ? text.toUpperCase() : text.toLocaleUpperCase("pt-BR"));

/** The width of `text`'s longest word and of the whole of it in `face`. */
export function measureText(face: TextFace, text: string): TextWidth {
  const advances = advancesOf(face.font);
  const shown = face.upperCase ? upperCase(text) : text;
  let whole = 0;
  let word = 0;
  let longest = 0;
  for (let at = 0; at < shown.length; at++) {
    let code = shown.charCodeAt(at);
    if (code >= 0xd800 && code < 0xdc00 && at + 1 < shown.length) {
      code = shown.codePointAt(at) as number;
      at += 1;
    }
    let advance = code < latinEnd ? (advances.low[code] as number) : (advances.high.get(code) ?? -1);
    if (advance < 0) {
      advance = measureCharacter(face.font, String.fromCodePoint(code));
      if (code < latinEnd) advances.low[code] = advance;
      else advances.high.set(code, advance);
    }
    advance += face.spacing;
    whole += advance;
    if (isSpace(code)) {
      if (word > longest) longest = word;
      word = 0;
    } else {
      word += advance;
    }
  }
  if (word > longest) longest = word;
  // A pixel for the rounding of the laid-out line.
  const extra = face.box + 1;
  return { word: (face.wraps ? longest : whole) + extra, whole: whole + extra };
}
