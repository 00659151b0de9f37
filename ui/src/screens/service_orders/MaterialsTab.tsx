// "Peças e materiais": the order's materials, its stock reservations and the stock movements
// linked to it.
import { Plus } from "lucide-react";
import { ActionHeader, Button, TableScroll, Words } from "../../kit";
import { labelOf } from "../../lib/labels";
import { movementKindLabels } from "../inventory/inventoryModel";
import { displayDate, displayQuantity, inventoryUnitLabels, materialUnitLabels, type OrderDocument, type OrderMaterial } from "./orderDocument";
import { isClosedStatus, materialStatusLabels } from "./vocabulary";

export function MaterialsTab({
  order,
  busy,
  onNewMaterial,
  onEditMaterial,
  onOpenInventory,
}: {
  order: OrderDocument;
  busy: boolean;
  onNewMaterial: () => void;
  onEditMaterial: (material: OrderMaterial) => void;
  onOpenInventory: () => void;
}) {
  const closed = isClosedStatus(order.status);
  return (
    <>
      <section className="card so-section">
        <div className="card-title">
          <h2>Peças e materiais informados</h2>
          {!closed ? (
            <Button type="button" size="sm" disabled={busy} onClick={onNewMaterial}>
              <Plus size={14} aria-hidden="true" />
              Registrar material
            </Button>
          ) : null}
        </div>
        <p className="so-body muted">Registros operacionais. Não indicam disponibilidade, compra ou baixa de estoque.</p>
        {order.materials.length === 0 ? (
          <p className="so-empty">Nenhuma peça ou material informado.</p>
        ) : (
          <TableScroll label="Peças e materiais informados">
            <thead>
              <tr>
                <th>Descrição</th>
                <th>Quantidade</th>
                <th>Situação</th>
                <th>Observação</th>
                <ActionHeader />
              </tr>
            </thead>
            <tbody>
              {order.materials.map((material) => (
                <tr key={material.id}>
                  <td>
                    <Words>{material.description}</Words>
                    <small className="so-small">{material.source_item_id ? "Item aprovado vinculado" : "Registro operacional"}</small>
                  </td>
                  <td>{`${displayQuantity(material.quantity_milli)} ${labelOf(materialUnitLabels, material.unit)}`}</td>
                  <td>{labelOf(materialStatusLabels, material.status)}</td>
                  <td>
                    <Words>{material.notes}</Words>
                  </td>
                  <td className="table-action">
                    {!closed ? (
                      <Button
                        type="button"
                        variant="outline"
                        size="sm"
                        aria-label={`Editar material ${material.description}`}
                        disabled={busy}
                        onClick={() => onEditMaterial(material)}
                      >
                        Editar material
                      </Button>
                    ) : null}
                  </td>
                </tr>
              ))}
            </tbody>
          </TableScroll>
        )}
      </section>

      <section className="card so-section">
        <div className="card-title">
          <h2>Reservas de estoque</h2>
          <Button type="button" variant="outline" size="sm" disabled={busy} onClick={onOpenInventory}>
            Gerenciar estoque desta OS
          </Button>
        </div>
        <p className="so-body muted">
          Reservar separa o disponível. Consumir baixa o estoque físico. Libere explicitamente o saldo pendente antes de
          encerrar a OS.
        </p>
        {order.stock_reservations.length === 0 ? (
          <p className="so-empty">Nenhuma reserva registrada nesta OS.</p>
        ) : (
          <TableScroll label="Reservas de estoque">
            <thead>
              <tr>
                <th>Produto</th>
                <th>Reserva inicial</th>
                <th>Reservado restante</th>
              </tr>
            </thead>
            <tbody>
              {order.stock_reservations.map((row, index) => (
                <tr key={row.id ?? index}>
                  <td>
                    <Words>{`${row.sku} · ${row.product_name}`}</Words>
                  </td>
                  <td>{`${displayQuantity(row.original_milli ?? 0)} ${labelOf(inventoryUnitLabels, row.unit)}`}</td>
                  <td>{`${displayQuantity(row.remaining_milli ?? 0)} ${labelOf(inventoryUnitLabels, row.unit)}`}</td>
                </tr>
              ))}
            </tbody>
          </TableScroll>
        )}
      </section>

      <section className="card so-section">
        <div className="card-title">
          <h2>Movimentações de estoque vinculadas</h2>
        </div>
        {order.stock_movements.length === 0 ? (
          <p className="so-empty">Nenhuma movimentação de estoque registrada para esta OS.</p>
        ) : (
          <TableScroll label="Movimentações de estoque vinculadas">
            <thead>
              <tr>
                <th>Data</th>
                <th>Produto</th>
                <th>Operação</th>
                <th>Quantidade</th>
                <th>Responsável</th>
              </tr>
            </thead>
            <tbody>
              {order.stock_movements.map((row, index) => (
                <tr key={row.id ?? index}>
                  <td>{displayDate(row.created_at)}</td>
                  <td>
                    <Words>{`${row.sku} · ${row.product_name}`}</Words>
                    {row.notes ? (
                      <small className="so-small">
                        <Words>{row.notes}</Words>
                      </small>
                    ) : null}
                  </td>
                  <td>{labelOf(movementKindLabels, row.kind ?? "")}</td>
                  <td>{`${displayQuantity(row.quantity_milli ?? 0)} ${labelOf(inventoryUnitLabels, row.unit)}`}</td>
                  <td>
                    <Words>{row.employee_name}</Words>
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
