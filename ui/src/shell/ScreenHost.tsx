// Renders the screen module of the current view with the props of the screen contract.
import type { Personalization } from "../screens/personalization/personalization";
import type { Workspace } from "../screens/registers/workspace";
import {
  Agenda,
  Employees,
  Estimates,
  Finance,
  Inspections,
  Inventory,
  Production,
  Reports,
  ServiceOrders,
} from "./screenModules";
import type { RecordRow, StartTargets } from "./startTargets";
import type { ScreenView } from "./views";

export interface ScreenHostProps {
  view: ScreenView;
  workspace: Workspace | null;
  personalization: Personalization | null;
  query: string;
  targets: StartTargets;
  canSave: boolean;
  onDirty: (dirty: boolean) => void;
  onBusy: (busy: boolean) => void;
  onClearQuery: () => void;
  onOpenOrder: (id: string) => void;
  onOpenInspection: (id: string) => void;
  onOpenInspectionFromEmployees: (id: string) => void;
  onOpenFinance: (id: string) => void;
  onOpenInventory: (id: string) => void;
  onOpenEstimate: (id: string) => void;
  onOpenPurchase: (id: string) => void;
  onOpenVehicle: (id: string) => void;
  onInitialOrderOpened: () => void;
  onOpenRecord: (kind: string, row: RecordRow) => void;
}

export function ScreenHost(props: ScreenHostProps) {
  const { view, workspace, query, targets, onDirty, onBusy } = props;
  const preferences = props.personalization?.settings ?? null;
  switch (view) {
    case "inspections":
      return (
        <Inspections
          workspace={workspace}
          preferences={preferences}
          query={query}
          vehicleId={targets.inspectionVehicleId}
          onDirty={onDirty}
          onBusy={onBusy}
          initialInspectionId={targets.initialInspectionId}
          onOpenVehicle={props.onOpenVehicle}
        />
      );
    case "estimates":
      return (
        <Estimates
          initialRevisionId={targets.initialRevisionId}
          workspace={workspace}
          preferences={preferences}
          query={query}
          onDirty={onDirty}
          onBusy={onBusy}
          onOpenInspection={props.onOpenInspection}
        />
      );
    case "reports":
      return (
        <Reports
          query={query}
          initialPreset={targets.reportPreset}
          onClearQuery={props.onClearQuery}
          onBusy={onBusy}
          onOpenRecord={props.onOpenRecord}
        />
      );
    case "agenda":
      return (
        <Agenda
          initialDay={targets.initialDay}
          preferredSpecialties={props.personalization?.specialties ?? []}
          query={query}
          onDirty={onDirty}
          onBusy={onBusy}
          onOpenOrder={props.onOpenOrder}
        />
      );
    case "finance":
      return (
        <Finance
          initialTitleId={targets.initialTitleId}
          onOpenOrder={props.onOpenOrder}
          initialTab={targets.financeTab}
          query={query}
          onDirty={onDirty}
          onBusy={onBusy}
          onOpenEstimate={props.onOpenEstimate}
          onOpenPurchase={props.onOpenPurchase}
        />
      );
    case "inventory":
      return (
        <Inventory
          initialArchived={targets.inventoryArchived}
          initialTab={targets.inventoryTab}
          initialPurchaseId={targets.initialPurchaseId}
          initialOrderId={targets.inventoryOrderId}
          query={query}
          onDirty={onDirty}
          onBusy={onBusy}
          onOpenOrder={props.onOpenOrder}
        />
      );
    case "production":
      return (
        <Production
          query={query}
          initialFilter={targets.productionFilter}
          onClearQuery={props.onClearQuery}
          onDirty={onDirty}
          onBusy={onBusy}
          onOpenOrder={props.onOpenOrder}
        />
      );
    case "service_orders":
      return (
        <ServiceOrders
          onOpenFinance={props.onOpenFinance}
          onOpenInventory={props.onOpenInventory}
          initialOrderId={targets.initialOrderId}
          onInitialOrderOpened={props.onInitialOrderOpened}
          workspace={workspace}
          query={query}
          onDirty={onDirty}
          onBusy={onBusy}
          onOpenInspection={props.onOpenInspection}
        />
      );
    case "employees":
      return <Employees query={query} canSave={props.canSave} onOpenInspection={props.onOpenInspectionFromEmployees} />;
  }
}
