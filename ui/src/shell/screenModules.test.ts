import { describe, expect, it, vi } from "vitest";
import { screenModules, type ScreenContext } from "./screenModules";
import type { ScreenProps } from "./screenContract";
import { initialStartTargets } from "./startTargets";

function context(): ScreenContext {
  const shared: ScreenProps = {
    query: "gol",
    onClearQuery: vi.fn(),
    onDirty: vi.fn(),
    onBusy: vi.fn(),
    open: vi.fn(),
    workspace: null,
    canSave: true,
  };
  return {
    shared,
    targets: { ...initialStartTargets, initialOrderId: "o1", inspectionVehicleId: "v1", reportPreset: { kind: "stock" } },
    personalization: null,
    clearInitialOrder: vi.fn(),
    clearNotice: vi.fn(),
  };
}

describe("screenModules", () => {
  it.each(Object.keys(screenModules) as Array<keyof typeof screenModules>)(
    "%s gets the search, the guard reporters and the way to open records",
    (view) => {
      const given = context();
      const props = screenModules[view].props(given) as ScreenProps;
      const { open, ...rest } = given.shared;
      expect(props).toMatchObject(rest);
      props.open({ kind: "inspection", id: "i1" });
      expect(open).toHaveBeenCalledWith({ kind: "inspection", id: "i1" });
    },
  );

  it("hands each screen its own start targets", () => {
    const given = context();
    expect(screenModules.service_orders.props(given)).toMatchObject({
      initialOrderId: "o1",
      onInitialOrderOpened: given.clearInitialOrder,
    });
    expect(screenModules.inspections.props(given)).toMatchObject({ vehicleId: "v1", initialInspectionId: null, preferences: null });
    expect(screenModules.reports.props(given)).toMatchObject({ initialPreset: { kind: "stock" } });
    expect(screenModules.agenda.props(given)).toMatchObject({ preferredSpecialties: [] });
  });

  it("empties the shell's notice when the team screen opens an inspection", () => {
    const given = context();
    (screenModules.employees.props(given) as ScreenProps).open({ kind: "inspection", id: "i1" });
    expect(given.clearNotice).toHaveBeenCalledTimes(1);
    (screenModules.finance.props(given) as ScreenProps).open({ kind: "service_order", id: "o2" });
    expect(given.clearNotice).toHaveBeenCalledTimes(1);
  });
});
