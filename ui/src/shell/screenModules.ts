// The nine screen modules: one entry per view, naming the module (loaded the first time its view
// is shown) and the props it gets from the shell's state. A module that fails to load throws into
// the screen boundary like a screen that fails to render.
import { createElement, lazy, useState, type ComponentType } from "react";
import type { Personalization } from "../screens/personalization/personalization";
import type { ScreenProps } from "./screenContract";
import type { StartTargets } from "./startTargets";
import type { ScreenView } from "./views";

/** The shell's state a screen entry may read. */
export interface ScreenContext {
  /** What every screen gets. */
  shared: ScreenProps;
  targets: StartTargets;
  personalization: Personalization | null;
  /** Clears the service order handed to its screen once the screen opened it. */
  clearInitialOrder: () => void;
  /** Empties the shell's notice line. */
  clearNotice: () => void;
}

export interface ScreenModule {
  Screen: ComponentType<object>;
  /** Loads the module ahead of its view. */
  preload: () => Promise<unknown>;
  props: (context: ScreenContext) => object;
}

/**
 * Ties a module's export to the props the shell builds for it, so the two are checked together.
 * A lazy component suspends at its first render even when its module has already arrived, and
 * React then holds the view back about 300 ms so that the loading line does not flicker: once the
 * module is here, its view renders it directly. Each mounting keeps the component it started with.
 */
export function screen<P extends object>(load: () => Promise<ComponentType<P>>, props: (context: ScreenContext) => P): ScreenModule {
  let loaded: ComponentType<object> | undefined;
  const preload = () =>
    load().then((component) => {
      loaded = component as ComponentType<object>;
      return loaded;
    });
  const Lazy = lazy(async () => ({ default: await preload() }));
  function Screen(screenProps: object) {
    const [component] = useState<ComponentType<object>>(() => loaded ?? Lazy);
    return createElement(component, screenProps);
  }
  return { Screen, preload, props };
}

/** Pause between two modules loaded ahead, so that each one's compiling is a short task of its own. */
const preloadPauseMs = 150;

let preloading: Promise<void> | undefined;

/** Loads every screen module ahead, once, one after another; a failed one loads again when its view opens. */
export function preloadScreenModules(): Promise<void> {
  preloading ??= (async () => {
    for (const module of Object.values(screenModules)) {
      await module.preload().catch(() => undefined);
      await new Promise((resume) => setTimeout(resume, preloadPauseMs));
    }
  })();
  return preloading;
}

export const screenModules: Readonly<Record<ScreenView, ScreenModule>> = {
  employees: screen(
    () => import("../screens/employees/Employees").then((module) => module.Employees),
    ({ shared, clearNotice }) => ({
      ...shared,
      // An inspection opened from the team's history also empties the shell's notice.
      open: (target) => {
        clearNotice();
        shared.open(target);
      },
    }),
  ),
  inspections: screen(
    () => import("../screens/inspections/Inspections").then((module) => module.Inspections),
    ({ shared, targets, personalization }) => ({
      ...shared,
      preferences: personalization?.settings ?? null,
      vehicleId: targets.inspectionVehicleId,
      initialInspectionId: targets.initialInspectionId,
    }),
  ),
  estimates: screen(
    () => import("../screens/estimates/Estimates").then((module) => module.Estimates),
    ({ shared, targets, personalization }) => ({
      ...shared,
      preferences: personalization?.settings ?? null,
      initialRevisionId: targets.initialRevisionId,
    }),
  ),
  service_orders: screen(
    () => import("../screens/service_orders/ServiceOrders").then((module) => module.ServiceOrders),
    ({ shared, targets, clearInitialOrder }) => ({
      ...shared,
      initialOrderId: targets.initialOrderId,
      onInitialOrderOpened: clearInitialOrder,
    }),
  ),
  production: screen(
    () => import("../screens/production/Production").then((module) => module.Production),
    ({ shared, targets }) => ({ ...shared, initialFilter: targets.productionFilter }),
  ),
  inventory: screen(
    () => import("../screens/inventory/Inventory").then((module) => module.Inventory),
    ({ shared, targets }) => ({
      ...shared,
      initialArchived: targets.inventoryArchived,
      initialTab: targets.inventoryTab,
      initialPurchaseId: targets.initialPurchaseId,
      initialOrderId: targets.inventoryOrderId,
    }),
  ),
  finance: screen(
    () => import("../screens/finance/Finance").then((module) => module.Finance),
    ({ shared, targets }) => ({ ...shared, initialTitleId: targets.initialTitleId, initialTab: targets.financeTab }),
  ),
  agenda: screen(
    () => import("../screens/agenda/Agenda").then((module) => module.Agenda),
    ({ shared, targets, personalization }) => ({
      ...shared,
      initialDay: targets.initialDay,
      preferredSpecialties: personalization?.specialties ?? [],
    }),
  ),
  reports: screen(
    () => import("../screens/reports/Reports").then((module) => module.Reports),
    ({ shared, targets }) => ({ ...shared, initialPreset: targets.reportPreset }),
  ),
};
