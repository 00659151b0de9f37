// The nine screen modules, each loaded the first time its view is shown. A module that fails
// to load throws into the screen boundary like a screen that fails to render.
import { lazy, type ComponentType } from "react";
import type {
  AgendaProps,
  EmployeesProps,
  EstimatesProps,
  FinanceProps,
  InspectionsProps,
  InventoryProps,
  ProductionProps,
  ReportsProps,
  ServiceOrdersProps,
} from "./screenContract";

function screen<P>(load: () => Promise<Record<string, unknown>>, name: string) {
  return lazy(async () => ({ default: (await load())[name] as ComponentType<P> }));
}

export const Inspections = screen<InspectionsProps>(() => import("../screens/inspections/Inspections"), "Inspections");
export const Estimates = screen<EstimatesProps>(() => import("../screens/estimates/Estimates"), "Estimates");
export const Reports = screen<ReportsProps>(() => import("../screens/reports/Reports"), "Reports");
export const Agenda = screen<AgendaProps>(() => import("../screens/agenda/Agenda"), "Agenda");
export const Finance = screen<FinanceProps>(() => import("../screens/finance/Finance"), "Finance");
export const Inventory = screen<InventoryProps>(() => import("../screens/inventory/Inventory"), "Inventory");
export const Production = screen<ProductionProps>(() => import("../screens/production/Production"), "Production");
export const ServiceOrders = screen<ServiceOrdersProps>(
  () => import("../screens/service_orders/ServiceOrders"),
  "ServiceOrders",
);
export const Employees = screen<EmployeesProps>(() => import("../screens/employees/Employees"), "Employees");
