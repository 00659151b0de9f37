// "Revisões e registros": the estimate's revisions as buttons, the customer's recorded decisions
// and the revision's events with their stored details.
import { Button } from "../../kit";
import { formatCivilDate, formatTimestamp } from "../../lib/dates";
import { decisionChannelLabels, labelOf, revisionStatusLabels } from "../../lib/labels";
import { eventLabel, type EstimateDetail } from "./estimateModel";

export interface RevisionRecordsProps {
  detail: EstimateDetail;
  busy: boolean;
  dirty: boolean;
  onOpenRevision: (id: string) => void;
}

/** A stored detail text indented for reading; an unreadable one as it is. */
function readable(detail: string): string {
  try {
    return JSON.stringify(JSON.parse(detail), null, 2);
  } catch {
    return detail;
  }
}

export function RevisionRecords({ detail, busy, dirty, onOpenRevision }: RevisionRecordsProps) {
  return (
    <section className="card estimates-section" aria-labelledby="estimate-records-title">
      <div className="section-heading">
        <h2 id="estimate-records-title">Revisões e registros</h2>
      </div>
      <div className="estimates-section-body">
        <div className="estimates-revisions" role="group" aria-label="Revisões do orçamento">
          {detail.revisions.map((entry) => {
            const shown = entry.id === detail.id;
            return (
              <Button
                key={entry.id}
                type="button"
                size="sm"
                variant={shown ? "default" : "outline"}
                aria-current={shown ? "true" : undefined}
                disabled={busy || dirty || shown}
                onClick={() => onOpenRevision(entry.id)}
              >
                Revisão {entry.revision} · {labelOf(revisionStatusLabels, entry.status)}
              </Button>
            );
          })}
        </div>
        {detail.decisions.map((decision, index) => (
          <article key={index} className="estimates-decision">
            <strong>
              {labelOf(revisionStatusLabels, decision.action)} · {formatCivilDate(decision.occurred_at.slice(0, 10))}{" "}
              {decision.occurred_at.slice(11, 16)}
            </strong>
            <p>
              Registrado por {decision.employee_name} · {labelOf(decisionChannelLabels, decision.channel)} · Representante informado:{" "}
              {decision.representative || "Não informado"}
            </p>
            <p>
              {decision.notes}
              {decision.reference ? ` Referência: ${decision.reference}` : ""}
            </p>
            <small className="estimates-note">Registro manual, sem assinatura digital ou verificação jurídica.</small>
          </article>
        ))}
        <ol className="estimates-events">
          {detail.events.map((event) => (
            <li key={event.sequence}>
              {eventLabel(event.action)} · {formatTimestamp(event.created_at)}
              <details>
                <summary>Consultar registro</summary>
                <pre>{readable(event.detail)}</pre>
              </details>
            </li>
          ))}
        </ol>
      </div>
    </section>
  );
}
