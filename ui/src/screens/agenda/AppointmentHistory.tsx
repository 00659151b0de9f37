// The history dialog of one appointment: its immutable events, newest first, 50 a page, each
// with its before/after detail on demand.
import { useEffect, useState } from "react";
import { AppDialog, Button, ErrorBox, Notice } from "../../kit";
import { formatTimestamp } from "../../lib/dates";
import { errorText } from "../../lib/errors";
import { agendaApi } from "./api";
import type { AgendaEvent, AppointmentRow } from "./agendaModel";
import { EventDetail, eventPageSize } from "./EventDetail";

const actionLabels: Record<string, string> = { save: "Cadastro / reagendamento", status: "Mudança de situação" };

export function AppointmentHistory({ row, onClose }: { row: AppointmentRow; onClose: () => void }) {
  const [page, setPage] = useState(0);
  const [events, setEvents] = useState<AgendaEvent[] | null>(null);
  const [error, setError] = useState("");
  const [shown, setShown] = useState<AgendaEvent | null>(null);

  useEffect(() => {
    let current = true;
    setEvents(null);
    setShown(null);
    agendaApi.history<AgendaEvent[]>(row.id, page * eventPageSize).then(
      (answer) => {
        if (!current) return;
        setEvents(answer);
        setError("");
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [row.id, page]);

  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={`Histórico do atendimento #${row.number}`}
      description="Eventos imutáveis de criação, reagendamento, situação e observações."
    >
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {events === null && !error ? <Notice>Consultando histórico…</Notice> : null}
      {events?.length === 0 ? <Notice>Nenhum evento nesta página.</Notice> : null}
      {events && events.length > 0 ? (
        <ul className="inventory-history agenda-history">
          {events.map((event) => (
            <li key={event.id}>
              <span>
                {actionLabels[event.action] ?? "Observação"} · {event.employee_name} · {formatTimestamp(event.created_at)}
              </span>
              <Button type="button" variant="ghost" size="sm" onClick={() => setShown(event)}>
                Ver antes/depois
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
      {shown ? <EventDetail event={shown} hideLabel="Ocultar detalhes" onHide={() => setShown(null)} /> : null}
      <div className="inventory-pagination">
        <Button type="button" variant="outline" size="sm" disabled={page === 0} onClick={() => setPage(page - 1)}>
          Anteriores
        </Button>
        <span>Página {page + 1}</span>
        <Button
          type="button"
          variant="outline"
          size="sm"
          disabled={!events || events.length < eventPageSize}
          onClick={() => setPage(page + 1)}
        >
          Próximos
        </Button>
      </div>
    </AppDialog>
  );
}
