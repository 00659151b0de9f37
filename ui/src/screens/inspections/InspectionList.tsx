// The list mode of the inspections screen: counters over every inspection, the status filter and
// the table of the rows that pass the search and the filters.
import { ArrowLeft, ClipboardCheck, Plus } from "lucide-react";
import { Button, EmptyState, VirtualTable, type VirtualColumn } from "../../kit";
import { inspectionNumber, inspectionStatusLabels, localDateTime, type InspectionSummary } from "./inspectionModel";
import { StatusBadge } from "./StatusBadge";

export interface InspectionListProps {
  rows: readonly InspectionSummary[];
  shown: readonly InspectionSummary[];
  loaded: boolean;
  statusFilter: string;
  onStatusFilter: (status: string) => void;
  canCreate: boolean;
  busy: boolean;
  onCreate: () => void;
  onOpen: (row: InspectionSummary) => void;
  /** Set when the list shows one vehicle's inspections. */
  onBackToVehicle: (() => void) | null;
}

const instant = (text: string | null) => (text ? localDateTime(text) : "—");
const rowKey = (row: InspectionSummary) => row.id;

export function InspectionList(props: InspectionListProps) {
  const { rows, shown, loaded, busy } = props;
  const count = (status?: string) =>
    loaded ? String(status ? rows.filter((row) => row.status === status).length : rows.length) : "—";

  const columns: Array<VirtualColumn<InspectionSummary>> = [
    {
      header: "Vistoria / veículo",
      width: "minmax(190px, 1.4fr)",
      cell: (row) => (
        <>
          <strong>
            {inspectionNumber(row.number)} · {row.plate}
          </strong>
          <small>{row.vehicle}</small>
        </>
      ),
    },
    { header: "Cliente", width: "minmax(130px, 1fr)", cell: (row) => <span className="cell-text">{row.customer}</span> },
    { header: "Status", width: "110px", cell: (row) => <StatusBadge status={row.status} /> },
    { header: "Criada em", width: "minmax(120px, 0.8fr)", cell: (row) => <small>{instant(row.created_at)}</small> },
    { header: "Concluída em", width: "minmax(120px, 0.8fr)", cell: (row) => <small>{instant(row.completed_at)}</small> },
    {
      header: "Responsável",
      width: "minmax(110px, 0.8fr)",
      cell: (row) => <span className="cell-text">{row.responsible || "Não informado"}</span>,
    },
    {
      header: <span className="sr-only">Ação</span>,
      width: "90px",
      className: "table-action",
      cell: (row) => (
        <Button
          type="button"
          variant="outline"
          size="sm"
          aria-label={`Abrir vistoria ${row.number}`}
          disabled={busy}
          onClick={() => props.onOpen(row)}
        >
          Abrir
        </Button>
      ),
    },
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
              {Object.entries(inspectionStatusLabels).map(([code, label]) => (
                <option key={code} value={code}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          {props.onBackToVehicle && (
            <Button type="button" variant="outline" size="sm" onClick={props.onBackToVehicle}>
              <ArrowLeft size={15} aria-hidden="true" />
              Voltar à ficha do veículo
            </Button>
          )}
        </div>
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
              description="Abra o aplicativo Windows para consultar as vistorias."
            />
          )
        ) : (
          <VirtualTable label="Vistorias" rows={shown} rowKey={rowKey} columns={columns} />
        )}
      </div>
    </div>
  );
}
