// The vehicle table of the registers, the overview and the search results.
import { ChevronRight } from "lucide-react";
import { ActionHeader, Button, Plate, TableScroll } from "../../kit";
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
            <td className="table-action">
              <Button
                type="button"
                variant="ghost"
                size="sm"
                aria-label={`Histórico do veículo ${vehicle.plate}`}
                onClick={() => onHistory(vehicle)}
              >
                Histórico
              </Button>
              <Button
                type="button"
                variant="ghost"
                size="sm"
                aria-label={`Abrir cadastro do veículo ${vehicle.plate}`}
                onClick={() => onOpen(vehicle)}
              >
                Abrir
                <ChevronRight size={14} aria-hidden="true" />
              </Button>
            </td>
          </tr>
        ))}
      </tbody>
    </TableScroll>
  );
}
