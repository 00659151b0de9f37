import { act, render, screen } from "@testing-library/react";
import { createElement, Suspense, useEffect, type ComponentType } from "react";
import { describe, expect, it, vi } from "vitest";
import { screen as screenModule, screenModules, type ScreenContext } from "./screenModules";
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

describe("a screen module", () => {
  /** A module whose screen counts its mountings, loaded when `arrive` is called. */
  function fakeModule() {
    const mounted = vi.fn();
    function Fake() {
      useEffect(() => mounted(), []);
      return createElement("p", null, "Tela pronta");
    }
    let arrive: () => void = () => {};
    const load = vi.fn(() => new Promise<typeof Fake>((resolve) => (arrive = () => resolve(Fake))));
    return { module: screenModule(load, () => ({})), load, mounted, arrive: () => arrive() };
  }
  const inSuspense = (Screen: ComponentType<object>) =>
    createElement(Suspense, { fallback: createElement("p", null, "Carregando") }, createElement(Screen));

  it("renders at once, without the loading line, once loaded ahead", async () => {
    const fake = fakeModule();
    const loading = fake.module.preload();
    fake.arrive();
    await loading;
    render(inSuspense(fake.module.Screen));
    expect(screen.getByText("Tela pronta")).toBeInTheDocument();
    expect(screen.queryByText("Carregando")).toBeNull();
    expect(fake.load).toHaveBeenCalledTimes(1);
  });

  it("shows the loading line until a module not loaded ahead arrives, mounting its screen once", async () => {
    const fake = fakeModule();
    render(inSuspense(fake.module.Screen));
    expect(screen.getByText("Carregando")).toBeInTheDocument();
    await act(async () => fake.arrive());
    expect(await screen.findByText("Tela pronta")).toBeInTheDocument();
    expect(fake.mounted).toHaveBeenCalledTimes(1);
  });
});
