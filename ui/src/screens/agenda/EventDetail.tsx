// An event's stored detail, pretty-printed, under a button that hides it again.
import { Button } from "../../kit";
import type { AgendaEvent } from "./agendaModel";

/** Events of a history page: the core answers 50 at most. */
export const eventPageSize = 50;

function pretty(detail: string): string {
  try {
    return JSON.stringify(JSON.parse(detail), null, 2);
  } catch {
    return detail;
  }
}

export function EventDetail({ event, hideLabel, onHide }: { event: AgendaEvent; hideLabel: string; onHide?: () => void }) {
  return (
    <div className="agenda-event-detail">
      {onHide ? (
        <Button type="button" variant="ghost" size="sm" onClick={onHide}>
          {hideLabel}
        </Button>
      ) : null}
      <pre>{pretty(event.detail)}</pre>
    </div>
  );
}
