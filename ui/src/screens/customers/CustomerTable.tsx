// The customer table of the registers, the overview's search results and the settings page.
import { ActionHeader, CountPill, TableScroll } from "../../kit";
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

export function CustomerTable({ customers, vehicles, onHistory, onOpen }: CustomerTableProps) {
  const vehicleCount = new Map<string, number>();
  for (const vehicle of vehicles) vehicleCount.set(vehicle.customer_id, (vehicleCount.get(vehicle.customer_id) ?? 0) + 1);

  return (
    <TableScroll label="Clientes">
      <thead>
        <tr>
          <th>Cliente</th>
          <th>Contato</th>
          <th>Veículos</th>
          <ActionHeader />
        </tr>
      </thead>
      <tbody>
        {customers.map((customer) => (
          <tr key={customer.id}>
            <td>
              <div className="person-cell">
                <span className="avatar" aria-hidden="true">
                  {avatarText(customer.name)}
                </span>
                <div>
                  <strong>{customer.name}</strong>
                  <small>{customer.document || "Documento não informado"}</small>
                </div>
              </div>
            </td>
            <td className="contact-cell">
              <strong className="cell-regular">{customer.phone || "Sem telefone"}</strong>
              <small>{customer.email || "Sem e-mail"}</small>
            </td>
            <td>
              <CountPill>{vehicleCount.get(customer.id) ?? 0} veículo(s)</CountPill>
            </td>
            <RecordRowActions
              historyLabel={`Histórico de ${customer.name}`}
              openLabel={`Abrir cadastro de ${customer.name}`}
              onHistory={() => onHistory(customer)}
              onOpen={() => onOpen(customer)}
            />
          </tr>
        ))}
      </tbody>
    </TableScroll>
  );
}
