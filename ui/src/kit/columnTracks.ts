// The grid tracks of a virtual list's columns of text, worked out from every row's texts: only a
// screenful of rows is on the page, and each row is a grid of its own, so the columns can line up
// only on tracks that every row shares and that no row's content decides.
import { inSlices } from "../lib/pause";
import { measureText, type TextFace } from "./textWidths";

/** The widest word and the widest whole text of a column, over its rows and lines. */
export interface ColumnNeed {
  word: number;
  whole: number;
}

/** The width of a cell in the kit's tables, its side insets included. */
const cellLimit = 250;

/** A line of a column as far as its width goes: each row's text, or the texts to size it by. */
export interface SizedLine<Row> {
  text: (row: Row) => string | null | undefined;
  widest?: (rows: readonly Row[]) => readonly string[];
}

/** Rows measured between two looks at the clock, when a column is sized a slice at a time. */
const rowsPerStep = 256;

/**
 * What the column's texts need: the widest of their longest words (a column is never narrower
 * than a word that fits its cell) and of their whole lines (what the column would take to keep
 * every line on one line). `faces[line]` sets each line; `header` is the header's width. Steps
 * every few hundred rows, where the work may pause.
 */
function* measuring<Row>(rows: readonly Row[], lines: ReadonlyArray<SizedLine<Row>>, faces: readonly TextFace[], header: number): Generator<void, ColumnNeed> {
  let word = header;
  let whole = header;
  const take = (face: TextFace, shown: string | null | undefined) => {
    if (!shown) return;
    const width = measureText(face, shown);
    if (width.word > word) word = width.word;
    if (width.whole > whole) whole = width.whole;
  };
  for (const [at, line] of lines.entries()) {
    const face = faces[at] as TextFace;
    if (line.widest) {
      for (const shown of line.widest(rows)) take(face, shown);
      continue;
    }
    for (let index = 0; index < rows.length; index += 1) {
      take(face, line.text(rows[index] as Row));
      if (index % rowsPerStep === rowsPerStep - 1) yield;
    }
  }
  return { word, whole };
}

/** What the column's texts need (see `measuring`), worked out at once. */
export function columnNeed<Row>(rows: readonly Row[], lines: ReadonlyArray<SizedLine<Row>>, faces: readonly TextFace[], header = 0): ColumnNeed {
  const steps = measuring(rows, lines, faces, header);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/**
 * What the column's texts need, worked out a slice at a time, the page drawing and answering
 * between slices; null once `stopped` says the need is no longer wanted.
 */
export function columnNeedInSlices<Row>(
  rows: readonly Row[],
  lines: ReadonlyArray<SizedLine<Row>>,
  faces: readonly TextFace[],
  header: number,
  stopped: () => boolean,
): Promise<ColumnNeed | null> {
  return inSlices(measuring(rows, lines, faces, header), stopped);
}

/** `pattern` with each of its digits replaced by one digit, for each of the ten: the texts a
 * number of that shape is as wide as at most, its digits being of several widths. */
export function digitVariants(pattern: string): string[] {
  return Array.from({ length: 10 }, (_, digit) => pattern.replace(/[0-9]/g, String(digit)));
}

/**
 * The column's track: at least its widest word and at most its widest whole line, each up to the
 * 250 px cell with its insets, plus `lead` (an avatar before the lines). The room the tracks'
 * minimums leave is shared equally among the columns whose lines would still wrap, each taking
 * no more than it can use; what is left stands between the columns.
 */
export function textTrack(need: ColumnNeed, lead = 0): string {
  const cell = (width: number) => `calc(min(calc(${Math.ceil(width)}px + 2 * var(--cell-inline, 20px)), ${cellLimit}px) + ${lead}px)`;
  return `minmax(${cell(need.word)}, ${cell(need.whole)})`;
}
