// The estimate screen's pure rules: list search and figures, the buttons by status and
// revision, the item list's limit and moves, damages lent by an inspection.
import { describe, expect, it } from "vitest";
import { damagePlace, repairDescription } from "../inspections/vehiclePanels";
import { estimateSummary } from "../../testing/listRows";
import { newItemForm } from "./estimateForm";
import {
  canImportDamages,
  editorButtons,
  importDamages,
  listFigures,
  moveItem,
  appendItems,
  shownRows,
  type DamageLike,
} from "./estimateModel";

const row = estimateSummary;

const rows = [
  row({ id: "a", number: 42, customer: "João Conceição", status: "approved", total: "9000000000000", issue_date: "2026-01-10" }),
  row({ id: "b", number: 420, status: "issued", total: 150, issue_date: "2026-02-10" }),
  row({ id: "c", number: 7, plate: "XYZ9K87", status: "approved", total: 1, issue_date: "2026-03-10" }),
];

const ids = (filters: Partial<Parameters<typeof shownRows>[1]>) =>
  shownRows(rows, { query: "", status: "all", from: "", until: "", ...filters }).map((shown) => shown.id);

describe("the estimate list", () => {
  it.each<[string, Partial<Parameters<typeof shownRows>[1]>, string[]]>([
    ["no filter keeps the list's order", {}, ["a", "b", "c"]],
    ["six digits find one estimate", { query: "000042" }, ["a"]],
    ["the plain number finds every number containing it", { query: "42" }, ["a", "b"]],
    ["accents and capitals are folded", { query: "JOAO conceicao" }, ["a"]],
    ["the plate is searched", { query: "xyz9" }, ["c"]],
    ["the search is not trimmed", { query: " 000042" }, []],
    ["the status filter", { status: "approved" }, ["a", "c"]],
    ["issue dates bound both ends", { from: "2026-02-01", until: "2026-02-28" }, ["b"]],
  ])("%s", (_name, filters, expected) => {
    expect(ids(filters)).toEqual(expected);
  });

  it("sums the approved totals exactly, beyond 2^53", () => {
    expect(listFigures(rows)).toEqual({ count: 3, open: 1, approved: 2, approvedCents: 9_000_000_000_001n });
  });
});

describe("editor buttons", () => {
  it.each<[string | null, boolean, string[]]>([
    [null, true, []],
    ["draft", true, ["issued", "cancelled"]],
    ["issued", true, ["approved", "refused", "cancelled", "revision"]],
    ["approved", true, ["revision"]],
    ["refused", true, ["revision"]],
    ["cancelled", true, ["revision"]],
    ["approved", false, []],
    ["draft", false, []],
  ])("status %s, latest %s", (status, latest, buttons) => {
    expect(editorButtons(status, latest)).toEqual(buttons);
  });
});

describe("items", () => {
  it("appends nothing past 200 items", () => {
    const full = Array.from({ length: 199 }, () => newItemForm());
    expect(appendItems(full, [newItemForm()])).toHaveLength(200);
    expect(appendItems([...full, newItemForm()], [newItemForm()])).toHaveLength(200);
  });

  it("swaps an item with its neighbour and leaves the ends alone", () => {
    const items = ["a", "b", "c"].map((description) => newItemForm({ description }));
    expect(moveItem(items, 0, 1).map((item) => item.description)).toEqual(["b", "a", "c"]);
    expect(moveItem(items, 2, -1).map((item) => item.description)).toEqual(["a", "c", "b"]);
    expect(moveItem(items, 0, -1).map((item) => item.description)).toEqual(["a", "b", "c"]);
  });
});

const damage = (patch: Partial<DamageLike>): DamageLike => ({
  id: "d1",
  body_panel_code: null,
  region: "Interior",
  kind: "Risco",
  description: "",
  ...patch,
});

describe("damages", () => {
  it.each<[string, DamageLike, string]>([
    ["a door with its description", damage({ body_panel_code: "DoorFrontLeft", description: "Risco profundo" }),
      "Reparo de risco na porta dianteira esquerda: Risco profundo"],
    ["the hood without description", damage({ kind: "Amassado", body_panel_code: "Hood" }), "Reparo de amassado no capô"],
    ["no panel in other regions", damage({ kind: "Outro", region: "Outras regiões" }), "Reparo de outro em outras regiões"],
    ["the trunk's hyphenated name", damage({ body_panel_code: "Trunk" }), "Reparo de risco no porta-malas / tampa traseira"],
    ["a rear door", damage({ body_panel_code: "DoorRearRight" }), "Reparo de risco na porta traseira direita"],
    ["a wheel", damage({ body_panel_code: "WheelRearLeft" }), "Reparo de risco na roda traseira esquerda"],
  ])("%s", (_name, given, text) => {
    expect(repairDescription(given)).toBe(text);
  });

  it("names the region when there is no panel and cuts long descriptions at 500", () => {
    expect(damagePlace(damage({}))).toBe("Interior");
    expect(repairDescription(damage({ description: "x".repeat(600) }))).toHaveLength(500);
  });

  it("imports only unused damages, in the inspection's order, as priceless services", () => {
    const damages = [damage({ id: "d1" }), damage({ id: "d2", body_panel_code: "Roof" }), damage({ id: "d3" })];
    const items = [newItemForm({ source_damage_id: "d1", description: "já" })];
    const imported = importDamages(items, damages, new Set(["d3", "d2", "d1"]));
    expect(imported.map((item) => item.source_damage_id)).toEqual(["d1", "d2", "d3"]);
    expect(imported[1]).toMatchObject({
      category: "other",
      category_label: "",
      description: "Reparo de risco no teto",
      unit: "service",
      quantity_text: "1,000",
      price_text: "",
      cost_text: "",
      notes: "",
    });
  });

  it("allows no selection that would pass 200 items", () => {
    const items = Array.from({ length: 199 }, () => newItemForm());
    expect(canImportDamages(items, new Set(["d1"]))).toBe(true);
    expect(canImportDamages(items, new Set(["d1", "d2"]))).toBe(false);
    expect(canImportDamages([], new Set())).toBe(false);
  });
});
