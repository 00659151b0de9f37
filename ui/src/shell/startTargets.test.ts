import { describe, expect, it } from "vitest";
import type { OpenTarget } from "./screenContract";
import {
  initialStartTargets,
  openHistoryRecord,
  openingFor,
  openReportRecord,
  targetsAfterNavigation,
  type StartTargets,
} from "./startTargets";

const busyTargets: StartTargets = {
  ...initialStartTargets,
  initialOrderId: "o1",
  initialRevisionId: "r1",
  initialPurchaseId: "p1",
  initialTitleId: "t1",
  initialDay: "2026-03-10",
  financeTab: "cash",
  inventoryTab: "movements",
  inventoryArchived: true,
  inventoryOrderId: "o2",
  inspectionVehicleId: "v1",
  initialInspectionId: "i1",
  reportPreset: { kind: "stock" },
  productionFilter: { due: "today" },
};

describe("targetsAfterNavigation", () => {
  it("keeps the order, the report preset and the production filter, and resets the rest", () => {
    const next = targetsAfterNavigation(busyTargets, "finance");
    expect(next).toEqual({
      ...initialStartTargets,
      initialOrderId: "o1",
      reportPreset: { kind: "stock" },
      productionFilter: { due: "today" },
      inspectionVehicleId: "v1",
      initialInspectionId: "i1",
    });
  });

  it("drops the inspection targets only when the inspections view is the destination", () => {
    const next = targetsAfterNavigation(busyTargets, "inspections");
    expect([next.inspectionVehicleId, next.initialInspectionId]).toEqual([null, null]);
  });
});

describe("openReportRecord", () => {
  it.each([
    ["orders", { id: "x", order_id: "o9" }, "service_orders", "", { initialOrderId: "o9" }],
    ["tasks", { id: "t9" }, "service_orders", "", { initialOrderId: "t9" }],
    ["conversions", { id: 42 }, "estimates", "", { initialRevisionId: "42" }],
    ["purchases", { id: "p9" }, "inventory", "", { initialPurchaseId: "p9", inventoryTab: "products" }],
    ["stock", { sku: "FIL-001", status: "archived" }, "inventory", "FIL-001", { inventoryArchived: true, inventoryTab: "products" }],
    ["movements", { sku: null }, "inventory", "", { inventoryTab: "movements", inventoryArchived: false }],
    ["titles", { direction: "payable", description: "", notes: "Aluguel" }, "finance", "Aluguel", { financeTab: "payable" }],
    ["cash", { description: "Pix" }, "finance", "Pix", { financeTab: "cash" }],
  ] as const)("%s row opens its view", (kind, row, view, search, expected) => {
    const opening = openReportRecord(busyTargets, kind, row);
    expect(opening.view).toBe(view);
    expect(opening.search).toBe(search);
    expect(opening.targets).toMatchObject(expected);
    // Every opening starts from the same clean slate of the other targets.
    if (view !== "inventory") expect(opening.targets.inventoryOrderId).toBeNull();
  });

  it("cuts a long description to 200 characters counted as code points", () => {
    const description = "🚗".repeat(150) + "x".repeat(100);
    const { search } = openReportRecord(initialStartTargets, "titles", { description });
    expect([...search]).toHaveLength(200);
    expect(search.startsWith("🚗".repeat(150))).toBe(true);
  });

  it("opens an appointment on its local day with its number in the search", () => {
    const opening = openReportRecord(initialStartTargets, "agenda", { starts_at: "2026-03-10T17:30:00Z", number: 7 });
    expect(opening.view).toBe("agenda");
    expect(opening.search).toBe("7");
    expect(opening.targets.initialDay).toMatch(/^2026-03-1[01]$/);
  });
});

describe("openHistoryRecord", () => {
  it("opens inspections by record id and finance titles on their side", () => {
    expect(openHistoryRecord(busyTargets, { kind: "inspection", record_id: "i7" })).toMatchObject({
      view: "inspections",
      targets: { inspectionVehicleId: null, initialInspectionId: "i7" },
    });
    expect(openHistoryRecord(busyTargets, { kind: "finance", record_id: "t7", direction: "payable" })).toMatchObject({
      view: "finance",
      targets: { initialTitleId: "t7", financeTab: "payable", initialRevisionId: null, initialPurchaseId: null },
    });
    expect(openHistoryRecord(busyTargets, { kind: "estimate", id: "r7" })).toMatchObject({
      view: "estimates",
      targets: { initialRevisionId: "r7" },
    });
    expect(openHistoryRecord(busyTargets, { kind: "appointment", number: 12, starts_at: "2026-05-02T12:00:00Z" })).toMatchObject({
      view: "agenda",
      search: "12",
    });
  });
});

describe("openingFor", () => {
  const cases: Array<[OpenTarget, string, Partial<StartTargets>]> = [
    [{ kind: "customer", id: "c1" }, "customers", {}],
    [{ kind: "vehicle", id: "v2" }, "vehicles", {}],
    [{ kind: "vehicle_inspections", id: "v2" }, "inspections", { inspectionVehicleId: "v2", initialInspectionId: null }],
    [{ kind: "inspection", id: "i2" }, "inspections", { inspectionVehicleId: null, initialInspectionId: "i2" }],
    [{ kind: "estimate", id: "r2" }, "estimates", { initialRevisionId: "r2" }],
    [{ kind: "service_order", id: "o3" }, "service_orders", { initialOrderId: "o3" }],
    [{ kind: "finance_title", id: "t2" }, "finance", { initialTitleId: "t2", financeTab: "receivable" }],
    [
      { kind: "order_inventory", id: "o3" },
      "inventory",
      { inventoryOrderId: "o3", inventoryTab: "products", initialPurchaseId: null, inventoryArchived: false },
    ],
    [{ kind: "purchase", id: "p2" }, "inventory", { initialPurchaseId: "p2", inventoryTab: "movements", inventoryArchived: true }],
  ];
  it.each(cases)("%j opens %s, changing only its own targets, with an empty search", (target, view, changed) => {
    const opening = openingFor(busyTargets, target);
    expect(opening).toEqual({ view, search: "", targets: { ...busyTargets, ...changed } });
  });

  it("opens report and history rows as their own rules say", () => {
    const row = { sku: "FIL-001", status: "archived" };
    expect(openingFor(busyTargets, { kind: "report_row", report: "stock", row })).toEqual(openReportRecord(busyTargets, "stock", row));
    const entry = { kind: "finance", record_id: "t7", direction: "payable" };
    expect(openingFor(busyTargets, { kind: "history_row", row: entry })).toEqual(openHistoryRecord(busyTargets, entry));
  });
});
