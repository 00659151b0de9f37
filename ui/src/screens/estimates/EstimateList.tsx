// List mode of the estimates screen: the four figures, the filters and the table of every
// estimate's latest revision.
import { FilePlus2, FileText, RefreshCw } from "lucide-react";
import { useMemo } from "react";
import { Button, type CellLine, contentTrack, digitVariants, EmptyState, LabelOptions, Loader, Notice, openColumn, type VirtualColumn, VirtualTable, FormattedInput } from "../../kit";
import { formatCivilDate, todayCivil } from "../../lib/dates";
import { formatCurrency, longestScaled } from "../../lib/decimal";
import { labelOf, revisionStatusLabels } from "../../lib/labels";
import { useFoldedAhead } from "../../lib/useFoldedAhead";
import { estimateSearchText, isExpired, listFigures, shownRows, sixDigits, type EstimateSummary, type ListFilters } from "./estimateModel";

const rowKey = (row: EstimateSummary) => row.id;

// The lines of the text columns, the same from render to render (the list sizes its columns from them).
type Lines = ReadonlyArray<CellLine<EstimateSummary>>;
const numberLines: Lines = [
  { tag: "strong", text: (row) => `#${sixDigits(row.number)}` },
  { tag: "small", text: (row) => `Revisão ${row.revision}` },
];
const customerLines: Lines = [{ text: (row) => row.customer }];
const vehicleLines: Lines = [
  { tag: "strong", text: (row) => row.plate },
  { tag: "small", text: (row) => row.vehicle },
];
/** Dates are sized by their shape: formatting six figures of them at every change would cost more. */
const dates = () => digitVariants("00/00/0000");
const issueLines: Lines = [{ text: (row) => formatCivilDate(row.issue_date), widest: dates }];
/** The validity's lines as of `today`, the same all day long. */
let validity: { today: string; lines: Lines } | null = null;
function validityLines(today: string): Lines {
  if (validity?.today !== today) {
    validity = {
      today,
      lines: [
        { text: (row) => formatCivilDate(row.valid_until), widest: dates },
        { tag: "small", className: "estimates-expired", text: (row) => (isExpired(row, today) ? "Prazo expirado" : null), widest: () => ["Prazo expirado"] },
      ],
    };
  }
  return validity.lines;
}
const valueLines: Lines = [
  { text: (row) => formatCurrency(row.total), widest: (rows) => digitVariants(formatCurrency(longestScaled(rows, (row) => row.total))) },
];

export interface EstimateListProps {
  rows: EstimateSummary[];
  loaded: boolean;
  /** The list is being read while these rows, or none yet, are shown. */
  reading: boolean;
  filters: ListFilters;
  onFilters: (filters: ListFilters) => void;
  busy: boolean;
  canStart: boolean;
  onNew: () => void;
  onReload: () => void;
  onOpen: (id: string) => void;
}

export function EstimateList({ rows, loaded, reading, filters, onFilters, busy, canStart, onNew, onReload, onOpen }: EstimateListProps) {
  const { query, status, from, until } = filters;
  // Ten years of estimates run to six figures: the figures and the filtered rows are worked out
  // once per answer or filter, not at every render (a busy flag or a notice renders again).
  const figures = useMemo(() => listFigures(rows), [rows]);
  const shown = useMemo(() => shownRows(rows, { query, status, from, until }), [rows, query, status, from, until]);
  // Folded while the list is shown: the first key typed finds every row ready.
  useFoldedAhead(rows, estimateSearchText);
  const today = todayCivil();
  const validityOfToday = validityLines(today);
  const columns: Array<VirtualColumn<EstimateSummary>> = [
    { header: "Número / revisão", lines: numberLines },
    { header: "Cliente", lines: customerLines },
    { header: "Veículo", lines: vehicleLines },
    { header: "Emissão", lines: issueLines },
    { header: "Validade", lines: validityOfToday },
    { header: "Valor", lines: valueLines },
    {
      header: "Situação",
      width: contentTrack(92),
      cell: (row) => <span className={`status-badge estimates-status-${row.status}`}>{labelOf(revisionStatusLabels, row.status)}</span>,
    },
    openColumn((row) => `Abrir orçamento ${row.number}`, (row) => onOpen(row.id), busy),
  ];
  const figure = (value: string | number) => (loaded ? String(value) : "—");
  return (
    <>
      <section className="card estimates-intro">
        <div>
          <h2>Propostas da oficina</h2>
          <p className="estimates-note">Valores aprovados representam propostas, não recebimentos.</p>
        </div>
        <Button type="button" disabled={!canStart || busy} onClick={onNew}>
          <FilePlus2 size={16} aria-hidden="true" />
          Novo orçamento
        </Button>
      </section>

      <div className="estimates-figures">
        <div className="estimates-figure">
          <span>Total de orçamentos</span>
          <strong>{figure(figures.count)}</strong>
        </div>
        <div className="estimates-figure">
          <span>Em aberto</span>
          <strong>{figure(figures.open)}</strong>
        </div>
        <div className="estimates-figure">
          <span>Aprovados</span>
          <strong>{figure(figures.approved)}</strong>
        </div>
        <div className="estimates-figure">
          <span>Propostas aprovadas</span>
          <strong>{figure(formatCurrency(figures.approvedCents))}</strong>
        </div>
      </div>

      <section className="card">
        <div className="inventory-filters estimates-filters">
          <label className="inventory-field">
            <span>Situação do orçamento</span>
            <select value={filters.status} onChange={(event) => onFilters({ ...filters, status: event.target.value })}>
              <option value="all">Todas</option>
              <LabelOptions labels={revisionStatusLabels} />
            </select>
          </label>
          <label className="inventory-field">
            <span>Emissão a partir de</span>
            <FormattedInput kind="date" standalone value={filters.from} onChange={(typed) => onFilters({ ...filters, from: typed })} />
          </label>
          <label className="inventory-field">
            <span>Emissão até</span>
            <FormattedInput kind="date" standalone value={filters.until} onChange={(typed) => onFilters({ ...filters, until: typed })} />
          </label>
          <Button type="button" variant="outline" size="sm" disabled={busy || !canStart} onClick={onReload}>
            <RefreshCw size={14} aria-hidden="true" />
            Atualizar lista
          </Button>
        </div>
        {reading ? <Notice icon={<Loader />}>Consultando SQLite…</Notice> : null}
        {shown.length === 0 ? (
          loaded ? (
            <EmptyState icon={FileText} title="Nenhum orçamento encontrado" description="Crie uma proposta ou ajuste a busca e os filtros." />
          ) : (
            <EmptyState icon={FileText} title="Aguardando dados locais" description="Abra o aplicativo desktop para consultar o SQLite." />
          )
        ) : (
          <VirtualTable label="Orçamentos" className="estimates-table" rows={shown} sizedBy={rows} rowKey={rowKey} columns={columns} />
        )}
      </section>
    </>
  );
}
