// "Andamento" and "Histórico": the note form (a correction once the order is closed) and the
// order's event timeline, oldest first.
import { Button } from "../../kit";
import { labelOf } from "../../lib/labels";
import { displayDate, eventActionLabels, eventDetailLines, type OrderDocument } from "./orderDocument";
import { isClosedStatus } from "./vocabulary";

export function HistoryPanel({
  order,
  heading,
  note,
  busy,
  hasOperator,
  onNote,
  onSubmit,
}: {
  order: OrderDocument;
  heading: string;
  note: string;
  busy: boolean;
  hasOperator: boolean;
  onNote: (text: string) => void;
  onSubmit: () => void;
}) {
  const closed = isClosedStatus(order.status);
  const length = note.trim().length;
  return (
    <section className="card so-section">
      <div className="card-title">
        <h2>{heading}</h2>
      </div>
      <form
        className="so-body so-note-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        <label className="field">
          <span>{closed ? "Correção posterior (não altera os registros encerrados)" : "Observação operacional ou ocorrência"}</span>
          <textarea rows={3} required minLength={3} maxLength={2000} disabled={busy} value={note} onChange={(event) => onNote(event.target.value)} />
        </label>
        <div className="inventory-actions">
          <Button type="submit" disabled={busy || !hasOperator || length < 3}>
            {closed ? "Registrar correção no histórico" : "Registrar ocorrência"}
          </Button>
        </div>
      </form>
      <ol className="so-timeline" aria-label="Linha do tempo da OS">
        {order.events.map((event) => {
          const lines = eventDetailLines(event.detail);
          return (
            <li key={event.id}>
              <strong>{labelOf(eventActionLabels, event.action)}</strong>
              <span className="muted">
                {displayDate(event.created_at)} · {event.employee_name || "Responsável não informado"}
              </span>
              {lines.length ? (
                <div className="so-detail">
                  {lines.map((line, index) => (
                    <p key={index}>{line}</p>
                  ))}
                </div>
              ) : null}
            </li>
          );
        })}
      </ol>
    </section>
  );
}
