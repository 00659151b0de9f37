// Reports a screen part's unsaved edits and running operation upward on every change, and
// withdraws both when the part unmounts, so the shell's guards never keep a stale report.
import { useEffect } from "react";

export function useReportedState(
  dirty: boolean,
  busy: boolean,
  onDirty: (dirty: boolean) => void,
  onBusy: (busy: boolean) => void,
): void {
  useEffect(() => onDirty(dirty), [dirty, onDirty]);
  useEffect(() => onBusy(busy), [busy, onBusy]);
  useEffect(
    () => () => {
      onDirty(false);
      onBusy(false);
    },
    [onDirty, onBusy],
  );
}
