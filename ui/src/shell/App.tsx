// The page's root: opens the local data, holds the current view, the global search, the
// guards and the start targets, and frames one view at a time. There is no router: the view is
// a value held here, and the view ids are the whole navigation vocabulary.
import { Suspense, useCallback, useEffect, useRef, useState } from "react";
import { Loader, Notice, ScreenErrorBoundary, SuccessBox } from "../kit";
import { errorText } from "../lib/errors";
import { isDesktop } from "../lib/invoke";
import { CustomersView } from "../screens/customers/CustomersView";
import { OverviewView } from "../screens/overview/OverviewView";
import { PersonalizationWizard } from "../screens/personalization/PersonalizationWizard";
import {
  deferPersonalization,
  loadPersonalization,
  opensWizardAtStart,
  type Personalization,
} from "../screens/personalization/personalization";
import { RecordForm, type RecordDialog } from "../screens/registers/RecordForm";
import { RecordHistoryDialog, type HistorySubject } from "../screens/registers/RecordHistoryDialog";
import type { RegisterActions } from "../screens/registers/RegisterActions";
import { SearchResults } from "../screens/registers/SearchResults";
import type { CustomerRecord, VehicleRecord, WorkshopValues } from "../screens/registers/recordRules";
import { activeCustomers, activeVehicles, isArchived, type Customer, type Vehicle, type Workspace } from "../screens/registers/workspace";
import { SettingsView } from "../screens/settings/SettingsView";
import { VehiclesView } from "../screens/vehicles/VehiclesView";
import { reportEditGuard } from "./api/editGuard";
import { workspaceApi } from "./api/workspace";
import { LeaveQuestion } from "./LeaveQuestion";
import { decideNavigation, guardReportFailedNotice } from "./navigationGuard";
import { PageFooter } from "./PageFooter";
import { PageHeading } from "./PageHeading";
import { ScreenHost } from "./ScreenHost";
import { Sidebar } from "./Sidebar";
import {
  initialStartTargets,
  openHistoryRecord,
  openReportRecord,
  targetsAfterNavigation,
  type RecordOpening,
  type RecordRow,
  type StartTargets,
} from "./startTargets";
import { TopBar } from "./TopBar";
import { isNavigableView, isComposedView, searchMaxLength, type ViewId } from "./views";
import { WorkspaceErrorBox } from "./WorkspaceErrorBox";

const emptyCustomer: CustomerRecord = { id: null, name: "", document: "", phone: "", email: "", address: "", notes: "" };
const emptyVehicle: VehicleRecord = {
  id: null,
  customer_id: "",
  plate: "",
  brand: "",
  model: "",
  year: null,
  color: "",
  notes: "",
};

function customerRecord(customer: Customer): CustomerRecord {
  const { id, name, document, phone, email, address, notes } = customer;
  return { id, name, document: document ?? "", phone: phone ?? "", email: email ?? "", address: address ?? "", notes: notes ?? "" };
}

function vehicleRecord(vehicle: Vehicle): VehicleRecord {
  const { id, customer_id, plate, brand, model, year, color, notes } = vehicle;
  return { id, customer_id, plate, brand: brand ?? "", model: model ?? "", year, color: color ?? "", notes: notes ?? "" };
}

/** At most `searchMaxLength` code points, whatever the box's own limit let through. */
function boundedSearch(text: string): string {
  const points = [...text];
  return points.length > searchMaxLength ? points.slice(0, searchMaxLength).join("") : text;
}

