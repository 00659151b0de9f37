// The list mode of the inspections screen: counters over every inspection, the status filter and
// the table of the rows that pass the search and the filters.
import { ArrowLeft, ClipboardCheck, Plus } from "lucide-react";
import { Button, type CellLine, contentTrack, digitVariants, EmptyState, LabelOptions, Loader, Notice, openColumn, type VirtualColumn, VirtualTable } from "../../kit";
import { useFoldedAhead } from "../../lib/useFoldedAhead";
import { inspectionNumber, inspectionSearchText, inspectionStatusLabels, localDateTime, type InspectionSummary } from "./inspectionModel";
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

/** Date over time, so the column stays narrow: "13/12/2026" / "21:19:47"; "—" when there is none. */
function instantLines(instant: (row: InspectionSummary) => string | null): Lines {
  const parts = (row: InspectionSummary) => {
    const text = instant(row);
    return text ? localDateTime(text).split(", ") : [null, "—"];
  };
  return [
    // Sized by their shape: formatting every inspection's dates at each change would cost more.
    { text: (row) => parts(row)[0], widest: () => digitVariants("00/00/0000") },
    { tag: "small", text: (row) => parts(row)[1], widest: () => [...digitVariants("00:00:00"), "—"] },
  ];
}

// The lines of the text columns, the same from render to render (the list sizes its columns from them).
type Lines = ReadonlyArray<CellLine<InspectionSummary>>;
const inspectionLines: Lines = [
  { tag: "strong", text: (row) => `${inspectionNumber(row.number)} · ${row.plate}` },
  { tag: "small", text: (row) => row.vehicle },
];
const customerLines: Lines = [{ text: (row) => row.customer }];
const createdLines = instantLines((row) => row.created_at);
const completedLines = instantLines((row) => row.completed_at);
const responsibleLines: Lines = [{ text: (row) => row.responsible || "Não informado" }];
const rowKey = (row: InspectionSummary) => row.id;

export function InspectionList(props: InspectionListProps) {
  const { rows, shown, loaded, busy } = props;
  // Folded while the list is shown: the first key typed finds every row ready.
  useFoldedAhead(rows, inspectionSearchText);
  const count = (status?: string) =>
    loaded ? String(status ? rows.filter((row) => row.status === status).length : rows.length) : "—";

  const columns: Array<VirtualColumn<InspectionSummary>> = [
    { header: "Vistoria / veículo", lines: inspectionLines },
    { header: "Cliente", lines: customerLines },
    { header: "Status", width: contentTrack(78), cell: (row) => <StatusBadge status={row.status} /> },
    { header: "Criada em", lines: createdLines },
    { header: "Concluída em", lines: completedLines },
    { header: "Responsável", lines: responsibleLines },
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
          <VirtualTable label="Vistorias" rows={shown} sizedBy={rows} rowKey={rowKey} columns={columns} />
        )}
      </div>
    </div>
  );
}
