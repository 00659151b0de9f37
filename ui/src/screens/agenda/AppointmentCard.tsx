// One appointment as a card of the week or the list: a button that selects it.
import { cn } from "../../kit";
import { appointmentSpan } from "../../lib/dates";
import { appointmentStatusLabels, labelOf, priorityLabels } from "../../lib/labels";
import type { AppointmentRow } from "./agendaModel";

export function AppointmentCard({
  row,
  selected,
  onSelect,
}: {
  row: AppointmentRow;
  selected: boolean;
  onSelect: (row: AppointmentRow) => void;
}) {
  const span = appointmentSpan(row);
  const status = labelOf(appointmentStatusLabels, row.status);
  return (
    <button
      type="button"
      className={cn("agenda-card", `agenda-card-${row.status}`, `agenda-priority-${row.priority}`)}
      aria-pressed={selected}
      aria-label={`Atendimento ${row.number}, ${row.title}, ${span}, ${status}`}
      onClick={() => onSelect(row)}
    >
      <small>
        #{row.number} · {span}
      </small>
      <strong>{row.title}</strong>
      <span>{row.customer_name}</span>
      <span>{row.vehicle_label}</span>
      <small>
        {row.specialty_label} · {row.employee_name ?? "Sem responsável"}
      </small>
      <small>
        {status} · {labelOf(priorityLabels, row.priority)}
      </small>
      {row.overlap_reason ? <small className="agenda-overlap">Sobreposição confirmada: {row.overlap_reason}</small> : null}
      {row.resources.length > 0 ? (
        <small>Recursos: {row.resources.map((booking) => booking.resource_name).join(" · ")}</small>
      ) : null}
    </button>
  );
}
