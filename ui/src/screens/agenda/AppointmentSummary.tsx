// The selected appointment: what it is, when, for whom, its units, and what can be done next.
import { Button } from "../../kit";
import { appointmentSpan } from "../../lib/dates";
import { appointmentStatusLabels, appointmentTransitions, labelOf, priorityLabels } from "../../lib/labels";
import { bookingText, isEditable, statusActionLabels, type AppointmentRow } from "./agendaModel";

export interface SummaryActions {
  onClose: () => void;
  onEdit: () => void;
  onStatus: (status: string) => void;
  onNote: () => void;
  onHistory: () => void;
  onOpenOrder: (id: string) => void;
}

export function AppointmentSummary({
  row,
  locked,
  now,
  actions,
}: {
  row: AppointmentRow;
  /** A command runs or its outcome is open: no form may open. */
  locked: boolean;
  /** The present instant in milliseconds, for the no-show rule. */
  now: number;
  actions: SummaryActions;
}) {
  const ended = Date.parse(row.ends_at) <= now;
  return (
    <section className="card agenda-summary" aria-label={`Atendimento #${row.number}`}>
      <div className="card-title">
        <h2>
          Atendimento #{row.number} · {row.title}
        </h2>
        <Button type="button" variant="ghost" size="sm" onClick={actions.onClose}>
          Fechar detalhes
        </Button>
      </div>
      <div className="agenda-summary-body">
        <p>
          <strong>
            {row.customer_name} · {row.vehicle_label}
          </strong>
        </p>
        <p>
          {appointmentSpan(row)} · {row.employee_name ?? "Sem responsável"} · {row.specialty_label}
        </p>
        <p>
          {labelOf(appointmentStatusLabels, row.status)} · Prioridade {labelOf(priorityLabels, row.priority)}
        </p>
        {row.notes ? <p className="agenda-notes">{row.notes}</p> : null}
        <p>
          Recursos físicos:{" "}
          {row.resources.length > 0 ? row.resources.map(bookingText).join(" · ") : "Nenhum atribuído"}
        </p>
        {row.overlap_reason ? <p>Sobreposição: {row.overlap_reason}</p> : null}
        <div className="inventory-actions agenda-summary-actions">
          {isEditable(row) ? (
            <Button type="button" variant="outline" size="sm" disabled={locked} onClick={actions.onEdit}>
              Editar / reagendar
            </Button>
          ) : null}
          {(appointmentTransitions[row.status] ?? []).map((status) => {
            const early = status === "no_show" && !ended;
            return (
              <Button
                key={status}
                type="button"
                variant="outline"
                size="sm"
                disabled={locked || early}
                title={status === "no_show" ? "Disponível após o fim agendado" : undefined}
                onClick={() => actions.onStatus(status)}
              >
                {labelOf(statusActionLabels, status)}
              </Button>
            );
          })}
          <Button type="button" variant="outline" size="sm" disabled={locked} onClick={actions.onNote}>
            Adicionar observação
          </Button>
          <Button type="button" variant="outline" size="sm" onClick={actions.onHistory}>
            Histórico
          </Button>
          {row.order_id ? (
            <Button type="button" variant="outline" size="sm" onClick={() => actions.onOpenOrder(row.order_id!)}>
              Abrir OS vinculada
            </Button>
          ) : null}
        </div>
      </div>
    </section>
  );
}
