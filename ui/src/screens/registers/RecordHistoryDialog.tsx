// The documents linked to one customer or vehicle, newest first, 25 to a page, each one a way
// into its own view. It only reads.
import { useEffect, useRef, useState } from "react";
import { AppDialog, Button, ErrorBox, TableScroll, Words } from "../../kit";
import { formatCell } from "../../lib/formatCell";
import { errorText } from "../../lib/errors";
import { labelCatalog, statusLabel } from "../../lib/labels";
import { historyApi } from "./api";
import type { RecordRow } from "../../shell/startTargets";
import "./registers.css";

export interface HistorySubject {
  subject: "customer" | "vehicle";
  id: string;
}

interface HistoryRow {
  kind: string;
  id: string;
  record_id: string;
  number: number | string;
  revision: number | null;
  created_at: string;
  status: string;
  description: string;
  provenance: string;
  starts_at?: string | null;
  direction?: string | null;
  [field: string]: unknown;
}

interface HistoryAnswer {
  name: string;
  archived: boolean;
  basis: string;
  total: number;
  generated_at: string;
  rows: HistoryRow[];
}

const pageSize = 25;

const kinds: ReadonlyArray<{ kind: string; label: string; statuses: keyof typeof labelCatalog }> = [
  { kind: "inspection", label: "Vistorias", statuses: "inspection_status" },
  { kind: "estimate", label: "Orçamentos e revisões", statuses: "estimate_status" },
  { kind: "order", label: "Ordens de Serviço", statuses: "order_status" },
  { kind: "appointment", label: "Atendimentos", statuses: "appointment_status" },
  { kind: "finance", label: "Títulos financeiros", statuses: "financial_status" },
];

function kindOf(code: string) {
  return kinds.find((entry) => entry.kind === code);
}

function documentName(row: HistoryRow): string {
  const number = String(row.number).padStart(6, "0");
  const revision = row.revision !== null && row.revision !== undefined ? ` / revisão ${row.revision}` : "";
  return `${kindOf(row.kind)?.label ?? row.kind} ${number}${revision}`;
}

interface RecordHistoryDialogProps {
  subject: HistorySubject;
  onClose: () => void;
  onOpen: (row: RecordRow) => void;
}

export function RecordHistoryDialog({ subject, onClose, onOpen }: RecordHistoryDialogProps) {
  const [kind, setKind] = useState("");
  const [offset, setOffset] = useState(0);
  const [reloads, setReloads] = useState(0);
  const [answer, setAnswer] = useState<HistoryAnswer | null>(null);
  const [error, setError] = useState("");
  const sequence = useRef(0);

  useEffect(() => {
    const request = ++sequence.current;
    setAnswer(null);
    setError("");
    historyApi.load<HistoryAnswer>({ subject: subject.subject, id: subject.id, kind, offset, limit: pageSize }).then(
      (value) => {
        if (request === sequence.current) setAnswer(value);
      },
      (failure) => {
        if (request === sequence.current) setError(errorText(failure));
      },
    );
  }, [subject.subject, subject.id, kind, offset, reloads]);

  // Late answers after closing are dropped.
  useEffect(() => () => void ++sequence.current, []);

  const first = answer && answer.total > 0 ? offset + 1 : 0;
  const last = answer ? Math.min(offset + answer.rows.length, answer.total) : 0;

  return (
    <AppDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title="Histórico de atendimento"
      description="Documentos vinculados por identificadores, sem alterar os registros."
      eyebrow="CLIENTES E VEÍCULOS"
      closeLabel="Fechar histórico"
    >
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      <div className="history-toolbar">
        <label className="inventory-field">
          <span>Tipo de documento</span>
          <select
            value={kind}
            onChange={(event) => {
              setKind(event.target.value);
              setOffset(0);
            }}
          >
            <option value="">Todos</option>
            {kinds.map((entry) => (
              <option key={entry.kind} value={entry.kind}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
        <Button type="button" variant="ghost" onClick={() => setReloads((count) => count + 1)}>
          Atualizar consulta
        </Button>
      </div>
      {answer ? (
        <>
          <h3 className="history-name">
            {answer.name}
            {answer.archived ? " · cadastro arquivado" : ""}
          </h3>
          <details className="history-basis">
            <summary>Critérios deste histórico</summary>
            <p>{answer.basis}</p>
          </details>
          <p className="history-meta">
            {answer.total} documento(s) · Consulta em {formatCell(answer.generated_at, "timestamp")}
          </p>
          <div className="history-rows">
            <TableScroll label="Documentos vinculados">
              <thead>
                <tr>
                  <th>Documento / criação</th>
                  <th>Referência e vínculo</th>
                  <th>Situação atual</th>
                  <th>Consulta</th>
                </tr>
              </thead>
              <tbody>
                {answer.rows.length === 0 ? (
                  <tr>
                    <td colSpan={4} className="history-empty">
                      Nenhum documento com vínculo comprovado nos filtros.
                    </td>
                  </tr>
                ) : (
                  answer.rows.map((row) => {
                    const entry = kindOf(row.kind);
                    return (
                      <tr key={`${row.kind}-${row.id}`}>
                        <td>
                          <strong>
                            <Words>{documentName(row)}</Words>
                          </strong>
                          <small>{formatCell(row.created_at, "timestamp")}</small>
                        </td>
                        <td>
                          <span>
                            <Words>{row.description}</Words>
                          </span>
                          <small>
                            <Words>{row.provenance}</Words>
                          </small>
                        </td>
                        <td>{entry ? statusLabel(row.status, entry.statuses) : row.status}</td>
                        <td>
                          <Button
                            type="button"
                            variant="ghost"
                            size="sm"
                            aria-label={`Consultar ${entry?.label ?? row.kind} ${row.number}${row.revision !== null && row.revision !== undefined ? ` revisão ${row.revision}` : ""}`}
                            onClick={() => onOpen(row)}
                          >
                            Consultar
                          </Button>
                        </td>
                      </tr>
                    );
                  })
                )}
              </tbody>
            </TableScroll>
          </div>
          <div className="inventory-pagination">
            <Button
              type="button"
              variant="ghost"
              size="sm"
              disabled={offset === 0}
              onClick={() => setOffset((current) => Math.max(0, current - pageSize))}
            >
              Anterior
            </Button>
            <span>
              {first}–{last} de {answer.total}
            </span>
            <Button
              type="button"
              variant="ghost"
              size="sm"
              disabled={offset + pageSize >= answer.total}
              onClick={() => setOffset((current) => current + pageSize)}
            >
              Próxima
            </Button>
          </div>
        </>
      ) : error ? null : (
        <p className="notice" role="status">
          Consultando histórico local…
        </p>
      )}
    </AppDialog>
  );
}
