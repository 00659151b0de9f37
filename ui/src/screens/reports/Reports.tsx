// The reports screen: one of ten report kinds over a period and the kind's filters, its totals
// and one page of rows, each row a way into its record, and every row of the filters saved as
// CSV or PDF. Everything shown comes from the core, which checks every request again.
import { Download, FileText, RefreshCw } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button, ErrorBox, LabelOptions, Notice, TableScroll, FormattedInput, Words } from "../../kit";
import { errorText } from "../../lib/errors";
import { formatCell } from "../../lib/formatCell";
import { useOperation } from "../../lib/useOperation";
import { defaultReportRead, labelCatalog, labelOf, reportKindLabels, statusLabel, type ReportRead } from "../../lib/labels";
import type { ScreenProps } from "../../shell/screenContract";
import { useReportedState } from "../agenda/useReportedState";
import { reportsApi } from "./api";
import {
  clearedRequest,
  exportMessage,
  isCurrentState,
  isNumericFormat,
  localDateTime,
  pageText,
  periodExtent,
  reportFigures,
  statusFormat,
  withFilter,
  withKind,
  type ExportResult,
  type ReportAnswer,
  type ReportColumn,
} from "./reportsModel";
import "./reports.css";
import { countOf } from "../../lib/text";

export interface ReportsProps extends ScreenProps {
  initialPreset: Partial<ReportRead> | null;
}

/** A figure stays on one line; other cells keep the line breaks typed in them. */
function cellClass(column: ReportColumn): string {
  return isNumericFormat(column.format) ? "numeric" : "reports-wrap";
}

/** Loads wait this long after the last change, so typing in the search reloads once. */
const loadDelay = 160;

