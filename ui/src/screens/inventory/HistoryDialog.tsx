// The history of one inventory record: its events, newest first, fifty a page.
import { useEffect, useState } from "react";
import { AppDialog, Button, ErrorBox, Notice, Words } from "../../kit";
import { formatTimestamp } from "../../lib/dates";
import { errorText } from "../../lib/errors";
import { countOf } from "../../lib/text";
import { inventoryApi } from "./api";
import { eventActionLabels, hasNextPage, historyLine, label, pageSize, type HistoryAnswer } from "./inventoryModel";

export function HistoryDialog({ recordId, onClose }: { recordId: string; onClose: () => void }) {
  const [page, setPage] = useState(0);
  const [answer, setAnswer] = useState<HistoryAnswer | null>(null);
  const [error, setError] = useState("");

  useEffect(() => {
    let current = true;
    setAnswer(null);
    setError("");
    inventoryApi.history<HistoryAnswer>({ entity_id: recordId, offset: page * pageSize, limit: pageSize }).then(
      (loaded) => {
        if (current) setAnswer(loaded);
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [recordId, page]);

  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title="Histórico de estoque e compras"
      description="Registros preservados com responsável e data."
    >
      {error ? (
        <ErrorBox>{error}</ErrorBox>
      ) : !answer ? (
        <Notice>Consultando histórico…</Notice>
      ) : answer.events.length === 0 ? (
        <p className="muted">Nenhum evento para este cadastro.</p>
      ) : (
        <ul className="inventory-history">
          {answer.events.map((event) => (
            <li key={event.sequence}>
              <strong>{label(eventActionLabels, event.action)}</strong>
              <small>
                {event.employee_name} · {formatTimestamp(event.created_at)}
              </small>
              <p>
                <Words>{historyLine(event.action, event.detail)}</Words>
              </p>
            </li>
          ))}
        </ul>
      )}
      {answer ? (
        <div className="inventory-pagination">
          <Button type="button" variant="outline" size="sm" disabled={page === 0} onClick={() => setPage(page - 1)}>
            Eventos anteriores
          </Button>
          <span>
            Página {page + 1} · {countOf(answer.total, "evento", "eventos")}
          </span>
          <Button
            type="button"
            variant="outline"
            size="sm"
            disabled={!hasNextPage(page, answer.total)}
            onClick={() => setPage(page + 1)}
          >
            Mais eventos
          </Button>
        </div>
      ) : null}
    </AppDialog>
  );
}