export function App() {
  const desktop = isDesktop();
  const [view, setView] = useState<ViewId>("overview");
  const [workspace, setWorkspace] = useState<Workspace | null>(null);
  const [loading, setLoading] = useState(true);
  const [workspaceError, setWorkspaceError] = useState("");
  const [notice, setNotice] = useState("");
  const [search, setSearchText] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [recordDialog, setRecordDialog] = useState<RecordDialog | null>(null);
  const [historySubject, setHistorySubject] = useState<HistorySubject | null>(null);
  const [personalization, setPersonalization] = useState<Personalization | null>(null);
  const [personalizationError, setPersonalizationError] = useState("");
  const [wizardOpen, setWizardOpen] = useState(false);
  // Raised after saves that move the personalization's version without reloading the workspace.
  const [personalizationStale, setPersonalizationStale] = useState(0);
  const homeApplied = useRef(false);
  const [dirty, setDirty] = useState(false);
  const [busy, setBusy] = useState(false);
  // Raised by the settings view's maintenance panel while a prepared restore waits for the next start.
  const [restorePending] = useState(false);
  const [pendingView, setPendingView] = useState<ViewId | null>(null);
  const [targets, setTargets] = useState<StartTargets>(initialStartTargets);

  const ready = workspace !== null && !loading;
  const setSearch = useCallback((text: string) => setSearchText(boundedSearch(text)), []);
  const clearSearch = useCallback(() => setSearchText(""), []);

  // ---- Workspace -------------------------------------------------------------------------

  /** Loads the workspace; answers whether it succeeded. A failure drops the workspace. */
  const loadWorkspace = useCallback(async (): Promise<boolean> => {
    setLoading(true);
    setWorkspaceError("");
    try {
      setWorkspace(await workspaceApi.load<Workspace>());
      return true;
    } catch (failure) {
      setWorkspaceError(errorText(failure));
      setWorkspace(null);
      return false;
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void loadWorkspace();
  }, [loadWorkspace]);

  /** After a confirmed change the lists must show the core's state; a failed reload says so. */
  const reloadAfterChange = useCallback(
    async (done: string, failedNotice: string, failedError: string) => {
      setNotice(done);
      if (!(await loadWorkspace())) {
        setNotice(failedNotice);
        setWorkspace(null);
        setWorkspaceError(failedError);
      }
    },
    [loadWorkspace],
  );

  // ---- Personalization -------------------------------------------------------------------

  useEffect(() => {
    if (!workspace) return;
    let current = true;
    loadPersonalization().then(
      (state) => {
        if (!current) return;
        setPersonalization(state);
        setPersonalizationError("");
        if (!homeApplied.current) {
          homeApplied.current = true;
          if (isNavigableView(state.settings?.home)) setView(state.settings.home);
          if (opensWizardAtStart(state)) setWizardOpen(true);
        }
      },
      (failure) => {
        if (current) setPersonalizationError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [workspace, personalizationStale]);

  const openWizard = useCallback(async () => {
    try {
      setPersonalization(await loadPersonalization());
      setWizardOpen(true);
    } catch (failure) {
      setPersonalizationError(errorText(failure));
    }
  }, []);

  // The banner stays until the answer arrives: a second press meanwhile would send the same
  // version again and come back refused.
  const deferring = useRef(false);
  const deferSetup = useCallback(async () => {
    if (!personalization || deferring.current) return;
    deferring.current = true;
    try {
      setPersonalization(await deferPersonalization(personalization));
    } catch (failure) {
      setPersonalizationError(errorText(failure));
    } finally {
      deferring.current = false;
    }
  }, [personalization]);

  // ---- Guard report to the core's close guard --------------------------------------------

  const reportedDirty = dirty || recordDialog !== null;
  useEffect(() => {
    reportEditGuard(reportedDirty, busy).catch(() => setNotice(guardReportFailedNotice));
  }, [reportedDirty, busy]);

  // ---- Navigation ------------------------------------------------------------------------

  const proceedTo = useCallback((target: ViewId) => {
    setView(target);
    setTargets((current) => targetsAfterNavigation(current, target));
    setShowArchived(false);
    setNotice("");
    setSearchText("");
  }, []);

  /** A navigation the user asked for: the guard decides first. */
  const navigate = useCallback(
    (target: ViewId) => {
      const decision = decideNavigation(view, target, { restorePending, busy, dirty });
      if (decision.kind === "refuse") setNotice(decision.notice);
      else if (decision.kind === "ask") setPendingView(target);
      else if (decision.kind === "proceed") proceedTo(target);
    },
    [view, restorePending, busy, dirty, proceedTo],
  );

  const navigateFromSidebar = useCallback(
    (target: ViewId) => {
      // The sidebar's entry opens the reports without the preset a dashboard link left behind.
      if (target === "reports" && view !== "reports" && !busy && !dirty) {
        setTargets((current) => ({ ...current, reportPreset: null }));
      }
      navigate(target);
    },
    [view, busy, dirty, navigate],
  );

  const discardAndLeave = useCallback(() => {
    if (busy || pendingView === null) return;
    setView(pendingView);
    setSearchText("");
    setShowArchived(false);
    setDirty(false);
    setPendingView(null);
  }, [busy, pendingView]);

  /** Cross-screen openings switch at once, without the guard, and empty the search text. */
  const openDirectly = useCallback((target: ViewId, update: Partial<StartTargets>) => {
    setTargets((current) => ({ ...current, ...update }));
    setView(target);
    setSearchText("");
  }, []);

  const applyOpening = useCallback((opening: RecordOpening) => {
    setTargets(opening.targets);
    setView(opening.view);
    setSearchText(opening.search);
  }, []);

  const onOpenOrder = useCallback((id: string) => openDirectly("service_orders", { initialOrderId: id }), [openDirectly]);
  const onOpenInspection = useCallback(
    (id: string) => openDirectly("inspections", { inspectionVehicleId: null, initialInspectionId: id }),
    [openDirectly],
  );
  const onOpenFinance = useCallback(
    (id: string) => openDirectly("finance", { initialTitleId: id, financeTab: "receivable" }),
    [openDirectly],
  );
  const onOpenInventory = useCallback(
    (id: string) =>
      openDirectly("inventory", {
        inventoryOrderId: id,
        inventoryTab: "products",
        initialPurchaseId: null,
        inventoryArchived: false,
      }),
    [openDirectly],
  );
  const onOpenEstimate = useCallback((id: string) => openDirectly("estimates", { initialRevisionId: id }), [openDirectly]);
  const onOpenPurchase = useCallback((id: string) => openDirectly("inventory", { initialPurchaseId: id }), [openDirectly]);
  const onInitialOrderOpened = useCallback(() => setTargets((current) => ({ ...current, initialOrderId: null })), []);
  const onOpenReportRecord = useCallback(
    (kind: string, row: RecordRow) => applyOpening(openReportRecord(targets, kind, row)),
    [applyOpening, targets],
  );
  const onOpenHistoryRow = useCallback(
    (row: RecordRow) => {
      setHistorySubject(null);
      applyOpening(openHistoryRecord(targets, row));
    },
    [applyOpening, targets],
  );

  // ---- Records ---------------------------------------------------------------------------

  const openVehicleForm = useCallback((vehicle: Vehicle) => {
    setRecordDialog({ kind: "vehicle", initial: vehicleRecord(vehicle), archived: isArchived(vehicle) });
  }, []);

  const onOpenVehicle = useCallback(
    (id: string) => {
      const vehicle = workspace?.vehicles.find((candidate) => candidate.id === id);
      if (!vehicle) return;
      setView("vehicles");
      setSearchText("");
      openVehicleForm(vehicle);
    },
    [workspace, openVehicleForm],
  );

  const actions: RegisterActions = {
    onOpenCustomer: (customer) =>
      setRecordDialog({ kind: "customer", initial: customerRecord(customer), archived: isArchived(customer) }),
    onOpenVehicle: openVehicleForm,
    onCustomerHistory: (customer) => setHistorySubject({ subject: "customer", id: customer.id }),
    onVehicleHistory: (vehicle) => setHistorySubject({ subject: "vehicle", id: vehicle.id }),
    onNewCustomer: () => {
      setShowArchived(false);
      setRecordDialog({ kind: "customer", initial: emptyCustomer, archived: false });
    },
    onNewVehicle: () => {
      setShowArchived(false);
      setRecordDialog({ kind: "vehicle", initial: emptyVehicle, archived: false });
    },
  };

  const saveRecord = useCallback(
    async (dialog: RecordDialog) => {
      if (dialog.kind === "customer") await workspaceApi.customer(dialog.initial);
      else await workspaceApi.vehicle(dialog.initial);
      await reloadAfterChange(
        "Cadastro salvo no banco local.",
        "Cadastro salvo. A consulta não pôde ser atualizada; recarregue os dados.",
        "Falha ao atualizar os dados após salvar.",
      );
    },
    [reloadAfterChange],
  );

  const archiveRecord = useCallback(
    async (archived: boolean) => {
      if (!recordDialog || recordDialog.initial.id === null) throw new Error("Selecione um cadastro existente.");
      const { id } = recordDialog.initial;
      if (recordDialog.kind === "customer") await workspaceApi.archiveCustomer(id, archived);
      else await workspaceApi.archiveVehicle(id, archived);
      await reloadAfterChange(
        archived ? "Cadastro arquivado. Os dados foram preservados." : "Cadastro restaurado na lista de ativos.",
        "Alteração salva. Não foi possível atualizar a consulta. Recarregue os dados.",
        "Alteração salva. Não foi possível atualizar a consulta. Recarregue os dados.",
      );
    },
    [recordDialog, reloadAfterChange],
  );

  const viewInspections = useCallback((vehicleId: string) => {
    setTargets((current) => ({ ...current, inspectionVehicleId: vehicleId, initialInspectionId: null }));
    setRecordDialog(null);
    setView("inspections");
    setSearchText("");
  }, []);

  const saveWorkshop = useCallback(async (workshop: WorkshopValues) => {
    await workspaceApi.workshop(workshop);
    setWorkspace((current) => (current ? { ...current, workshop } : current));
    setPersonalizationStale((count) => count + 1);
  }, []);

  // ---- Wizard mode -----------------------------------------------------------------------

  if (wizardOpen && personalization && workspace) {
    return (
      <PersonalizationWizard
        initial={personalization}
        workshop={workspace.workshop}
        onSaved={setPersonalization}
        onClose={() => setWizardOpen(false)}
        onEnter={() => {
          setWizardOpen(false);
          setView("overview");
          setSearchText("");
          void loadWorkspace();
        }}
      />
    );
  }

  // ---- Frame -----------------------------------------------------------------------------

  const hasActiveCustomer = activeCustomers(workspace).length > 0;
  const searching = search.trim() !== "";
  // The customers and vehicles views take the same register, search and filter.
  const registerProps = { workspace, ready, query: search, showArchived, onShowArchived: setShowArchived, actions };
  let content;
  switch (view) {
    case "overview":
      content = (
        <OverviewView
          workspace={workspace}
          ready={ready}
          personalization={personalization}
          personalizationError={personalizationError}
          actions={actions}
          onNavigate={navigate}
          onOpenWizard={() => void openWizard()}
          onDeferPersonalization={() => void deferSetup()}
        />
      );
      break;
    case "customers":
      content = <CustomersView {...registerProps} />;
      break;
    case "vehicles":
      content = <VehiclesView {...registerProps} />;
      break;
    case "settings":
      content = (
        <SettingsView
          workspace={workspace}
          canSave={ready && !restorePending}
          canRead={ready}
          personalization={personalization}
          onSaveWorkshop={saveWorkshop}
          onSpecialtiesSaved={() => setPersonalizationStale((count) => count + 1)}
          onDirty={setDirty}
          onOpenWizard={() => void openWizard()}
        />
      );
      break;
    default:
      content = (
        <ScreenHost
          view={view}
          workspace={workspace}
          personalization={personalization}
          query={search}
          targets={targets}
          canSave={ready}
          onDirty={setDirty}
          onBusy={setBusy}
          onClearQuery={clearSearch}
          onOpenOrder={onOpenOrder}
          onOpenInspection={onOpenInspection}
          onOpenInspectionFromEmployees={(id) => {
            setNotice("");
            onOpenInspection(id);
          }}
          onOpenFinance={onOpenFinance}
          onOpenInventory={onOpenInventory}
          onOpenEstimate={onOpenEstimate}
          onOpenPurchase={onOpenPurchase}
          onOpenVehicle={onOpenVehicle}
          onInitialOrderOpened={onInitialOrderOpened}
          onOpenRecord={onOpenReportRecord}
        />
      );
  }
  if (searching && (view === "overview" || view === "settings")) {
    content = (
      <SearchResults workspace={workspace} query={search} onClear={clearSearch} actions={actions} />
    );
  }

  return (
    <div className="app-shell">
      <Sidebar
        view={view}
        workshopName={workspace ? workspace.workshop.name : null}
        workshopLogo={workspace?.workshop.logo ?? null}
        customerCount={workspace ? activeCustomers(workspace).length : null}
        vehicleCount={workspace ? activeVehicles(workspace).length : null}
        onNavigate={navigateFromSidebar}
      />
      <div className="main-column">
        <TopBar view={view} search={search} onSearch={setSearch} databasePath={workspace?.database_path ?? null} desktop={desktop} />
        <main className="workarea">
          <ScreenErrorBoundary key={view}>
            <Suspense
              fallback={
                <p className="loading-placeholder" role="status">
                  <Loader /> Carregando módulo local…
                </p>
              }
            >
              <PageHeading
                view={view}
                canCreateCustomer={ready}
                canCreateVehicle={ready && hasActiveCustomer}
                onNewCustomer={actions.onNewCustomer}
                onNewVehicle={actions.onNewVehicle}
              />
              {loading ? <Notice icon={<Loader />}>Abrindo banco local…</Notice> : null}
              {workspaceError ? (
                <WorkspaceErrorBox
                  error={workspaceError}
                  desktop={desktop}
                  loading={loading}
                  onRetry={() => void loadWorkspace()}
                />
              ) : null}
              {notice ? <SuccessBox onDismiss={() => setNotice("")}>{notice}</SuccessBox> : null}
              <div className={isComposedView(view) ? "view-content" : "screen-content"}>{content}</div>
              <PageFooter loaded={workspace !== null} />
            </Suspense>
          </ScreenErrorBoundary>
        </main>
      </div>

      {recordDialog ? (
        <RecordForm
          key={`${recordDialog.kind}-${recordDialog.initial.id ?? "new"}`}
          dialog={recordDialog}
          workspace={workspace}
          canSave={ready}
          onClose={() => setRecordDialog(null)}
          onSave={saveRecord}
          onArchive={archiveRecord}
          onViewInspections={viewInspections}
        />
      ) : null}
      {historySubject ? (
        <RecordHistoryDialog subject={historySubject} onClose={() => setHistorySubject(null)} onOpen={onOpenHistoryRow} />
      ) : null}
      <LeaveQuestion
        open={pendingView !== null}
        view={view}
        busy={busy}
        onStay={() => setPendingView(null)}
        onDiscard={discardAndLeave}
      />
    </div>
  );
}
