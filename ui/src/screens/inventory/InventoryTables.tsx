// The tables of the five tabs and the purchase panel; every action hands a dialog, a history or
// an opening back to the screen.
import { Button, TableScroll, Words } from "../../kit";
import { formatCivilDate, formatTimestamp } from "../../lib/dates";
import { formatCurrency, toBigInt } from "../../lib/decimal";
import {
  isLowStock,
  label,
  movementKindLabels,
  operationalStatuses,
  padNumber,
  productTypeLabels,
  purchaseStatusLabels,
  quantityText,
  unitLabels,
  type Dialog,
  type Movement,
  type Product,
  type Purchase,
  type Reservation,
  type Supplier,
} from "./inventoryModel";

export interface RowActions {
  onDialog: (dialog: Dialog) => void;
  onHistory: (id: string) => void;
  onOpenPurchase: (id: string) => void;
  onOpenOrder: (id: string) => void;
  locked: boolean;
}

/** A grey line under a cell's first line. */
function SubLine({ text }: { text: string | null | undefined }) {
  return (
    <small className="inventory-sub">
      <Words>{text}</Words>
    </small>
  );
}

function Head({ titles }: { titles: string[] }) {
  return (
    <thead>
      <tr>
        {titles.map((title) => (
          <th key={title}>{title}</th>
        ))}
      </tr>
    </thead>
  );
}

/** "Arquivar" ("Restaurar" for an archived record) and "Histórico" of a product or supplier. */
function ArchiveAndHistory({ actions, dialog }: { actions: RowActions; dialog: Extract<Dialog, { kind: "archive" }> }) {
  return (
    <>
      <Button size="sm" variant="ghost" disabled={actions.locked} onClick={() => actions.onDialog(dialog)}>
        {dialog.record.archived_at === null ? "Arquivar" : "Restaurar"}
      </Button>
      <Button size="sm" variant="ghost" onClick={() => actions.onHistory(dialog.record.id)}>
        Histórico
      </Button>
    </>
  );
}

const withUnit = (milli: Product["balance_milli"], unit: string) => `${quantityText(milli)} ${label(unitLabels, unit)}`;

export function ProductsTable({ rows, actions }: { rows: Product[]; actions: RowActions }) {
  const { onDialog, locked } = actions;
  return (
    <TableScroll label="Produtos">
      <Head titles={["Código", "Produto", "Unidade", "Físico", "Reservado", "Disponível", "Mínimo", "Situação", "Ações"]} />
      <tbody>
        {rows.map((row) => {
          const details = [
            label(productTypeLabels, row.product_type) + (row.category ? ` · ${row.category}` : ""),
            row.manufacturer_reference ? `Ref.: ${row.manufacturer_reference}` : "",
            row.location ? `Local: ${row.location}` : "",
          ].filter(Boolean);
          const archived = row.archived_at !== null;
          return (
            <tr key={row.id}>
              <td>
                <Words>{row.sku}</Words>
              </td>
              <td>
                <strong>
                  <Words>{row.name}</Words>
                </strong>
                <SubLine text={details.join(" · ")} />
              </td>
              <td>{label(unitLabels, row.unit)}</td>
              <td className="numeric">{quantityText(row.balance_milli)}</td>
              <td className="numeric">{quantityText(row.reserved_milli)}</td>
              <td className="numeric">{quantityText(row.available_milli)}</td>
              <td className="numeric">{quantityText(row.minimum_milli)}</td>
              <td>
                <span className={`inventory-status${archived ? " is-archived" : isLowStock(row) ? " is-low" : ""}`}>
                  {archived ? "Arquivado" : isLowStock(row) ? "Abaixo do mínimo" : "Ativo"}
                </span>
              </td>
              <td className="inventory-row-actions">
                {!archived ? (
                  <>
                    <Button size="sm" variant="outline" disabled={locked} onClick={() => onDialog({ kind: "product", record: row })}>
                      Editar
                    </Button>
                    <Button size="sm" variant="outline" disabled={locked} onClick={() => onDialog({ kind: "movement", record: row })}>
                      Movimentar
                    </Button>
                    <Button size="sm" variant="outline" disabled={locked} onClick={() => onDialog({ kind: "reserve", record: row })}>
                      Reservar
                    </Button>
                  </>
                ) : null}
                <ArchiveAndHistory actions={actions} dialog={{ kind: "archive", record: row, target: "product" }} />
              </td>
            </tr>
          );
        })}
      </tbody>
    </TableScroll>
  );
}

