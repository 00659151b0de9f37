import { describe, expect, it } from "vitest";
import { customer, vehicle } from "../../testing/fakeCore";
import { customerFilter, vehicleFilter } from "./searchMatches";

describe("the register search", () => {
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
    expect(customerFilter(query)(joao)).toBe(expected);
  });

  it("finds a plate typed in lower case with a hyphen, and vehicles by their owner's name", () => {
    const owners = [customer("c1", "Conceição Ribeiro")];
    const gol = vehicle("v1", "c1", "ABC1D23", { year: 2019, color: "Prata" });
    expect(vehicleFilter("ab-c", owners)(gol)).toBe(true);
    expect(vehicleFilter("abc-1d23", owners)(gol)).toBe(true);
    expect(vehicleFilter("conceicao 2019", owners)(gol)).toBe(true);
    expect(vehicleFilter("gol preto", owners)(gol)).toBe(false);
    expect(vehicleFilter("conceicao", [])(gol)).toBe(false);
    // The folded text kept for a record follows the owner it is looked up with.
    expect(vehicleFilter("conceicao", owners)(gol)).toBe(true);
  });

  it.each<[string, boolean]>([
    ["abc-1d23", true],
    ["gol", true],
    ["joao gol", true],
    ["xyz9k87", true],
    ["gol uno", false], // the words come from one customer's fields or vehicles, not another's
    ["pedro", false],
    // A word never runs from the customer's fields into a vehicle's, or from one vehicle into the next.
    ["exemplo.comabc1d23", false],
    ["golxyz9k87", false],
  ])("finds a customer by its vehicles: %j → %s", (query, expected) => {
    const vehicles = [
      vehicle("v1", "c1", "ABC1D23", { brand: "Volkswagen", model: "Gol" }),
      vehicle("v2", "c1", "XYZ9K87", { brand: "Fiat", model: "Palio" }),
      vehicle("v3", "c2", "PED0A00", { brand: "Fiat", model: "Uno" }),
    ];
    expect(customerFilter(query, vehicles)(joao)).toBe(expected);
  });

  it("skips absent fields instead of matching their placeholders", () => {
    const ana = customer("c2", "Ana", { document: null, phone: null, email: "", address: "Rua A" });
    expect(customerFilter("null")(ana)).toBe(false);
    expect(vehicleFilter("undefined", [])(vehicle("v2", "c9", "XYZ9A99", { brand: null, year: null }))).toBe(false);
    expect(customerFilter("ana rua")(ana)).toBe(true);
  });
});
