// "Prazos e entregas de OS": the service orders ready for delivery or past their civil due
// date, 50 a page, whatever the agenda's filters.
import { useMemo } from "react";
import { Button, TableScroll, Words } from "../../kit";
import { formatCivilDate, isCivilDate } from "../../lib/dates";
import { labelOf } from "../../lib/labels";
import {
  deliveryLists,
  orderNumber,
  orderPageSize,
  orderStatusLabels,
  type DeliveryMode,
  type OrderRow,
} from "./deliveryLists";

export function OrdersPanel({
  orders,
  today,
  mode,
  page,
  onMode,
  onPage,
  onOpenOrder,
}: {
  /** Null while the orders are not loaded. */
  orders: readonly OrderRow[] | null;
  today: string;
  mode: DeliveryMode | null;
  page: number;
  onMode: (mode: DeliveryMode | null) => void;
  onPage: (page: number) => void;
  onOpenOrder: (id: string) => void;
}) {
  // Worked out once per answer and day: the whole order list runs to a hundred thousand rows.
  const ready = useMemo(() => (orders ? deliveryLists(orders, "ready", today) : []), [orders, today]);
  const overdue = useMemo(() => (orders ? deliveryLists(orders, "overdue", today) : []), [orders, today]);
  const list = mode === "ready" ? ready : mode === "overdue" ? overdue : [];
  const shown = list.slice(page * orderPageSize, (page + 1) * orderPageSize);
  return (
    <section className="card agenda-orders" aria-label="Prazos e entregas de OS">
      <div className="card-title">
        <div>
          <h2>Prazos e entregas de OS</h2>
          <p className="card-subtitle">
            Prazos civis da OS não reservam horário na Agenda. Consulta de todas as OS, independente dos filtros de
            atendimento.
          </p>
        </div>
        {orders ? (
          <div className="inventory-actions">
            <Button type="button" variant={mode === "ready" ? "default" : "outline"} size="sm" onClick={() => onMode("ready")}>
              OS prontas para entrega · {ready.length}
            </Button>
            <Button type="button" variant={mode === "overdue" ? "default" : "outline"} size="sm" onClick={() => onMode("overdue")}>
              OS com prazo em atraso · {overdue.length}
            </Button>
            {mode ? (
              <Button type="button" variant="ghost" size="sm" onClick={() => onMode(null)}>
                Fechar consulta de OS
              </Button>
            ) : null}
          </div>
        ) : null}
      </div>
      {!orders ? (
        <p className="agenda-orders-note">Consulta de OS indisponível ou carregando. Use Atualizar agenda para conferir.</p>
      ) : null}
      {orders && mode ? (
        <>
          <p className="agenda-orders-note">
            {list.length} OS encontradas · página {page + 1} · até 50 por página.
          </p>
          {shown.length === 0 ? (
            <p className="agenda-orders-note">Nenhuma OS nessa situação.</p>
          ) : (
            <TableScroll label={mode === "ready" ? "OS prontas para entrega" : "OS com prazo em atraso"}>
              <thead>
                <tr>
                  <th>OS</th>
                  <th>Cliente / veículo</th>
                  <th>Prazo civil</th>
                  <th>Situação</th>
                  <th>Ação</th>
                </tr>
              </thead>
              <tbody>
                {shown.map((order) => (
                  <tr key={order.id}>
                    <td>
                      <strong>{orderNumber(order.number)}</strong>
                    </td>
                    <td>
                      <strong>
                        <Words>{order.customer}</Words>
                      </strong>
                      <small>
                        <Words>{`${order.vehicle ?? ""} · ${order.plate ?? ""}`}</Words>
                      </small>
                    </td>
                    <td>{isCivilDate(order.due_date) ? formatCivilDate(order.due_date) : "Não informado"}</td>
                    <td>{labelOf(orderStatusLabels, order.status)}</td>
                    <td>
                      <Button type="button" variant="ghost" size="sm" onClick={() => onOpenOrder(order.id)}>
                        Abrir OS {orderNumber(order.number)}
                      </Button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </TableScroll>
          )}
          <div className="inventory-pagination">
            <Button type="button" variant="outline" size="sm" disabled={page === 0} onClick={() => onPage(page - 1)}>
              OS anteriores
            </Button>
            <Button
              type="button"
              variant="outline"
              size="sm"
              disabled={(page + 1) * orderPageSize >= list.length}
              onClick={() => onPage(page + 1)}
            >
              Próximas OS
            </Button>
          </div>
        </>
      ) : null}
    </section>
  );
}
