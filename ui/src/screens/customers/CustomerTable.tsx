// The customer table of the registers, the overview's search results and the settings page.
import { useMemo } from "react";
import { VirtualTable, type VirtualColumn } from "../../kit";
import { RecordRowActions, recordActionsTrack } from "../registers/RecordRowActions";
import type { Customer, Vehicle } from "../registers/workspace";

interface CustomerTableProps {
  customers: readonly Customer[];
  /** The register the customers are found in: the columns are sized by all of it. */
  register: readonly Customer[];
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

export function CustomerTable({ customers, register, vehicles, onHistory, onOpen }: CustomerTableProps) {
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
        avatar: (customer) => avatarText(customer.name),
        lines: [
          { tag: "strong", text: (customer) => customer.name },
          { tag: "small", text: (customer) => customer.document || "Documento não informado" },
        ],
      },
      {
        header: "Contato",
        lines: [
          { tag: "strong", className: "cell-regular", text: (customer) => customer.phone || "Sem telefone" },
          { tag: "small", text: (customer) => customer.email || "Sem e-mail" },
        ],
      },
      {
        header: "Veículos",
        lines: [{ className: "count-pill", text: (customer) => `${vehicleCount.get(customer.id) ?? 0} veículo(s)` }],
      },
      {
        header: <span className="sr-only">Ação</span>,
        width: recordActionsTrack,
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

  return <VirtualTable label="Clientes" rows={customers} sizedBy={register} rowKey={customerKey} columns={columns} />;
}
