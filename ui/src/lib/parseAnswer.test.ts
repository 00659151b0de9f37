import { describe, expect, it } from "vitest";
import { AnswerReader, parseAnswer } from "./parseAnswer";

const bytesOf = (text: string) => new TextEncoder().encode(text).buffer as ArrayBuffer;

/** Parsed in slices of 16 bytes, pausing after each, so every answer below is cut many times. */
const sliced = (text: string) => parseAnswer(bytesOf(text), 16, 0);

/** Read as it would arrive, in pieces of `piece` bytes, and parsed in groups of 16 bytes. */
async function streamed(text: string, piece: number) {
  const bytes = new TextEncoder().encode(text);
  const reader = new AnswerReader(16);
  for (let from = 0; from < bytes.length; from += piece) await reader.push(bytes.slice(from, from + piece));
  return reader.finish();
}

const rows = Array.from({ length: 40 }, (_, index) => ({
  id: `r${index}`,
  name: index % 3 === 0 ? `Oficina "São João", [${index}] {a,b}: \\ ç` : `Cliente ${index}`,
  total_cents: index * 1001,
  tags: [index, { nested: [index, index + 1] }],
  archived_at: index % 2 ? null : "2026-01-01T00:00:00.000Z",
}));

describe("parsing an answer in slices", () => {
  it.each([
    ["a whole list", JSON.stringify(rows)],
    ["a working set of lists and figures", JSON.stringify({ products: rows, total: 40, empty: [], none: null, summary: { a: "1" }, suppliers: rows.slice(3) })],
    ["the same with spaces around every token", JSON.stringify({ products: rows, total: 40, text: "x" }, null, 2)],
    ["a member named __proto__", JSON.stringify({ ["__proto__"]: rows, after: 1 }).replace('"__proto__"', '"__proto__"')],
    ["a small object", '{"a":1}'],
    ["a text", JSON.stringify("Registro alterado.")],
    ["an empty list", "[]"],
    ["an empty object", " {} "],
  ])("gives what JSON.parse gives for %s", async (_case, text) => {
    const value = await sliced(text);
    expect(value).toEqual(JSON.parse(text));
    expect(JSON.stringify(value)).toBe(JSON.stringify(JSON.parse(text)));
  });

  it.each([
    ["a trailing comma in a list", JSON.stringify(rows).replace(/\]$/, ",]")],
    ["a trailing comma in an object", JSON.stringify({ products: rows }).replace(/\}$/, ",}")],
    ["a member without a value", JSON.stringify({ products: rows }).replace(/\}$/, ',"b":}')],
    ["bytes after the value", `${JSON.stringify(rows)} x`],
    ["an unterminated list", JSON.stringify(rows).slice(0, -1)],
    ["a missing comma between members", JSON.stringify({ products: rows }).replace(/\}$/, ' "b":1}')],
  ])("refuses %s as JSON.parse does", async (_case, text) => {
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
    await expect(sliced(text)).rejects.toThrow(SyntaxError);
  });

  it("lets the page run between slices", async () => {
    let ticks = 0;
    const timer = setInterval(() => (ticks += 1));
    await sliced(JSON.stringify({ products: rows, suppliers: rows }));
    clearInterval(timer);
    expect(ticks).toBeGreaterThan(0);
  });

  // Pieces of 1, 2 and 3 bytes end inside every text, escape and multi-byte character below.
  const arriving = [
    ["a whole list", JSON.stringify(rows)],
    ["a working set of lists and figures", JSON.stringify({ products: rows, total: 40, empty: [], suppliers: rows.slice(3) })],
    ["escapes", JSON.stringify({ list: ["a\\", "\\\"", 'x\\"y', "\u00e7\n\t", "\\u0041", "}],{[", "end\\"], after: ["\\"] })],
    ["texts and nested lists holding \"},{\"", JSON.stringify({ list: rows.map((row, index) => ({ ...row, note: index % 4 ? "a},{b" : "}", parts: [{ a: index }, { b: "},{" }] })) })],
    ["lists of numbers, texts and lists", JSON.stringify({ numbers: rows.map((_, index) => index * 1.5), texts: rows.map((row) => row.name), lists: rows.map((row) => row.tags) })],
    ["multi-byte characters", JSON.stringify({ list: ["São João ção", "€ 10,00", "🚗🔧", "日本"], "ç": ["🚗"] })],
    ["spaces around every token", JSON.stringify({ products: rows.slice(0, 5), text: "x" }, null, 2)],
    ["a text", JSON.stringify("Ação \"refusada\" 🚗")],
    ["a number", "42"],
    ["an empty object", " {} "],
  ];
  const pieces = [1, 2, 3, 7, 64, 100_000];

  it.each(arriving)("gives what JSON.parse gives for %s, in whatever pieces it arrives", async (_case, text) => {
    for (const piece of pieces) {
      const value = await streamed(text, piece);
      expect(JSON.stringify(value)).toBe(JSON.stringify(JSON.parse(text)));
    }
  });

  it.each([
    ["a trailing comma in a list", JSON.stringify(rows).replace(/\]$/, ",]")],
    ["a member without a value", JSON.stringify({ products: rows }).replace(/\}$/, ',"b":}')],
    ["a key without quotes", JSON.stringify({ products: rows }).replace(/^\{"products"/, "{products")],
    ["a key without its colon", JSON.stringify({ products: rows }).replace(/^\{"products":/, '{"products" ')],
    ["an unterminated text", JSON.stringify({ products: rows }).slice(0, 40)],
    ["a broken element between two cuts", JSON.stringify(rows).replace('"Cliente 20"', '"Cliente 20" 1')],
    ["a closing bracket of another kind", JSON.stringify({ products: rows }).replace(/\]\}$/, "}}")],
    ["a list closed as an object", JSON.stringify(rows).replace(/\]$/, "}")],
    ["an object closed as a list", JSON.stringify({ products: rows, total: 1 }).replace(/\}$/, "]")],
    ["bytes after the value", `${JSON.stringify({ products: rows })} {}`],
    ["a broken element after a text holding \"},{\"", JSON.stringify([...rows, { a: "x},{y" }, ...rows]).replace('"x},{y"}', '"x},{y"} 1')],
  ])("refuses %s as JSON.parse does, in whatever pieces it arrives", async (_case, text) => {
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
    for (const piece of pieces) await expect(streamed(text, piece)).rejects.toThrow(SyntaxError);
  });
});
