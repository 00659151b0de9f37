// What the shell gives every screen module, and the one way a screen shows another record.
// A screen module's props are `ScreenProps` (or the part of it it reads) plus its own start
// targets; screenModules.ts maps the shell's state onto them.
import type { Workspace } from "../screens/registers/workspace";
import type { RecordRow } from "./startTargets";

/**
 * A record to show at once, without the navigation guard; the search text is emptied unless
 * the opening sets it. A new kind is one line here and one case in `openingFor`.
 */
export type OpenTarget =
  /** The customer form over the customers view (nothing happens for an unknown id). */
  | { kind: "customer"; id: string }
  /** The vehicle form over the vehicles view (nothing happens for an unknown id). */
  | { kind: "vehicle"; id: string }
  /** The inspections view listing one vehicle's inspections. */
  | { kind: "vehicle_inspections"; id: string }
  | { kind: "inspection"; id: string }
  /** An estimate revision. */
  | { kind: "estimate"; id: string }
  | { kind: "service_order"; id: string }
  /** A finance title, on the receivable side. */
  | { kind: "finance_title"; id: string }
  /** The inventory's products with a service order preselected for reservations. */
  | { kind: "order_inventory"; id: string }
  | { kind: "purchase"; id: string }
  /** A row of a report, by the report's kind (`orders`, `stock`, `agenda`, …). */
  | { kind: "report_row"; report: string; row: RecordRow }
  /** A row of a customer's or vehicle's record history. */
  | { kind: "history_row"; row: RecordRow };

export type OpenRecord = (target: OpenTarget) => void;

/** What every screen module receives. */
export interface ScreenProps {
  /** The global search text, at most 200 characters. */
  query: string;
  /** Empties the global search box. */
  onClearQuery: () => void;
  /** Unsaved edits: report every change, and false when the screen unmounts. */
  onDirty: (dirty: boolean) => void;
  /** A running operation: report every change, and false when the screen unmounts. */
  onBusy: (busy: boolean) => void;
  open: OpenRecord;
  /** The answer of `load_workspace`; null while it loads, after a failure and outside the desktop. */
  workspace: Workspace | null;
  /** The workspace is loaded and no load runs. */
  canSave: boolean;
}
