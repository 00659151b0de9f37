// The customer table of the registers, the overview's search results and the settings page.
import { useMemo } from "react";
import { CountPill, VirtualTable, type VirtualColumn } from "../../kit";
import { RecordRowActions } from "../registers/RecordRowActions";
import type { Customer, Vehicle } from "../registers/workspace";

interface CustomerTableProps {
  customers: readonly Customer[];
  /** The vehicles counted per customer. */
  vehicles: readonly Vehicle[];
  onHistory: (customer: Customer) => void;
  onOpen: (customer: Customer) => void;
}

/** The avatar's letters: the first two characters of the name, in upper case. */
export function avatarText(name: string): string {
  return [...name].slice(0, 2).join("").toLocaleUpperCase("pt-BR");
}

const customerKey = (customer: Customer) => customer.id;

export function CustomerTable({ customers, vehicles, onHistory, onOpen }: CustomerTableProps) {
  const vehicleCount = useMemo(() => {
    const counts = new Map<string, number>();
    for (const vehicle of vehicles) counts.set(vehicle.customer_id, (counts.get(vehicle.customer_id) ?? 0) + 1);
    return counts;
  }, [vehicles]);

  // The same columns while the lists and actions stay: rows already drawn then skip a render.
  const columns = useMemo<Array<VirtualColumn<Customer>>>(
    () => [
      {
        header: "Cliente",
        width: "minmax(170px, 2fr)",
        cell: (customer) => (
          <div className="person-cell">
            <span className="avatar" aria-hidden="true">
              {avatarText(customer.name)}
            </span>
            <div>
              <strong>{customer.name}</strong>
              <small>{customer.document || "Documento não informado"}</small>
            </div>
          </div>
        ),
      },
      {
        header: "Contato",
        width: "minmax(140px, 1.5fr)",
        cell: (customer) => (
          <>
            <strong className="cell-regular">{customer.phone || "Sem telefone"}</strong>
            <small>{customer.email || "Sem e-mail"}</small>
          </>
        ),
      },
      {
        header: "Veículos",
        width: "minmax(90px, 0.8fr)",
        cell: (customer) => <CountPill>{vehicleCount.get(customer.id) ?? 0} veículo(s)</CountPill>,
      },
      {
        header: <span className="sr-only">Ação</span>,
        width: "170px",
        className: "table-action",
        cell: (customer) => (
          <RecordRowActions
            historyLabel={`Histórico de ${customer.name}`}
            openLabel={`Abrir cadastro de ${customer.name}`}
            onHistory={() => onHistory(customer)}
            onOpen={() => onOpen(customer)}
          />
        ),
      },
    ],
    [vehicleCount, onHistory, onOpen],
  );

  return <VirtualTable label="Clientes" rows={customers} rowKey={customerKey} columns={columns} />;
}
