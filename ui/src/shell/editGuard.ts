// Tells the core's window close guard whether the page holds unsaved edits or runs an operation.
import { callCommand } from "../lib/commandModule";
import { isDesktop } from "../lib/invoke";

/** Outside the desktop shell there is no window to guard: nothing is sent. */
export function reportEditGuard(dirty: boolean, busy: boolean): Promise<void> {
  if (!isDesktop()) return Promise.resolve();
  return callCommand<null>("set_edit_guard", { dirty, busy }).then(() => undefined);
}
