import { describe, expect, it } from "vitest";
import { customer, vehicle } from "../../testing/fakeCore";
import { customerMatches, searchMatches, vehicleMatches } from "./searchMatches";

describe("searchMatches", () => {
  const joao = customer("c1", "João da Silva", { phone: "(11) 1234-5678", email: "joao@exemplo.com", notes: "cliente vip" });
  const cases: Array<[string, boolean]> = [
    ["", true],
    ["   ", true],
    ["joao 1234", true],
    ["JOÃO", true],
    ["silva joao", true],
    ["joao souza", false],
    ["11 1234-5678", true],
    ["(11)12345678", true],
    ["exemplo.com", true],
    ["vip", false], // notes are not searched
    ["#", false], // a word without letters or digits must occur as typed
    ["-", true],
  ];
  it.each(cases)("customer query %j → %s", (query, expected) => {
    expect(customerMatches(joao, query)).toBe(expected);
  });

  it("finds a plate typed in lower case with a hyphen, and vehicles by their owner's name", () => {
    const owners = [customer("c1", "Conceição Ribeiro")];
    const gol = vehicle("v1", "c1", "ABC1D23", { year: 2019, color: "Prata" });
    expect(vehicleMatches(gol, owners, "ab-c")).toBe(true);
    expect(vehicleMatches(gol, owners, "abc-1d23")).toBe(true);
    expect(vehicleMatches(gol, owners, "conceicao 2019")).toBe(true);
    expect(vehicleMatches(gol, owners, "gol preto")).toBe(false);
    expect(vehicleMatches(gol, [], "conceicao")).toBe(false);
  });

  it("skips absent fields instead of matching their placeholders", () => {
    expect(searchMatches([null, undefined, ""], "null")).toBe(false);
    expect(searchMatches(["Ana", null, "Rua A"], "ana rua")).toBe(true);
  });
});
