import { describe, expect, it } from "vitest";
import { searchMatches } from "./searchMatches";

describe("register search", () => {
  const fields = ["José da Conceição", "123.456.789-09", "(11) 98765-4321", "jose@oficina.com", null, ""];

  it.each([
    ["", true],
    ["   ", true],
    ["jose", true],
    ["CONCEICAO jose", true],
    ["conceição", true],
    ["98765 4321", true],
    ["11987654321", true],
    ["12345678909", true],
    ["jose maria", false],
    ["-", true],
    ["--- zzz", false],
  ])("%j matches: %s", (query, expected) => {
    expect(searchMatches(fields, query)).toBe(expected);
  });

  it.each([
    ["abc-1d23", true],
    ["abc1d23", true],
    ["ABC 1D23", true],
    ["1d23", true],
    ["2020", true],
    ["abd", false],
  ])("plate and year: %j matches: %s", (query, expected) => {
    expect(searchMatches(["ABC1D23", "Fiat", "Uno", 2020, "Branco"], query)).toBe(expected);
  });
});
