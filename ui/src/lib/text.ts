// Text rules shared by the screens: search folding, counted nouns and bounded titles.
import { z } from "zod";

/**
 * Folds a text for searching: canonical decomposition, combining marks removed, pt-BR lower
 * case. The core folds its side the same way, so "sao" finds "São Paulo" on both.
 */
export function normalizeSearch(text: string): string {
  return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLocaleLowerCase("pt-BR");
}

/**
 * `textOf` folded for searching once per row object: lists of ten years' rows are filtered at each
 * keystroke, and folding every row again each time costs seconds. A new answer brings new rows.
 */
export function foldedOnce<Row extends object>(textOf: (row: Row) => string): (row: Row) => string {
  const folded = new WeakMap<Row, string>();
  return (row) => {
    let text = folded.get(row);
    if (text === undefined) {
      text = normalizeSearch(textOf(row));
      folded.set(row, text);
    }
    return text;
  };
}

/** A count with its noun in agreement: "1 registro", "0 registros", "1.250 registros". */
export function countOf(count: number, singular: string, plural: string): string {
  return `${count.toLocaleString("pt-BR")} ${count === 1 ? singular : plural}`;
}

const titleRequired = "Informe o título.";

/** An appointment title: trimmed, 1 to 160 characters. */
export const titleText = z
  .string()
  .trim()
  .refine((value) => {
    const length = [...value].length;
    return length >= 1 && length <= 160;
  }, { error: titleRequired });
