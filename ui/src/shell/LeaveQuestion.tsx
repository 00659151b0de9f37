// The question asked when the user leaves a view that holds unsaved edits.
import { AppDialog, Button } from "../kit";
import {
  leaveQuestionDescription,
  leaveQuestionDiscardLabel,
  leaveQuestionStayLabel,
  leaveQuestionTitle,
} from "./navigationGuard";
import type { ViewId } from "./views";

interface LeaveQuestionProps {
  open: boolean;
  /** The view being left; none when a form closes over the view. */
  view: ViewId | null;
  /** While an operation runs the edits cannot be discarded: the operation may still save them. */
  busy: boolean;
  onStay: () => void;
  onDiscard: () => void;
}

export function LeaveQuestion({ open, view, busy, onStay, onDiscard }: LeaveQuestionProps) {
  return (
    <AppDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) onStay();
      }}
      title={leaveQuestionTitle(view)}
      description={leaveQuestionDescription}
    >
      <div className="form-footer">
        <Button type="button" variant="outline" onClick={onStay}>
          {leaveQuestionStayLabel(view)}
        </Button>
        <Button type="button" onClick={onDiscard} disabled={busy}>
          {leaveQuestionDiscardLabel}
        </Button>
      </div>
    </AppDialog>
  );
}
