// The customer or vehicle form and the record history, over whatever view is shown.
import type { OpenRecord } from "../../shell/screenContract";
import { RecordForm } from "./RecordForm";
import { RecordHistoryDialog } from "./RecordHistoryDialog";
import type { RegistersState } from "./useRegisters";
import type { Workspace } from "./workspace";

interface RegisterDialogsProps {
  registers: RegistersState;
  workspace: Workspace | null;
  canSave: boolean;
  open: OpenRecord;
}

export function RegisterDialogs({ registers, workspace, canSave, open }: RegisterDialogsProps) {
  const { recordDialog, historySubject } = registers;
  return (
    <>
      {recordDialog ? (
        <RecordForm
          key={`${recordDialog.kind}-${recordDialog.initial.id ?? "new"}`}
          dialog={recordDialog}
          workspace={workspace}
          canSave={canSave}
          onClose={registers.closeRecord}
          onSave={registers.saveRecord}
          onArchive={registers.archiveRecord}
          onViewInspections={(id) => open({ kind: "vehicle_inspections", id })}
        />
      ) : null}
      {historySubject ? (
        <RecordHistoryDialog
          subject={historySubject}
          onClose={registers.closeHistory}
          onOpen={(row) => open({ kind: "history_row", row })}
        />
      ) : null}
    </>
  );
}
