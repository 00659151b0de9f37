import { describe, expect, it } from "vitest";
import { customer, ids, vehicle, workspace } from "../../testing/fakeCore";
import { keptWorkspace, type Workspace } from "./workspace";

const held = workspace({
  customers: [customer(ids.joao, "João da Silva"), customer(ids.maria, "Maria Souza")],
  vehicles: [vehicle(ids.gol, ids.joao, "ABC1D23")],
});
/** The same workspace as the core answers it again: equal values, all new objects. */
const readAgain = (change: (read: Workspace) => Workspace = (read) => read) => change(structuredClone(held));

describe("a workspace read again", () => {
  it("is the one held when nothing changed", () => {
    expect(keptWorkspace(held, readAgain())).toBe(held);
  });

  it.each([
    [
      "a field changed",
      (read: Workspace) => ({ ...read, customers: [read.customers[0]!, { ...read.customers[1]!, phone: "(11) 93333-3333" }] }),
      [0],
    ],
    [
      "a record added",
      (read: Workspace) => ({ ...read, customers: [...read.customers, customer("33333333-3333-4333-8333-333333333333", "Ana Lima")] }),
      [0, 1],
    ],
    ["the order changed", (read: Workspace) => ({ ...read, customers: [read.customers[1]!, read.customers[0]!] }), [1, 0]],
  ])("keeps, when %s, every unchanged record as held and the values read", (_case, change, keptIndexes) => {
    const read = readAgain(change);
    const kept = keptWorkspace(held, read);
    expect(kept).toEqual(read);
    expect(kept.customers).not.toBe(held.customers);
    const keptHeld = kept.customers.filter((row) => held.customers.includes(row));
    expect(keptHeld).toEqual(keptIndexes.map((index) => held.customers[index]));
    expect(kept.vehicles).toBe(held.vehicles);
    expect(kept.workshop).toBe(held.workshop);
  });

  it("takes every record read when none was held", () => {
    const read = readAgain();
    expect(keptWorkspace(null, read)).toBe(read);
  });
});
