// A screen's "run one operation": one at a time, the screen busy while it runs, its messages
// cleared before it starts and a failure's text shown when it fails.
import { useCallback, useRef } from "react";
import { errorText } from "./errors";

export interface OperationHandlers {
  /** The screen's busy flag: true when an operation starts, false when it ends, even after the screen left. */
  setBusy: (busy: boolean) => void;
  /** The screen's message setters (error text, last success): each is set to "" before an operation starts. */
  clear?: readonly ((text: string) => void)[];
  /** Shows the text of an operation's failure. */
  fail: (text: string) => void;
}

/**
 * Answers `run(work)`, the same function on every render. A call while another operation runs
 * is ignored; `work` throws to report a failure.
 */
export function useOperation(handlers: OperationHandlers): (work: () => Promise<void>) => Promise<void> {
  const running = useRef(false);
  const latest = useRef(handlers);
  latest.current = handlers;
  return useCallback(async (work: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    latest.current.setBusy(true);
    for (const setMessage of latest.current.clear ?? []) setMessage("");
    try {
      await work();
    } catch (failure) {
      latest.current.fail(errorText(failure));
    } finally {
      running.current = false;
      latest.current.setBusy(false);
    }
  }, []);
}
