// "Minha oficina": the workshop's identity, its personalization and where its data lives.
import { useEffect, useState } from "react";
import { MaintenancePanel } from "../maintenance/MaintenancePanel";
import { PersonalizationCentre } from "../personalization/PersonalizationCentre";
import { SpecialtiesPanel } from "../personalization/SpecialtiesPanel";
import type { Personalization } from "../personalization/personalization";
import type { WorkshopValues } from "../registers/recordRules";
import { emptyWorkshop, type Workspace } from "../registers/workspace";
import { StorageSummary } from "./StorageSummary";
import { WorkshopForm } from "./WorkshopForm";
import "./settings.css";

interface SettingsViewProps {
  workspace: Workspace | null;
  canSave: boolean;
  /** The workspace is loaded and no load runs. */
  canRead: boolean;
  /** The workspace was refused because a restore is prepared. */
  restoreRefused: boolean;
  personalization: Personalization | null;
  onSaveWorkshop: (workshop: WorkshopValues) => Promise<void>;
  onDirty: (dirty: boolean) => void;
  /** The maintenance panel's running action and prepared restore, for the shell's guards. */
  onBusy: (busy: boolean) => void;
  onRestorePending: (pending: boolean) => void;
  onOpenWizard: () => void;
  /** A saved set of specialties raised the personalization's version. */
  onSpecialtiesSaved: () => void;
}

export function SettingsView({
  workspace,
  canSave,
  canRead,
  restoreRefused,
  personalization,
  onSaveWorkshop,
  onDirty,
  onBusy,
  onRestorePending,
  onOpenWizard,
  onSpecialtiesSaved,
}: SettingsViewProps) {
  // Two forms share the view's one unsaved-edits report.
  const [workshopDirty, setWorkshopDirty] = useState(false);
  const [specialtiesDirty, setSpecialtiesDirty] = useState(false);
  const dirty = workshopDirty || specialtiesDirty;
  useEffect(() => onDirty(dirty), [dirty, onDirty]);
  useEffect(() => () => onDirty(false), [onDirty]);

  return (
    <div className="settings-grid">
      <div className="settings-main">
        <WorkshopForm
          key={workspace ? "loaded" : "none"}
          initial={workspace ? workspace.workshop : emptyWorkshop}
          canSave={canSave}
          onSave={onSaveWorkshop}
          onDirty={setWorkshopDirty}
        />
        <SpecialtiesPanel canSave={canSave} canRead={canRead} onSaved={onSpecialtiesSaved} onDirty={setSpecialtiesDirty} />
        <MaintenancePanel canUse={canRead} restoreRefused={restoreRefused} onBusy={onBusy} onPending={onRestorePending} />
        <PersonalizationCentre value={personalization} onOpen={onOpenWizard} />
      </div>
      <StorageSummary workspace={workspace} />
    </div>
  );
}
