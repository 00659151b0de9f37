// Text rules shared by the screens: search folding, counted nouns and bounded titles.
import { z } from "zod";
import { oncePer } from "./oncePer";

/** The search fold as the core has it: canonical decomposition, combining marks removed, pt-BR lower case. */
function unicodeFold(text: string): string {
  return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLocaleLowerCase("pt-BR");
}

// Below U+0300 each character folds on its own: no combining mark stands there (the marks its
// letters decompose into are all removed, so none is left to reorder), and no lower case there
// depends on its neighbours in pt-BR. A character's fold, worked out once, is then its fold in any
// text, and a list's texts (Latin all but never) are folded without the engine's Unicode tables,
// which cost a ten-year list a key's time several times over.
const latinFolds = Array.from({ length: 0x300 }, (_, code) => unicodeFold(String.fromCharCode(code)));
const onlyAscii = /^[\x00-\x7f]*$/;
const onlyLatin = /^[\x00-\u02ff]*$/;
const changedByFold = /[A-Z\u0080-\u02ff]/g;
const latinFold = (character: string) => latinFolds[character.charCodeAt(0)] as string;

/**
 * Folds a text for searching: canonical decomposition, combining marks removed, pt-BR lower
 * case. The core folds its side the same way, so "sao" finds "São Paulo" on both.
 */
export function normalizeSearch(text: string): string {
  if (onlyAscii.test(text)) return text.toLowerCase();
  if (onlyLatin.test(text)) return text.replace(changedByFold, latinFold);
  return unicodeFold(text);
}

/**
 * `textOf` folded for searching (by `fold`) once per row object: lists of ten years' rows are
 * filtered at each keystroke, and folding every row again each time costs seconds. A new answer
 * brings new rows.
 */
export function foldedOnce<Row extends object>(textOf: (row: Row) => string, fold = normalizeSearch): (row: Row) => string {
  return oncePer((row: Row) => fold(textOf(row)));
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
