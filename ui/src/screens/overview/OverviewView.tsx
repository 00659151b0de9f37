// The overview: the operations dashboard, personalization, the welcome panel, the register figures, the newest vehicles
// and the first steps.
import { Button, ErrorBox } from "../../kit";
import type { ViewId } from "../../shell/views";
import { PersonalizationBanner } from "../personalization/PersonalizationBanner";
import { PersonalizedPanel } from "../personalization/PersonalizedPanel";
import type { Personalization } from "../personalization/personalization";
import type { RegisterActions } from "../registers/RegisterActions";
import type { Workspace } from "../registers/workspace";
import { FirstSteps } from "./FirstSteps";
import { OperationsDashboard } from "./OperationsDashboard";
import type { ReportPreset } from "./dashboardModel";
import { MetricCards } from "./MetricCards";
import { RecentVehiclesCard } from "./RecentVehiclesCard";
import { WelcomePanel } from "./WelcomePanel";
import "./overview.css";

interface OverviewViewProps {
  workspace: Workspace | null;
  ready: boolean;
  personalization: Personalization | null;
  personalizationError: string;
  actions: RegisterActions;
  onNavigate: (view: ViewId) => void;
  onOpenWizard: () => void;
  onDeferPersonalization: () => void;
  /** Opens the reports view with a figure's request. */
  onReport: (preset: ReportPreset) => void;
  /** Opens the production board with a filter. */
  onProduction: (filter: Record<string, string>) => void;
}

export function OverviewView({
  workspace,
  ready,
  personalization,
  personalizationError,
  actions,
  onNavigate,
  onOpenWizard,
  onDeferPersonalization,
  onReport,
  onProduction,
}: OverviewViewProps) {
  const showBanner = personalization !== null && personalization.status !== "completed" && personalization.status !== "deferred";
  return (
    <>
      <OperationsDashboard onReport={onReport} onProduction={onProduction} />
      {personalizationError ? (
        <ErrorBox
          actions={
            <Button type="button" variant="outline" size="sm" onClick={onOpenWizard}>
              Tentar novamente
            </Button>
          }
        >
          Personalização indisponível: {personalizationError}
        </ErrorBox>
      ) : null}
      {showBanner ? (
        <PersonalizationBanner state={personalization} onOpen={onOpenWizard} onDefer={onDeferPersonalization} />
      ) : null}
      {personalization?.settings.profile ? (
        <PersonalizedPanel settings={personalization.settings} onNavigate={onNavigate} />
      ) : null}
      <WelcomePanel onCustomers={() => onNavigate("customers")} />
      <MetricCards workspace={workspace} onNavigate={onNavigate} />
      <div className="overview-grid">
        <RecentVehiclesCard workspace={workspace} ready={ready} actions={actions} onAll={() => onNavigate("vehicles")} />
        <FirstSteps
          workspace={workspace}
          ready={ready}
          onSettings={() => onNavigate("settings")}
          onNewCustomer={actions.onNewCustomer}
          onNewVehicle={actions.onNewVehicle}
        />
      </div>
    </>
  );
}
