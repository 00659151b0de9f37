// The order status as a coloured pill.
import { labelOf } from "../../lib/labels";
import { orderStatusLabels } from "./vocabulary";

const tones: Readonly<Record<string, string>> = {
  draft: "so-tone-draft",
  open: "so-tone-active",
  in_progress: "so-tone-active",
  waiting_parts: "so-tone-waiting",
  completed: "so-tone-done",
  delivered: "so-tone-done",
  cancelled: "so-tone-cancelled",
};

export function OrderStatusBadge({ status }: { status: string }) {
  return <span className={`so-badge ${tones[status] ?? "so-tone-draft"}`}>{labelOf(orderStatusLabels, status)}</span>;
}
