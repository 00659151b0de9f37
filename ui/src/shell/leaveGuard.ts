// The one question before unsaved edits are thrown away. Views ask it through the navigation
// guard; a form that closes itself (Escape, its close button, "Cancelar", a button that opens
// another view) asks it through `useConfirmLeave`, so both roads show the same dialog.
import { createContext, useContext } from "react";

/** Runs `leave` at once when nothing is unsaved; otherwise only after the user agrees to discard. */
export type ConfirmLeave = (dirty: boolean, leave: () => void) => void;

// Outside the shell (a component rendered alone) there is no one to ask: leaving proceeds.
export const LeaveGuardContext = createContext<ConfirmLeave>((_dirty, leave) => leave());

export function useConfirmLeave(): ConfirmLeave {
  return useContext(LeaveGuardContext);
}
