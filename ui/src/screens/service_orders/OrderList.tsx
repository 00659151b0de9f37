// The list face of the service orders: toolbar, counters over every order, filters and the table.
import { ClipboardList, Plus } from "lucide-react";
import { useMemo } from "react";
import { Button, type CellLine, contentTrack, digitVariants, EmptyState, LabelOptions, Loader, Notice, openColumn, type VirtualColumn, VirtualTable, FormattedInput } from "../../kit";
import { displayDate, notInformed } from "./orderDocument";
import { OrderStatusBadge } from "./OrderStatusBadge";
import { useFoldedAhead } from "../../lib/useFoldedAhead";
import { filterOrders, orderSearchText, orderStatusLabels, sixDigits, type OrderListRow } from "./vocabulary";

export interface ListFilters {
  status: string;
  from: string;
  until: string;
}

const counters: ReadonlyArray<{ label: string; status: string | null }> = [
  { label: "Total de OS", status: null },
  { label: "Aguardando início", status: "open" },
  { label: "Em execução", status: "in_progress" },
  { label: "Aguardando peças", status: "waiting_parts" },
  { label: "Concluídas", status: "completed" },
  { label: "Entregues", status: "delivered" },
];

const rowKey = (row: OrderListRow) => row.id;

/** A date with its time ("10/03/2026, 14:05:09") on two lines, so a narrow column cuts neither. */
function dateAndTime(text: string): [string, string | null] {
  const split = text.indexOf(", ");
  return split < 0 ? [text, null] : [text.slice(0, split), text.slice(split + 2)];
}

// The lines of the text columns, the same from render to render (the list sizes its columns from them).
type Lines = ReadonlyArray<CellLine<OrderListRow>>;
const numberLines: Lines = [{ tag: "strong", text: (row) => sixDigits(row.number) }];
const customerLines: Lines = [{ text: (row) => row.customer }];
const vehicleLines: Lines = [
  { text: (row) => row.vehicle },
  { tag: "small", className: "so-small", text: (row) => row.plate },
];
// Dates are sized by their shape: formatting six figures of them at every change would cost more.
const openedLines: Lines = [
  { text: (row) => dateAndTime(displayDate(row.created_at))[0], widest: () => digitVariants("00/00/0000") },
  { tag: "small", className: "so-small", text: (row) => dateAndTime(displayDate(row.created_at))[1], widest: () => digitVariants("00:00:00") },
];
const employeeLines: Lines = [{ text: (row) => row.employee_name || "Não atribuído" }];
const dueLines: Lines = [{ text: (row) => displayDate(row.due_date), widest: () => [...digitVariants("00/00/0000"), notInformed] }];
const estimateLines: Lines = [
  { text: (row) => (row.estimate_number === null ? "Avulsa" : `${sixDigits(row.estimate_number)} / R${row.estimate_revision ?? ""}`) },
];

/** How many rows hold each status, in one pass. */
function statusCounts(rows: readonly OrderListRow[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const row of rows) counts.set(row.status, (counts.get(row.status) ?? 0) + 1);
  return counts;
}

export function OrderList({
  rows,
  loaded,
  reading,
  busy,
  query,
  filters,
  onFilters,
  onCreate,
  onOpen,
}: {
  rows: readonly OrderListRow[];
  loaded: boolean;
  /** A newer list is being read while these rows are shown. */
  reading: boolean;
  busy: boolean;
  query: string;
  filters: ListFilters;
  onFilters: (filters: ListFilters) => void;
  onCreate: () => void;
  onOpen: (id: string) => void;
}) {
  // Ten years of orders run to six figures: the counts and the filtered rows are worked out once
  // per answer or filter, not at every render (a busy flag or a notice renders again).
  const counts = useMemo(() => statusCounts(rows), [rows]);
  const { status: wanted, from, until } = filters;
  const shown = useMemo(() => filterOrders(rows, query, wanted, from, until), [rows, query, wanted, from, until]);
  // Folded while the list is shown: the first key typed finds every row ready.
  useFoldedAhead(rows, orderSearchText);
  const columns: Array<VirtualColumn<OrderListRow>> = [
    { header: "OS", lines: numberLines },
    { header: "Cliente", lines: customerLines },
    { header: "Veículo / placa", lines: vehicleLines },
    { header: "Abertura", lines: openedLines },
    { header: "Responsável", lines: employeeLines },
    { header: "Status", width: contentTrack(128), cell: (row) => <OrderStatusBadge status={row.status} /> },
    { header: "Previsão", lines: dueLines },
    { header: "Orçamento", lines: estimateLines },
    openColumn((row) => `Abrir OS ${sixDigits(row.number)}`, (row) => onOpen(row.id), busy),
  ];
  return (
    <>
      <div className="inventory-toolbar">
        <div>
          <p className="eyebrow">EXECUÇÃO DA OFICINA</p>
          <h2 className="so-title">Ordens de Serviço</h2>
          <p className="muted">Do serviço aprovado à entrega do veículo, com histórico local.</p>
        </div>
        <Button type="button" disabled={!loaded || busy} onClick={onCreate}>
          <Plus size={16} aria-hidden="true" />
          Nova OS
        </Button>
      </div>

      <div className="so-counters">
        {counters.map(({ label, status }) => (
          <div key={label} className="inventory-metric">
            <span>{label}</span>
            <strong>{loaded ? (status === null ? rows.length : (counts.get(status) ?? 0)) : "—"}</strong>
          </div>
        ))}
      </div>

      <section className="card">
        <div className="inventory-filters">
          <label className="inventory-field">
            <span>Status</span>
            <select value={filters.status} onChange={(event) => onFilters({ ...filters, status: event.target.value })}>
              <option value="all">Todos</option>
              <LabelOptions labels={orderStatusLabels} />
            </select>
          </label>
          <label className="inventory-field">
            <span>Abertura de</span>
            <FormattedInput kind="date" standalone value={filters.from} onChange={(typed) => onFilters({ ...filters, from: typed })} />
          </label>
          <label className="inventory-field">
            <span>Até</span>
            <FormattedInput kind="date" standalone value={filters.until} onChange={(typed) => onFilters({ ...filters, until: typed })} />
          </label>
          <p className="muted so-hint">Pesquise pelo campo de busca no cabeçalho.</p>
        </div>
        {loaded && reading ? <Notice icon={<Loader />}>Consultando SQLite…</Notice> : null}
        {!loaded ? (
          <Notice icon={<Loader />}>Consultando SQLite…</Notice>
        ) : shown.length === 0 ? (
          <EmptyState
            icon={ClipboardList}
            title="Nenhuma OS encontrada"
            description="Crie uma OS avulsa ou selecione uma revisão aprovada."
          />
        ) : (
          <VirtualTable label="Ordens de Serviço" className="so-list-table" rows={shown} sizedBy={rows} rowKey={rowKey} columns={columns} />
        )}
      </section>
    </>
  );
}
