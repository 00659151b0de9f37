import { describe, expect, it } from "vitest";
import { foldedOnce, normalizeSearch } from "./text";

/** The fold as the core defines it, character tables and all. */
const reference = (text: string) => text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLocaleLowerCase("pt-BR");

/** A seeded generator, so that a failure can be run again. */
function random(seed: number) {
  let state = seed;
  return (below: number) => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return state % below;
  };
}

describe("the search fold", () => {
  it("folds every pair of characters below the combining marks as the Unicode fold does", () => {
    const wrong: string[] = [];
    for (let first = 0; first < 0x300; first += 1) {
      for (let second = 0; second < 0x300; second += 1) {
        const text = String.fromCharCode(first, second);
        if (normalizeSearch(text) !== reference(text)) wrong.push(text);
      }
    }
    expect(wrong).toEqual([]);
  });

  it("folds texts of any script, marks and contexts as the Unicode fold does", () => {
    // Letters, decomposed accents, marks outside the removed block that reorder, Greek whose
    // final sigma depends on its place, the dotted capital I, Hangul, an emoji, and the workshop's own.
    const pool = [
      ..."aZ09 -./@(),ÁÉÍÓÚáéíóúÂÊÔâêôÃÕãõÇçÜüÑñİıßŒœǅǈ",
      "e\u0301", "a\u0323\u0302", "\u05b0", "\u0591", "\u0345", "Σ", "ς", "ΟΔΟΣ", "ﬁ", "한", "🚗", "São Paulo", "JOÃO", "Conceição",
    ];
    const next = random(72);
    const wrong: string[] = [];
    for (let round = 0; round < 5000; round += 1) {
      const text = Array.from({ length: 1 + next(12) }, () => pool[next(pool.length)]).join("");
      if (normalizeSearch(text) !== reference(text)) wrong.push(text);
    }
    expect(wrong).toEqual([]);
    expect(normalizeSearch("AÇÃO Çedilha São")).toBe("acao cedilha sao");
  });

  it("folds a row's text once, by the fold it is given", () => {
    const calls: string[] = [];
    const textOf = foldedOnce<{ name: string }>(
      (row) => row.name,
      (text) => {
        calls.push(text);
        return text.toUpperCase();
      },
    );
    const row = { name: "Ana" };
    expect([textOf(row), textOf(row), textOf({ name: "Ana" })]).toEqual(["ANA", "ANA", "ANA"]);
    expect(calls).toEqual(["Ana", "Ana"]);
  });
});
