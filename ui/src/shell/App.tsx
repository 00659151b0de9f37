// The page's root: the frame (sidebar, top bar, heading, notices, footer) around one view at a
// time, the leave question, and the guard report to the core. There is no router: the view is a
// value held by the navigation state, and the view ids are the whole navigation vocabulary.
import { Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useState } from "react";
import { Loader, Notice, ScreenErrorBoundary, SuccessBox } from "../kit";
import { isDesktop } from "../lib/invoke";
import { PersonalizationWizard } from "../screens/personalization/PersonalizationWizard";
import { usePersonalization } from "../screens/personalization/usePersonalization";
import { RegisterDialogs } from "../screens/registers/RegisterDialogs";
import { useRegisters } from "../screens/registers/useRegisters";
import { useWorkspace } from "../screens/registers/useWorkspace";
import { isActive } from "../screens/registers/workspace";
import { reportEditGuard } from "./editGuard";
import { LeaveGuardContext, type ConfirmLeave } from "./leaveGuard";
import { LeaveQuestion } from "./LeaveQuestion";
import { guardReportFailedNotice } from "./navigationGuard";
import { PageFooter } from "./PageFooter";
import { PageHeading } from "./PageHeading";
import { preloadScreenModules } from "./screenModules";
import type { OpenTarget } from "./screenContract";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";
import { useNavigation } from "./useNavigation";
import { ViewContent } from "./ViewContent";
import { isComposedView } from "./views";
import { WorkspaceErrorBox } from "./WorkspaceErrorBox";

/** From the workspace on screen to the first module loaded ahead: the start's own work goes first. */
const preloadDelayMs = 1000;

export function App() {
  const desktop = isDesktop();
  const navigation = useNavigation();
  const { view, search, notice, noticeCount, pendingView, dirty, busy } = navigation.state;
  const workspace = useWorkspace();
  const personalization = usePersonalization(workspace.workspace, navigation.home);
  const registers = useRegisters({ workspace, notify: navigation.setNotice, onShowArchived: navigation.setShowArchived });
  const { prepareOpening } = registers;

  /** Every record opening of the page: the form it needs first, then the view. */
  const open = useCallback(
    (target: OpenTarget) => {
      if (prepareOpening(target)) navigation.open(target);
    },
    [prepareOpening, navigation.open],
  );

  // A view opens at its top, not at the scroll position the previous view was left at.
  useLayoutEffect(() => {
    window.scrollTo(0, 0);
  }, [view]);

  // A form closing itself with unsaved edits waits here for the leave question's answer.
  const [pendingClose, setPendingClose] = useState<{ leave: () => void } | null>(null);
  const confirmLeave = useCallback<ConfirmLeave>((formDirty, leave) => {
    if (formDirty) setPendingClose({ leave });
    else leave();
  }, []);
  const stay = useCallback(() => {
    setPendingClose(null);
    navigation.stay();
  }, [navigation.stay]);
  const discard = useCallback(() => {
    if (pendingClose === null) {
      navigation.discard();
      return;
    }
    if (busy) return;
    setPendingClose(null);
    pendingClose.leave();
  }, [pendingClose, busy, navigation.discard]);

  // The core's close guard knows what the page knows: an open record form counts as unsaved edits.
  const reportedDirty = dirty || registers.recordDialog !== null;
  useEffect(() => {
    reportEditGuard(reportedDirty, busy).catch(() => navigation.setNotice(guardReportFailedNotice));
  }, [reportedDirty, busy, navigation.setNotice]);

  // Once the workspace is on screen, the screens' modules load ahead in the background: a view's
  // first opening then waits only for its own data. (The built page only; tests load on demand.)
  const ready = workspace.ready;
  useEffect(() => {
    if (!ready || !import.meta.env.PROD) return;
    const timer = setTimeout(() => void preloadScreenModules(), preloadDelayMs);
    return () => clearTimeout(timer);
  }, [ready]);

  const loaded = workspace.workspace;
  // Counted once per workspace: the frame renders again at every navigation, busy or dirty report.
  const customers = loaded?.customers;
  const vehicles = loaded?.vehicles;
  const counts = useMemo(
    () =>
      customers && vehicles ? { customers: customers.filter(isActive).length, vehicles: vehicles.filter(isActive).length } : null,
    [customers, vehicles],
  );
  if (personalization.wizardOpen && personalization.personalization && loaded) {
    return (
      <PersonalizationWizard
        initial={personalization.personalization}
        workshop={loaded.workshop}
        onSaved={personalization.replace}
        onClose={personalization.closeWizard}
        onEnter={() => {
          personalization.closeWizard();
          navigation.enter();
          void workspace.load();
        }}
      />
    );
  }

  return (
    <LeaveGuardContext.Provider value={confirmLeave}>
      <div className="app-shell">
        <Sidebar
          view={view}
          workshopName={loaded ? loaded.workshop.name : null}
          workshopLogo={loaded?.workshop.logo ?? null}
          customerCount={counts?.customers ?? null}
          vehicleCount={counts?.vehicles ?? null}
          onNavigate={navigation.navigateFromSidebar}
        />
        <div className="main-column">
          <TopBar
            view={view}
            search={search}
            onSearch={navigation.setSearch}
            databasePath={loaded?.database_path ?? null}
            desktop={desktop}
          />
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
                  canCreateCustomer={workspace.ready}
                  canCreateVehicle={workspace.ready && (counts?.customers ?? 0) > 0}
                  onNewCustomer={registers.actions.onNewCustomer}
                  onNewVehicle={registers.actions.onNewVehicle}
                />
                {workspace.loading ? <Notice icon={<Loader />}>Abrindo banco local…</Notice> : null}
                {workspace.error ? (
                  <WorkspaceErrorBox
                    error={workspace.error}
                    desktop={desktop}
                    loading={workspace.loading}
                    onRetry={() => void workspace.load()}
                  />
                ) : null}
                {/* Drawn anew for every notice, a repeated refusal too, and brought into view: the
                    user may be far down the page, at the control that was refused. */}
                {notice ? (
                  <SuccessBox key={noticeCount} onDismiss={navigation.clearNotice}>
                    {notice}
                  </SuccessBox>
                ) : null}
                <div className={isComposedView(view) ? "view-content" : "screen-content"}>
                  <ViewContent
                    navigation={navigation}
                    workspace={workspace}
                    personalization={personalization}
                    registers={registers}
                    open={open}
                  />
                </div>
                <PageFooter loaded={loaded !== null} />
              </Suspense>
            </ScreenErrorBoundary>
          </main>
        </div>

        <RegisterDialogs registers={registers} workspace={loaded} canSave={workspace.ready} open={open} />
        <LeaveQuestion
          open={pendingView !== null || pendingClose !== null}
          view={pendingClose !== null ? null : view}
          busy={busy}
          onStay={stay}
          onDiscard={discard}
        />
      </div>
    </LeaveGuardContext.Provider>
  );
}