export function Reports({ query, onClearQuery, onBusy, onDirty, open, initialPreset }: ReportsProps) {
  const [request, setRequest] = useState(() => defaultReportRead(initialPreset ?? {}));
  const [answer, setAnswer] = useState<ReportAnswer | null>(null);
  const [lastAnswer, setLastAnswer] = useState<ReportAnswer | null>(null);
  const [error, setError] = useState("");
  const [message, setMessage] = useState("");
  const [busy, setBusy] = useState(false);
  const [refresh, setRefresh] = useState(0);
  const sequence = useRef(0);
  useReportedState(false, busy, onDirty, onBusy);

  // A new preset from the dashboard starts a new request.
  const shownPreset = useRef(initialPreset);
  useEffect(() => {
    if (shownPreset.current === initialPreset) return;
    shownPreset.current = initialPreset;
    setRequest(defaultReportRead(initialPreset ?? {}));
    setMessage("");
  }, [initialPreset]);

  // A new search text reads from the first page.
  const searched = useRef(query);
  useEffect(() => {
    if (searched.current === query) return;
    searched.current = query;
    setRequest((current) => (current.offset === 0 ? current : { ...current, offset: 0 }));
  }, [query]);

  useEffect(() => {
    const call = ++sequence.current;
    setAnswer(null);
    setError("");
    const timer = window.setTimeout(() => {
      reportsApi.load<ReportAnswer>({ ...request, query }).then(
        (loaded) => {
          if (call !== sequence.current) return;
          setAnswer(loaded);
          setLastAnswer(loaded);
        },
        (failure: unknown) => {
          if (call === sequence.current) setError(errorText(failure));
        },
      );
    }, loadDelay);
    return () => window.clearTimeout(timer);
  }, [request, query, refresh]);

  // Drops a pending answer when the screen goes away.
  useEffect(() => () => void ++sequence.current, []);

  const known = lastAnswer && lastAnswer.filters.kind === request.kind ? lastAnswer : null;
  const change = (update: Partial<ReportRead>) => {
    setRequest(withFilter(request, update));
    setMessage("");
  };
  const currentState = isCurrentState(request);

  const runOperation = useOperation({ setBusy, clear: [setError, setMessage], fail: setError });
  const runExport = async (save: (read: ReportRead) => Promise<ExportResult | null>) => {
    if (!answer) return;
    await runOperation(async () => setMessage(exportMessage(await save({ ...request, query }))));
  };

  return (
    <section className="reports-module" aria-label="Relatórios">
      <section className="card">
        <div className="report-filters reports-filters">
          <label className="inventory-field">
            <span>Relatório</span>
            <select
              value={request.kind}
              disabled={busy}
              onChange={(event) => {
                setRequest(withKind(request, event.target.value));
                setMessage("");
              }}
            >
              <LabelOptions labels={reportKindLabels} />
            </select>
          </label>
          <label className="inventory-field reports-date">
            <span>Período de</span>
            <FormattedInput
              kind="date"
              standalone
              required
              value={request.from}
              disabled={busy || currentState}
              onChange={(typed) => typed && change({ from: typed })}
            />
          </label>
          <label className="inventory-field reports-date">
            <span>Até</span>
            <FormattedInput
              kind="date"
              standalone
              required
              value={request.until}
              disabled={busy || currentState}
              onChange={(typed) => typed && change({ until: typed })}
            />
          </label>
          {known?.supports_current ? (
            <label className="inventory-check reports-check">
              <input
                type="checkbox"
                checked={currentState}
                disabled={busy || request.kind === "stock"}
                onChange={(event) => change({ current: event.target.checked })}
              />
              Sem filtro de período
            </label>
          ) : null}
          {known?.employee_label ? (
            <label className="inventory-field">
              <span>{known.employee_label}</span>
              <select
                value={request.employee_id ?? ""}
                disabled={busy}
                onChange={(event) => change({ employee_id: event.target.value || null })}
              >
                <option value="">Todos</option>
                {known.options.employees.map((employee) => (
                  <option key={employee.id} value={employee.id}>
                    {employee.name}
                    {employee.archived_at ? " (arquivado)" : ""}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {known?.supports_specialty ? (
            <label className="inventory-field">
              <span>Especialidade</span>
              <select value={request.specialty} disabled={busy} onChange={(event) => change({ specialty: event.target.value })}>
                <option value="">Todas</option>
                {known.options.specialties.map(({ code }) => (
                  <option key={code} value={code}>
                    {labelOf(labelCatalog.specialty, code)}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {known && known.statuses.length > 0 ? (
            <label className="inventory-field">
              <span>Situação / critério</span>
              <select value={request.status} disabled={busy} onChange={(event) => change({ status: event.target.value })}>
                <option value="">Todos</option>
                {known.statuses.map((status) => (
                  <option key={status} value={status}>
                    {statusLabel(status, statusFormat(known.columns))}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {known?.supports_category ? (
            <label className="inventory-field">
              <span>Categoria financeira</span>
              <select value={request.category} disabled={busy} onChange={(event) => change({ category: event.target.value })}>
                <option value="">Todas</option>
                {known.options.categories.map(({ category }) => (
                  <option key={category} value={category}>
                    {category}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {request.kind === "titles" || request.kind === "cash" ? (
            <label className="inventory-field">
              <span>Direção</span>
              <select value={request.direction} disabled={busy} onChange={(event) => change({ direction: event.target.value })}>
                <option value="">Ambas</option>
                <option value="receivable">A receber</option>
                <option value="payable">A pagar</option>
              </select>
            </label>
          ) : null}
          {request.kind === "cash" && known ? (
            <label className="inventory-field">
              <span>Conta</span>
              <select
                value={request.account_id ?? ""}
                disabled={busy}
                onChange={(event) => change({ account_id: event.target.value || null })}
              >
                <option value="">Todas</option>
                {known.options.accounts.map((account) => (
                  <option key={account.id} value={account.id}>
                    {account.name}
                    {account.archived_at ? " (arquivada)" : ""}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          <div className="reports-filter-actions">
            <Button
              type="button"
              variant="outline"
              size="sm"
              disabled={busy}
              onClick={() => {
                setRequest(clearedRequest(request));
                setMessage("");
                onClearQuery();
              }}
            >
              Limpar filtros
            </Button>
            <Button type="button" variant="outline" size="sm" disabled={busy} onClick={() => setRefresh((count) => count + 1)}>
              <RefreshCw size={14} aria-hidden="true" />
              Atualizar relatório
            </Button>
          </div>
        </div>
        <div className="reports-exports">
          <div className="inventory-actions reports-export-buttons">
            <Button type="button" variant="outline" disabled={busy || !answer} onClick={() => void runExport(reportsApi.exportPdf)}>
              <FileText size={15} aria-hidden="true" />
              Exportar PDF (todos os resultados)
            </Button>
            <Button
              type="button"
              disabled={busy || !answer}
              onClick={() => void runExport((read) => reportsApi.export<ExportResult>(read))}
            >
              <Download size={15} aria-hidden="true" />
              {busy ? "Preparando exportação…" : "Exportar CSV (todos os resultados)"}
            </Button>
          </div>
          <p className="report-note">
            CSV de todos os resultados dos filtros, até 50.000 registros e 32 MB. Os dados são consultados no momento da
            exportação. PDF completo até 1.000 registros, 8 MB de dados e 250 páginas; ao exceder o limite, reduza os filtros
            ou utilize CSV. Nenhum truncamento automático.
          </p>
          {error && answer ? <ErrorBox>{error}</ErrorBox> : null}
          {message ? <Notice className="reports-message">{message}</Notice> : null}
        </div>
      </section>

      {answer ? (
        <ReportBody answer={answer} request={request} busy={busy} onPage={(offset) => setRequest({ ...request, offset })} open={open} />
      ) : error ? (
        <ErrorBox>{error}</ErrorBox>
      ) : (
        <Notice>Consultando SQLite local…</Notice>
      )}
    </section>
  );
}

interface ReportBodyProps {
  answer: ReportAnswer;
  request: ReportRead;
  busy: boolean;
  onPage: (offset: number) => void;
  open: ScreenProps["open"];
}

function ReportBody({ answer, request, busy, onPage, open }: ReportBodyProps) {
  const { columns, rows, conversion, total } = answer;
  const { offset, limit } = request;
  return (
    <>
      <section className="card reports-period" aria-label="Período do relatório">
        <h2>{answer.title}</h2>
        <p className="report-note">{answer.basis}</p>
        <p className="report-note">
          Consulta em {localDateTime(answer.generated_at)} · {countOf(total, "registro", "registros")} nos filtros · {periodExtent(request)}
        </p>
      </section>
      <div className="report-metrics reports-figures">
        {reportFigures(answer, request).map((figure) => (
          <div key={figure.label} className="report-metric">
            <span>{figure.label}</span>
            <strong>{figure.value}</strong>
            {figure.note ? <span>{figure.note}</span> : null}
          </div>
        ))}
      </div>
      {conversion && conversion.untracked_emissions > 0 ? (
        <Notice>
          {conversion.untracked_emissions} orçamento(s) com documento emitido e sem evento de emissão válido no histórico global
          ficaram fora da coorte. Nenhuma data foi presumida.
        </Notice>
      ) : null}
      {answer.undated_approved > 0 ? (
        <Notice>
          {answer.undated_approved} últimas aprovações sem data de decisão registrada ficaram fora do período; não foi atribuída
          uma data presumida.
        </Notice>
      ) : null}
      <section className="card reports-rows">
        <TableScroll className="report-table" label={answer.title}>
          <thead>
            <tr>
              {columns.map((column) => (
                <th key={column.key} className={isNumericFormat(column.format) ? "numeric" : undefined}>
                  {column.label}
                </th>
              ))}
              <th>Consulta</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row, index) => (
              <tr key={typeof row.id === "string" ? row.id : `row-${index}`}>
                {columns.map((column) => (
                  <td key={column.key} className={cellClass(column)}>
                    <Words>{formatCell(row[column.key], column.format)}</Words>
                  </td>
                ))}
                <td>
                  <Button
                    type="button"
                    variant="ghost"
                    size="sm"
                    disabled={busy}
                    onClick={() => open({ kind: "report_row", report: answer.filters.kind, row })}
                  >
                    Consultar no módulo
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </TableScroll>
        {rows.length === 0 ? <p className="reports-empty">Nenhum registro nos filtros selecionados.</p> : null}
        <div className="inventory-pagination">
          <Button
            type="button"
            variant="outline"
            size="sm"
            disabled={busy || offset === 0}
            onClick={() => onPage(Math.max(0, offset - limit))}
          >
            Anteriores
          </Button>
          <span>{pageText(offset, rows.length, total, limit)}</span>
          <Button
            type="button"
            variant="outline"
            size="sm"
            disabled={busy || offset + limit >= total}
            onClick={() => onPage(offset + limit)}
          >
            Próximos
          </Button>
        </div>
      </section>
    </>
  );
}
