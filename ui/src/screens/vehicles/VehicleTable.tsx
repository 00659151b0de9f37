// The vehicle table of the registers, the overview and the search results.
import { ActionHeader, Plate, TableScroll } from "../../kit";
import { RecordRowActions } from "../registers/RecordRowActions";
import type { Customer, Vehicle } from "../registers/workspace";

interface VehicleTableProps {
  vehicles: readonly Vehicle[];
  /** The customers an owner's name is looked up among. */
  customers: readonly Customer[];
  onHistory: (vehicle: Vehicle) => void;
  onOpen: (vehicle: Vehicle) => void;
}

export function VehicleTable({ vehicles, customers, onHistory, onOpen }: VehicleTableProps) {
  const owners = new Map(customers.map((customer) => [customer.id, customer.name]));
  return (
    <TableScroll label="Veículos">
      <thead>
        <tr>
          <th>Veículo / placa</th>
          <th>Proprietário</th>
          <th>Ano / cor</th>
          <ActionHeader />
        </tr>
      </thead>
      <tbody>
        {vehicles.map((vehicle) => (
          <tr key={vehicle.id}>
            <td>
              <strong>{[vehicle.brand, vehicle.model].filter(Boolean).join(" ")}</strong>
              <small>
                <Plate>{vehicle.plate}</Plate>
              </small>
            </td>
            <td>
              <strong className="cell-regular">{owners.get(vehicle.customer_id) ?? "Cliente indisponível"}</strong>
            </td>
            <td>
              <strong className="cell-regular">{vehicle.year ?? "Ano não informado"}</strong>
              <small>{vehicle.color || "Cor não informada"}</small>
            </td>
            <RecordRowActions
              historyLabel={`Histórico do veículo ${vehicle.plate}`}
              openLabel={`Abrir cadastro do veículo ${vehicle.plate}`}
              onHistory={() => onHistory(vehicle)}
              onOpen={() => onOpen(vehicle)}
            />
          </tr>
        ))}
      </tbody>
    </TableScroll>
  );
}