export function PurchasesTable({ rows, actions }: { rows: Purchase[]; actions: RowActions }) {
  return (
    <TableScroll label="Compras">
      <Head titles={["Pedido", "Fornecedor", "Situação", "Prazo", "Valor", "Ações"]} />
      <tbody>
        {rows.map((row) => (
          <tr key={row.id}>
            <td>{padNumber(row.number)}</td>
            <td>
              <Words>{row.supplier_name}</Words>
            </td>
            <td>{label(purchaseStatusLabels, row.status)}</td>
            <td>{row.due_date ? formatCivilDate(row.due_date) : "Sem prazo"}</td>
            <td className="numeric">{formatCurrency(row.total_cents)}</td>
            <td className="inventory-row-actions">
              <Button size="sm" variant="outline" onClick={() => actions.onOpenPurchase(row.id)}>
                Abrir pedido
              </Button>
            </td>
          </tr>
        ))}
      </tbody>
    </TableScroll>
  );
}

export function SuppliersTable({ rows, actions }: { rows: Supplier[]; actions: RowActions }) {
  const { onDialog, locked } = actions;
  return (
    <TableScroll label="Fornecedores">
      <Head titles={["Fornecedor", "Documento", "Contato", "Situação", "Ações"]} />
      <tbody>
        {rows.map((row) => {
          const archived = row.archived_at !== null;
          return (
            <tr key={row.id}>
              <td>
                <strong>
                  <Words>{row.name}</Words>
                </strong>
              </td>
              <td>
                <Words>{row.document || "Não informado"}</Words>
              </td>
              <td>
                <Words>{row.phone}</Words>
                <SubLine text={row.email} />
              </td>
              <td>{archived ? "Arquivado" : "Ativo"}</td>
              <td className="inventory-row-actions">
                {!archived ? (
                  <Button size="sm" variant="outline" disabled={locked} onClick={() => onDialog({ kind: "supplier", record: row })}>
                    Editar
                  </Button>
                ) : null}
                <ArchiveAndHistory actions={actions} dialog={{ kind: "archive", record: row, target: "supplier" }} />
              </td>
            </tr>
          );
        })}
      </tbody>
    </TableScroll>
  );
}

export function MovementsTable({ rows, actions }: { rows: Movement[]; actions: RowActions }) {
  return (
    <TableScroll label="Movimentações">
      <Head titles={["Data", "Produto", "Movimentação", "Quantidade", "Vínculo", "Responsável", "Ações"]} />
      <tbody>
        {rows.map((row) => (
          <tr key={row.id}>
            <td className="inventory-date">{formatTimestamp(row.created_at)}</td>
            <td>
              <strong>
                <Words>{row.sku}</Words>
              </strong>
              <SubLine text={row.product_name} />
            </td>
            <td>
              {label(movementKindLabels, row.kind)}
              <SubLine text={row.notes} />
            </td>
            <td className="numeric">{withUnit(row.quantity_milli, row.unit)}</td>
            <td>
              {row.order_id && row.order_number !== null ? (
                <Button size="sm" variant="ghost" onClick={() => actions.onOpenOrder(row.order_id!)}>
                  OS {padNumber(row.order_number)}
                </Button>
              ) : row.purchase_id ? (
                "Compra"
              ) : (
                "Manual"
              )}
            </td>
            <td>
              <Words>{row.employee_name}</Words>
            </td>
            <td className="inventory-row-actions">
              {row.kind !== "reversal" && !row.reversed ? (
                <Button
                  size="sm"
                  variant="outline"
                  disabled={actions.locked}
                  onClick={() => actions.onDialog({ kind: "reverse", record: row })}
                >
                  Estornar
                </Button>
              ) : null}
            </td>
          </tr>
        ))}
      </tbody>
    </TableScroll>
  );
}

