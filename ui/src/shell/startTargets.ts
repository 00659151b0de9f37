// Values the shell hands once to a screen when it opens (a record to focus, a tab, a day), and
// how they change when the user navigates or a record is opened.
import { localCivil } from "../lib/dates";
import type { ReportRead } from "../lib/labels";
import type { OpenTarget } from "./screenContract";
import { searchMaxLength, type ViewId } from "./views";

export type FinanceTab = "receivable" | "payable" | "cash";
export type InventoryTab = "products" | "movements";

export interface StartTargets {
  initialOrderId: string | null;
  initialRevisionId: string | null;
  initialPurchaseId: string | null;
  initialTitleId: string | null;
  initialDay: string | undefined;
  financeTab: FinanceTab;
  inventoryTab: InventoryTab;
  inventoryArchived: boolean;
  inventoryOrderId: string | null;
  inspectionVehicleId: string | null;
  initialInspectionId: string | null;
  reportPreset: Partial<ReportRead> | null;
  productionFilter: unknown;
}

export const initialStartTargets: StartTargets = {
  initialOrderId: null,
  initialRevisionId: null,
  initialPurchaseId: null,
  initialTitleId: null,
  initialDay: undefined,
  financeTab: "receivable",
  inventoryTab: "products",
  inventoryArchived: false,
  inventoryOrderId: null,
  inspectionVehicleId: null,
  initialInspectionId: null,
  reportPreset: null,
  productionFilter: null,
};

/**
 * Targets after a guarded navigation to `view`. The order to open, the report preset and the
 * production filter survive (the screens clear or replace them); the inspection targets are
 * dropped only when the inspections view is the destination.
 */
export function targetsAfterNavigation(targets: StartTargets, view: ViewId): StartTargets {
  const next: StartTargets = {
    ...targets,
    initialRevisionId: null,
    initialPurchaseId: null,
    initialTitleId: null,
    initialDay: undefined,
    financeTab: "receivable",
    inventoryTab: "products",
    inventoryArchived: false,
    inventoryOrderId: null,
  };
  if (view === "inspections") {
    next.inspectionVehicleId = null;
    next.initialInspectionId = null;
  }
  return next;
}

/** A row of a report or of the record history, read only for the fields an opening needs. */
export type RecordRow = Readonly<Record<string, unknown>>;

export interface RecordOpening {
  targets: StartTargets;
  view: ViewId;
  /** The search text the target screen starts with. */
  search: string;
}

function text(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

/** The first `searchMaxLength` code points of a text. */
function searchText(value: unknown): string {
  return [...text(value)].slice(0, searchMaxLength).join("");
}

/** Opening a record from a report row: the target screen, its start targets and its search text. */
export function openReportRecord(targets: StartTargets, kind: string, row: RecordRow): RecordOpening {
  const base: StartTargets = {
    ...targets,
    initialTitleId: null,
    inventoryOrderId: null,
    initialRevisionId: null,
    initialPurchaseId: null,
    initialDay: undefined,
    financeTab: "receivable",
    inventoryTab: "products",
    inventoryArchived: false,
  };
  switch (kind) {
    case "orders":
    case "tasks":
      return {
        targets: { ...base, initialOrderId: text(row.order_id ?? row.id) || null },
        view: "service_orders",
        search: "",
      };
    case "approved":
    case "conversions":
      return { targets: { ...base, initialRevisionId: text(row.id) || null }, view: "estimates", search: "" };
    case "purchases":
      return {
        targets: { ...base, initialPurchaseId: text(row.id) || null, inventoryTab: "products" },
        view: "inventory",
        search: "",
      };
    case "stock":
    case "movements":
      return {
        targets: {
          ...base,
          initialPurchaseId: null,
          inventoryTab: kind === "movements" ? "movements" : "products",
          inventoryArchived: row.status === "archived",
        },
        view: "inventory",
        search: searchText(row.sku),
      };
    case "agenda":
      return {
        targets: { ...base, initialDay: row.starts_at ? localCivil(text(row.starts_at)) : undefined },
        view: "agenda",
        search: searchText(row.number),
      };
    default: {
      const financeTab: FinanceTab = kind === "cash" ? "cash" : row.direction === "payable" ? "payable" : "receivable";
      const description = text(row.description) || text(row.notes);
      return { targets: { ...base, financeTab }, view: "finance", search: searchText(description) };
    }
  }
}

/** Opening a document from a customer's or vehicle's history. */
export function openHistoryRecord(targets: StartTargets, row: RecordRow): RecordOpening {
  switch (row.kind) {
    case "inspection":
      return {
        targets: { ...targets, inspectionVehicleId: null, initialInspectionId: text(row.record_id) || null },
        view: "inspections",
        search: "",
      };
    case "finance":
      return {
        targets: {
          ...targets,
          initialTitleId: text(row.record_id) || null,
          financeTab: row.direction === "payable" ? "payable" : "receivable",
          initialRevisionId: null,
          initialPurchaseId: null,
        },
        view: "finance",
        search: "",
      };
    case "estimate":
      return openReportRecord(targets, "approved", row);
    case "order":
      return openReportRecord(targets, "orders", row);
    default:
      return openReportRecord(targets, "agenda", row);
  }
}

/** Where an opening leads: the view, its start targets and its search text. */
export function openingFor(targets: StartTargets, target: OpenTarget): RecordOpening {
  const at = (view: ViewId, update: Partial<StartTargets>): RecordOpening => ({
    targets: { ...targets, ...update },
    view,
    search: "",
  });
  switch (target.kind) {
    case "customer":
      return at("customers", {});
    case "vehicle":
      return at("vehicles", {});
    case "vehicle_inspections":
      return at("inspections", { inspectionVehicleId: target.id, initialInspectionId: null });
    case "inspection":
      return at("inspections", { inspectionVehicleId: null, initialInspectionId: target.id });
    case "estimate":
      return at("estimates", { initialRevisionId: target.id });
    case "service_order":
      return at("service_orders", { initialOrderId: target.id });
    case "finance_title":
      return at("finance", { initialTitleId: target.id, financeTab: "receivable" });
    case "order_inventory":
      return at("inventory", {
        inventoryOrderId: target.id,
        inventoryTab: "products",
        initialPurchaseId: null,
        inventoryArchived: false,
      });
    case "purchase":
      return at("inventory", { initialPurchaseId: target.id });
    case "report_row":
      return openReportRecord(targets, target.report, target.row);
    case "history_row":
      return openHistoryRecord(targets, target.row);
  }
}
