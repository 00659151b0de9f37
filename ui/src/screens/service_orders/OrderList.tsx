// The list face of the service orders: toolbar, counters over every order, filters and the table.
import { ClipboardList, Plus } from "lucide-react";
import { ActionHeader, Button, EmptyState, Notice, TableScroll } from "../../kit";
import { LabelOptions } from "./OrderDialog";
import { displayDate } from "./orderDocument";
import { OrderStatusBadge } from "./OrderStatusBadge";
import { filterOrders, orderStatusLabels, sixDigits, type OrderListRow } from "./vocabulary";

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

export function OrderList({
  rows,
  loaded,
  busy,
  query,
  filters,
  onFilters,
  onCreate,
  onOpen,
}: {
  rows: readonly OrderListRow[];
  loaded: boolean;
  busy: boolean;
  query: string;
  filters: ListFilters;
  onFilters: (filters: ListFilters) => void;
  onCreate: () => void;
  onOpen: (id: string) => void;
}) {
  const shown = filterOrders(rows, query, filters.status, filters.from, filters.until);
  return (
    <>
      <div className="inventory-toolbar">
        <div>
          <p className="eyebrow">EXECUÇÃO DA VEZIVUD</p>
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
            <strong>{loaded ? rows.filter((row) => status === null || row.status === status).length : "—"}</strong>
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
            <input type="date" value={filters.from} onChange={(event) => onFilters({ ...filters, from: event.target.value })} />
          </label>
          <label className="inventory-field">
            <span>Até</span>
            <input type="date" value={filters.until} onChange={(event) => onFilters({ ...filters, until: event.target.value })} />
          </label>
          <p className="muted so-hint">Pesquise pelo campo de busca no cabeçalho.</p>
        </div>
        {!loaded ? (
          <Notice>Consultando SQLite…</Notice>
        ) : shown.length === 0 ? (
          <EmptyState
            icon={ClipboardList}
            title="Nenhuma OS encontrada"
            description="Crie uma OS avulsa ou selecione uma revisão aprovada."
          />
        ) : (
          <TableScroll label="Ordens de Serviço">
            <thead>
              <tr>
                <th>OS</th>
                <th>Cliente</th>
                <th>Veículo / placa</th>
                <th>Abertura</th>
                <th>Responsável</th>
                <th>Status</th>
                <th>Previsão</th>
                <th>Orçamento</th>
                <ActionHeader />
              </tr>
            </thead>
            <tbody>
              {shown.map((row) => (
                <tr key={row.id}>
                  <td>
                    <strong>{sixDigits(row.number)}</strong>
                  </td>
                  <td>{row.customer ?? ""}</td>
                  <td>
                    {row.vehicle ?? ""}
                    <small className="so-small">{row.plate ?? ""}</small>
                  </td>
                  <td>{displayDate(row.created_at)}</td>
                  <td>{row.employee_name || "Não atribuído"}</td>
                  <td>
                    <OrderStatusBadge status={row.status} />
                  </td>
                  <td>{displayDate(row.due_date)}</td>
                  <td>
                    {row.estimate_number === null
                      ? "Avulsa"
                      : `${sixDigits(row.estimate_number)} / R${row.estimate_revision ?? ""}`}
                  </td>
                  <td className="table-action">
                    <Button
                      type="button"
                      variant="outline"
                      size="sm"
                      aria-label={`Abrir OS ${sixDigits(row.number)}`}
                      disabled={busy}
                      onClick={() => onOpen(row.id)}
                    >
                      Abrir
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
          </TableScroll>
        )}
      </section>
    </>
  );
}
