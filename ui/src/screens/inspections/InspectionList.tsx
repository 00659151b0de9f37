// The list mode of the inspections screen: counters over every inspection, the status filter and
// the table of the rows that pass the search and the filters.
import { ArrowLeft, ClipboardCheck, Plus } from "lucide-react";
import { Button, contentTrack, EmptyState, LabelOptions, Loader, Notice, openColumn, type VirtualColumn, VirtualTable } from "../../kit";
import { inspectionNumber, inspectionStatusLabels, localDateTime, type InspectionSummary } from "./inspectionModel";
import { StatusBadge } from "./StatusBadge";

export interface InspectionListProps {
  rows: readonly InspectionSummary[];
  shown: readonly InspectionSummary[];
  loaded: boolean;
  /** The list is being read while these rows, or none yet, are shown. */
  reading: boolean;
  statusFilter: string;
  onStatusFilter: (status: string) => void;
  canCreate: boolean;
  busy: boolean;
  onCreate: () => void;
  onOpen: (row: InspectionSummary) => void;
  /** Set when the list shows one vehicle's inspections. */
  onBackToVehicle: (() => void) | null;
}

/** Date over time, so the column stays narrow: "13/12/2026" / "21:19:47". */
function instant(text: string | null) {
  if (!text) return <small>—</small>;
  const [day, time] = localDateTime(text).split(", ");
  return (
    <>
      <span className="cell-text">{day}</span>
      {time && <small>{time}</small>}
    </>
  );
}
const rowKey = (row: InspectionSummary) => row.id;

export function InspectionList(props: InspectionListProps) {
  const { rows, shown, loaded, busy } = props;
  const count = (status?: string) =>
    loaded ? String(status ? rows.filter((row) => row.status === status).length : rows.length) : "—";

  // The minimums add up to what a 900 px window leaves beside the sidebar (with the narrower
  // cell padding of the style sheet), so "Abrir" stays in view without scrolling sideways.
  const columns: Array<VirtualColumn<InspectionSummary>> = [
    {
      header: "Vistoria / veículo",
      width: contentTrack(124, "1.4fr"),
      cell: (row) => (
        <>
          <strong>
            {inspectionNumber(row.number)} · {row.plate}
          </strong>
          <small>{row.vehicle}</small>
        </>
      ),
    },
    { header: "Cliente", width: contentTrack(40, "1fr"), cell: (row) => <span className="cell-text">{row.customer}</span> },
    { header: "Status", width: contentTrack(78), cell: (row) => <StatusBadge status={row.status} /> },
    { header: "Criada em", width: contentTrack(68, "0.6fr"), cell: (row) => instant(row.created_at) },
    { header: "Concluída em", width: contentTrack(68, "0.6fr"), cell: (row) => instant(row.completed_at) },
    {
      header: "Responsável",
      width: contentTrack(64, "0.8fr"),
      cell: (row) => <span className="cell-text">{row.responsible || "Não informado"}</span>,
    },
    openColumn((row) => `Abrir vistoria ${row.number}`, props.onOpen, busy),
  ];

  return (
    <div className="inspection-list">
      <div className="inspection-toolbar">
        <div>
          <h2>Registro de entrada</h2>
          <p className="muted">Documente as condições do veículo, do recebimento à conclusão.</p>
        </div>
        <Button type="button" onClick={props.onCreate} disabled={!props.canCreate || busy}>
          <Plus size={16} aria-hidden="true" />
          Nova vistoria
        </Button>
      </div>

      <div className="inspection-counters">
        {[
          ["Registradas", count()],
          ["Em andamento", count("draft")],
          ["Concluídas", count("completed")],
        ].map(([label, figure]) => (
          <div className="card inspection-counter" key={label}>
            <span>{label}</span>
            <strong>{figure}</strong>
          </div>
        ))}
      </div>

      <div className="card">
        <div className="inspection-filters">
          <label className="inspection-filter">
            <span>Status</span>
            <select
              aria-label="Status da vistoria"
              value={props.statusFilter}
              onChange={(event) => props.onStatusFilter(event.target.value)}
            >
              <option value="all">Todos os status</option>
              <LabelOptions labels={inspectionStatusLabels} />
            </select>
          </label>
          {props.onBackToVehicle && (
            <Button type="button" variant="outline" size="sm" onClick={props.onBackToVehicle}>
              <ArrowLeft size={15} aria-hidden="true" />
              Voltar à ficha do veículo
            </Button>
          )}
        </div>
        {props.reading ? <Notice icon={<Loader />}>Consultando SQLite…</Notice> : null}
        {shown.length === 0 ? (
          loaded ? (
            <EmptyState
              icon={ClipboardCheck}
              title="Nenhuma vistoria encontrada"
              description="Crie uma vistoria ou ajuste a pesquisa e os filtros."
            />
          ) : (
            <EmptyState
              icon={ClipboardCheck}
              title="Aguardando dados locais"
              description="Abra o aplicativo desktop para consultar as vistorias."
            />
          )
        ) : (
          <VirtualTable label="Vistorias" rows={shown} rowKey={rowKey} columns={columns} />
        )}
      </div>
    </div>
  );
}
