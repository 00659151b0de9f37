// An inspection's status as a coloured badge; `prefix` heads the editor's chip ("#000012 · ").
import { labelOf } from "../../lib/labels";
import { inspectionStatusLabels } from "./inspectionModel";

export function StatusBadge({ status, prefix = "" }: { status: string; prefix?: string }) {
  return (
    <span className={`inspection-status inspection-status-${status}`}>
      {prefix}
      {labelOf(inspectionStatusLabels, status)}
    </span>
  );
}
