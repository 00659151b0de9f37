// The content of the current view: one of the four views the shell composes from register,
// personalization and settings parts, the search results over the overview and the settings
// page, or the screen module of a data area.
import { useCallback } from "react";
import { restorePreparedRefusal } from "../screens/maintenance/maintenance";
import type { usePersonalization } from "../screens/personalization/usePersonalization";
import { CustomersView } from "../screens/customers/CustomersView";
import { OverviewView } from "../screens/overview/OverviewView";
import { SearchResults } from "../screens/registers/SearchResults";
import type { RegistersState } from "../screens/registers/useRegisters";
import type { WorkspaceState } from "../screens/registers/useWorkspace";
import { SettingsView } from "../screens/settings/SettingsView";
import { VehiclesView } from "../screens/vehicles/VehiclesView";
import type { OpenRecord } from "./screenContract";
import { ScreenHost } from "./ScreenHost";
import type { useNavigation } from "./useNavigation";

interface ViewContentProps {
  navigation: ReturnType<typeof useNavigation>;
  workspace: WorkspaceState;
  personalization: ReturnType<typeof usePersonalization>;
  registers: RegistersState;
  open: OpenRecord;
}

export function ViewContent({ navigation, workspace, personalization, registers, open }: ViewContentProps) {
  const { view, search, showArchived, targets } = navigation.state;
  const { actions } = registers;
  const loaded = workspace.workspace;
  const { ready } = workspace;
  // After a reload of the page with a restore prepared the workspace is refused; once the
  // maintenance panel has cancelled the preparation, the workspace is read again.
  const restoreRefused = !workspace.loading && workspace.error === restorePreparedRefusal;
  const { setRestorePending } = navigation;
  const { load } = workspace;
  const onRestorePending = useCallback(
    (pending: boolean) => {
      setRestorePending(pending);
      if (!pending && restoreRefused) void load();
    },
    [setRestorePending, restoreRefused, load],
  );

  if (search.trim() !== "" && (view === "overview" || view === "settings")) {
    return <SearchResults workspace={loaded} query={search} onClear={navigation.clearSearch} actions={actions} />;
  }
  // The customers and vehicles views take the same register, search and filter.
  const registerProps = {
    workspace: loaded,
    ready,
    query: search,
    showArchived,
    onShowArchived: navigation.setShowArchived,
    actions,
  };
  switch (view) {
    case "overview":
      return (
        <OverviewView
          workspace={loaded}
          ready={ready}
          personalization={personalization.personalization}
          personalizationError={personalization.error}
          actions={actions}
          onNavigate={navigation.navigate}
          onOpenWizard={() => void personalization.openWizard()}
          onDeferPersonalization={() => void personalization.defer()}
          onReport={(preset) => navigation.navigateWith("reports", { reportPreset: preset })}
          onProduction={(filter) => navigation.navigateWith("production", { productionFilter: filter })}
        />
      );
    case "customers":
      return <CustomersView {...registerProps} />;
    case "vehicles":
      return <VehiclesView {...registerProps} />;
    case "settings":
      return (
        <SettingsView
          workspace={loaded}
          canSave={ready && !navigation.state.restorePending}
          canRead={ready}
          restoreRefused={restoreRefused}
          personalization={personalization.personalization}
          onSaveWorkshop={async (workshop) => {
            await workspace.saveWorkshop(workshop);
            personalization.refresh();
          }}
          onSpecialtiesSaved={personalization.refresh}
          onDirty={navigation.setDirty}
          onBusy={navigation.setBusy}
          onRestorePending={onRestorePending}
          onOpenWizard={() => void personalization.openWizard()}
        />
      );
    default:
      return (
        <ScreenHost
          view={view}
          context={{
            shared: {
              query: search,
              onClearQuery: navigation.clearSearch,
              onDirty: navigation.setDirty,
              onBusy: navigation.setBusy,
              open,
              workspace: loaded,
              canSave: ready,
            },
            targets,
            personalization: personalization.personalization,
            clearInitialOrder: navigation.initialOrderOpened,
            clearNotice: navigation.clearNotice,
          }}
        />
      );
  }
}
