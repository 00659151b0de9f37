// What the shell passes to each of the nine screen modules. A screen reports its unsaved edits
// and running operation through `onDirty` and `onBusy` (false for both when it unmounts), and
// opens another screen's record only through the cross-screen callbacks.
import type { ReportRead } from "../lib/labels";
import type { Workspace } from "../screens/registers/workspace";
import type { PersonalizationSettings } from "../screens/personalization/personalization";
import type { FinanceTab, InventoryTab, RecordRow } from "./startTargets";

export interface GuardReporters {
  onDirty: (dirty: boolean) => void;
  onBusy: (busy: boolean) => void;
}

export interface InspectionsProps extends GuardReporters {
  workspace: Workspace | null;
  preferences: PersonalizationSettings | null;
  query: string;
  vehicleId: string | null;
  initialInspectionId: string | null;
  onOpenVehicle: (vehicleId: string) => void;
}

export interface EstimatesProps extends GuardReporters {
  initialRevisionId: string | null;
  workspace: Workspace | null;
  preferences: PersonalizationSettings | null;
  query: string;
  onOpenInspection: (inspectionId: string) => void;
}

export interface ReportsProps {
  query: string;
  initialPreset: Partial<ReportRead> | null;
  onClearQuery: () => void;
  onBusy: (busy: boolean) => void;
  onOpenRecord: (kind: string, row: RecordRow) => void;
}

export interface AgendaProps extends GuardReporters {
  initialDay: string | undefined;
  preferredSpecialties: string[];
  query: string;
  onOpenOrder: (orderId: string) => void;
}

export interface FinanceProps extends GuardReporters {
  initialTitleId: string | null;
  onOpenOrder: (orderId: string) => void;
  initialTab: FinanceTab;
  query: string;
  onOpenEstimate: (revisionId: string) => void;
  onOpenPurchase: (purchaseId: string) => void;
}

export interface InventoryProps extends GuardReporters {
  initialArchived: boolean;
  initialTab: InventoryTab;
  initialPurchaseId: string | null;
  initialOrderId: string | null;
  query: string;
  onOpenOrder: (orderId: string) => void;
}

export interface ProductionProps extends GuardReporters {
  query: string;
  initialFilter: unknown;
  onClearQuery: () => void;
  onOpenOrder: (orderId: string) => void;
}

export interface ServiceOrdersProps extends GuardReporters {
  onOpenFinance: (orderId: string) => void;
  onOpenInventory: (orderId: string) => void;
  initialOrderId: string | null;
  onInitialOrderOpened: () => void;
  workspace: Workspace | null;
  query: string;
  onOpenInspection: (inspectionId: string) => void;
}

export interface EmployeesProps {
  query: string;
  canSave: boolean;
  onOpenInspection: (inspectionId: string) => void;
}
