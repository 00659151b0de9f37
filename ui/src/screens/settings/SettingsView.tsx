// "Minha oficina": the workshop's identity, its personalization and where its data lives.
import { PersonalizationCentre } from "../personalization/PersonalizationCentre";
import { SpecialtiesPanel } from "../personalization/SpecialtiesPanel";
import type { Personalization } from "../personalization/personalization";
import type { WorkshopValues } from "../registers/recordRules";
import { emptyWorkshop, type Workspace } from "../registers/workspace";
import { StorageSummary } from "./StorageSummary";
import { WorkshopForm } from "./WorkshopForm";

interface SettingsViewProps {
  workspace: Workspace | null;
  canSave: boolean;
  personalization: Personalization | null;
  onSaveWorkshop: (workshop: WorkshopValues) => Promise<void>;
  onSpecialtiesSaved: () => void;
  onDirty: (dirty: boolean) => void;
  onOpenWizard: () => void;
}

export function SettingsView({
  workspace,
  canSave,
  personalization,
  onSaveWorkshop,
  onSpecialtiesSaved,
  onDirty,
  onOpenWizard,
}: SettingsViewProps) {
  return (
    <div className="settings-grid">
      <div className="settings-main">
        <WorkshopForm
          key={workspace ? "loaded" : "none"}
          initial={workspace ? workspace.workshop : emptyWorkshop}
          canSave={canSave}
          onSave={onSaveWorkshop}
          onDirty={onDirty}
        />
        <SpecialtiesPanel canSave={canSave} canRead={workspace !== null} onSaved={onSpecialtiesSaved} />
        <PersonalizationCentre value={personalization} onOpen={onOpenWizard} />
      </div>
      <StorageSummary workspace={workspace} />
    </div>
  );
}
