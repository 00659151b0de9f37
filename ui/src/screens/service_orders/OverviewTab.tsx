// "Visão geral" of an order: responsible, origin, delivery, notes, inspection, the approved
// commercial reference and the finance place.
import { Button, TableScroll, Words } from "../../kit";
import { formatCurrency } from "../../lib/decimal";
import { estimateUnitLabels, labelOf } from "../../lib/labels";
import { displayDate, displayQuantity, type OrderDocument } from "./orderDocument";
import { isClosedStatus, sixDigits } from "./vocabulary";

export function OverviewTab({
  order,
  busy,
  onEditHeader,
  onOpenInspection,
  finance,
}: {
  order: OrderDocument;
  busy: boolean;
  onEditHeader: () => void;
  onOpenInspection: (id: string) => void;
  finance: React.ReactNode;
}) {
  const source = order.source_snapshot;
  const inspection = order.identity.inspection;
  const inspectionFacts = [inspection?.inspected_at && displayDate(inspection.inspected_at), inspection?.responsible].filter(Boolean);
  const items = source?.snapshot?.data?.items ?? [];
  return (
    <>
      <section className="card so-section">
        <div className="card-title">
          <h2>Visão geral</h2>
          {!isClosedStatus(order.status) ? (
            <Button type="button" variant="outline" size="sm" disabled={busy} onClick={onEditHeader}>
              Editar dados operacionais
            </Button>
          ) : null}
        </div>
        <div className="so-body">
          <dl className="so-facts">
            <div>
              <dt>Responsável</dt>
              <dd>{order.employee_name || "Não atribuído"}</dd>
            </div>
            <div>
              <dt>Origem</dt>
              <dd>{source ? `Orçamento ${sixDigits(source.number)} / revisão ${source.revision} aprovada` : "OS avulsa"}</dd>
            </div>
            <div>
              <dt>Entrega</dt>
              <dd>{order.delivered_at ? `${displayDate(order.delivered_at)} — ${order.delivered_name ?? ""}` : "Ainda não registrada"}</dd>
            </div>
          </dl>
          <p className="so-notes">{order.notes || "Sem observações operacionais."}</p>
          <p className="muted">
            Entrega não significa pagamento recebido. Nenhuma baixa de estoque ou movimentação financeira é gerada.
          </p>
          {order.inspection_id ? (
            <div className="so-inspection">
              <span>
                {`Vistoria ${sixDigits(inspection?.number ?? 0)}`}
                {inspectionFacts.length ? ` — ${inspectionFacts.join(" · ")}` : ""}
              </span>
              <Button type="button" variant="outline" size="sm" onClick={() => onOpenInspection(order.inspection_id!)}>
                Abrir vistoria e fotografias
              </Button>
            </div>
          ) : null}
        </div>
      </section>
      {source ? (
        <section className="card so-section">
          <div className="card-title">
            <h2>Referência comercial aprovada — somente consulta</h2>
          </div>
          <p className="so-body muted">
            As mudanças operacionais não alteram preços ou aprovam serviços adicionais. Para novo preço ou autorização,
            registre uma nova proposta ou revisão comercial.
          </p>
          <TableScroll label="Referência comercial aprovada">
            <thead>
              <tr>
                <th>Item aprovado</th>
                <th>Quantidade</th>
                <th>Valor unitário</th>
              </tr>
            </thead>
            <tbody>
              {items.map((item, index) => (
                <tr key={index}>
                  <td>
                    <Words>{item.description}</Words>
                  </td>
                  <td>{`${displayQuantity(item.quantity_milli)} ${labelOf(estimateUnitLabels, item.unit)}`}</td>
                  <td>{formatCurrency(item.price_cents)}</td>
                </tr>
              ))}
            </tbody>
          </TableScroll>
        </section>
      ) : null}
      {finance}
    </>
  );
}