export function ReservationsTable({ rows, actions }: { rows: Reservation[]; actions: RowActions }) {
  const { onDialog, onHistory, locked } = actions;
  return (
    <TableScroll label="Reservas por OS">
      <Head titles={["Produto", "OS / material", "Inicial", "Reservado restante", "Responsável", "Ações"]} />
      <tbody>
        {rows.map((row) => (
          <tr key={row.id}>
            <td>
              <strong>
                <Words>{row.sku}</Words>
              </strong>
              <SubLine text={row.product_name} />
              <SubLine text={row.notes} />
            </td>
            <td>
              <Button size="sm" variant="ghost" onClick={() => actions.onOpenOrder(row.order_id)}>
                OS {padNumber(row.order_number)}
              </Button>
              <SubLine text={row.material_description ?? "Sem material específico"} />
            </td>
            <td className="numeric">{withUnit(row.original_milli, row.unit)}</td>
            <td className="numeric">{withUnit(row.remaining_milli, row.unit)}</td>
            <td>
              <Words>{row.employee_name}</Words>
            </td>
            <td className="inventory-row-actions">
              {toBigInt(row.remaining_milli) > 0n ? (
                <>
                  <Button
                    size="sm"
                    variant="outline"
                    disabled={locked || !operationalStatuses.includes(row.order_status)}
                    onClick={() => onDialog({ kind: "consume", record: row })}
                  >
                    Consumir
                  </Button>
                  <Button size="sm" variant="outline" disabled={locked} onClick={() => onDialog({ kind: "release", record: row })}>
                    Liberar
                  </Button>
                </>
              ) : null}
              <Button size="sm" variant="ghost" onClick={() => onHistory(row.id)}>
                Histórico
              </Button>
            </td>
          </tr>
        ))}
      </tbody>
    </TableScroll>
  );
}

export function PurchasePanel({ purchase, actions, onClose }: { purchase: Purchase; actions: RowActions; onClose: () => void }) {
  const { onDialog, onHistory, locked } = actions;
  const status = purchase.status;
  return (
    <section className="inventory-detail inventory-purchase" aria-label="Pedido de compra">
      <div className="inventory-purchase-head">
        <h2>
          Pedido {padNumber(purchase.number)} · {label(purchaseStatusLabels, status)}
        </h2>
        <Button size="sm" variant="ghost" onClick={onClose}>
          Fechar pedido
        </Button>
      </div>
      <p>
        {purchase.supplier_name} · {formatCurrency(purchase.total_cents)}
      </p>
      {purchase.notes ? <p className="muted">{purchase.notes}</p> : null}
      <TableScroll label="Itens do pedido">
        <Head titles={["Produto", "Unidade", "Pedido", "Recebido", "Saldo", "Custo unitário"]} />
        <tbody>
          {purchase.items.map((line) => (
            <tr key={line.id}>
              <td>
                <Words>{line.description}</Words>
              </td>
              <td>{label(unitLabels, line.unit)}</td>
              <td className="numeric">{quantityText(line.quantity_milli)}</td>
              <td className="numeric">{quantityText(line.received_milli)}</td>
              <td className="numeric">{quantityText(toBigInt(line.quantity_milli) - toBigInt(line.received_milli))}</td>
              <td className="numeric">{formatCurrency(line.unit_cost_cents)}</td>
            </tr>
          ))}
        </tbody>
      </TableScroll>
      <div className="inventory-actions">
        {status === "draft" ? (
          <>
            <Button size="sm" variant="outline" disabled={locked} onClick={() => onDialog({ kind: "purchase", record: purchase })}>
              Editar pedido
            </Button>
            <Button
              size="sm"
              disabled={locked}
              onClick={() => onDialog({ kind: "purchase_status", record: purchase, status: "ordered" })}
            >
              Confirmar pedido
            </Button>
          </>
        ) : null}
        {status === "ordered" || status === "partial" ? (
          <Button size="sm" disabled={locked} onClick={() => onDialog({ kind: "receipt", record: purchase })}>
            Receber itens
          </Button>
        ) : null}
        {["draft", "ordered", "partial"].includes(status) ? (
          <Button
            size="sm"
            variant="outline"
            disabled={locked}
            onClick={() => onDialog({ kind: "purchase_status", record: purchase, status: "cancelled" })}
          >
            Cancelar saldo
          </Button>
        ) : null}
        <Button size="sm" variant="ghost" onClick={() => onHistory(purchase.id)}>
          Histórico
        </Button>
      </div>
    </section>
  );
}
