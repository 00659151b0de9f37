import { describe, expect, it } from "vitest";
import { hasUnsavedEdits, sameCodeSet } from "./unsavedEdits";

describe("hasUnsavedEdits", () => {
  const saved = { id: "c1", name: "Ana", document: null, year: 2019, notes: "" };
  const cases: [string, Record<string, unknown>, boolean][] = [
    ["nothing touched", { ...saved }, false],
    ["a letter typed and erased again", { ...saved, name: "Ana" }, false],
    ["an empty field left empty (null saved, text now)", { ...saved, document: "" }, false],
    ["a field that was never there, still empty", { ...saved, color: "" }, false],
    ["a name changed", { ...saved, name: "Ana Maria" }, true],
    ["a blank typed into empty notes", { ...saved, notes: " " }, true],
    ["the year taken away", { ...saved, year: null }, true],
    ["the year changed", { ...saved, year: 2020 }, true],
  ];
  it.each(cases)("%s", (_case, current, dirty) => {
    expect(hasUnsavedEdits(saved, current)).toBe(dirty);
  });
});

describe("sameCodeSet", () => {
  it("ignores the order of ticking, not a code added or missing", () => {
    expect(sameCodeSet(["paint", "ac"], ["ac", "paint"])).toBe(true);
    expect(sameCodeSet(["paint"], ["paint", "ac"])).toBe(false);
    expect(sameCodeSet(["paint", "ac"], ["paint"])).toBe(false);
    expect(sameCodeSet([], [])).toBe(true);
  });
});
