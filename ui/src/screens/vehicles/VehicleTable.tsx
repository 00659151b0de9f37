// The vehicle table of the registers, the overview and the search results.
import { useMemo } from "react";
import { Plate, VirtualTable, type VirtualColumn } from "../../kit";
import { RecordRowActions } from "../registers/RecordRowActions";
import type { Customer, Vehicle } from "../registers/workspace";

interface VehicleTableProps {
  vehicles: readonly Vehicle[];
  /** The customers an owner's name is looked up among. */
  customers: readonly Customer[];
  onHistory: (vehicle: Vehicle) => void;
  onOpen: (vehicle: Vehicle) => void;
}

const vehicleKey = (vehicle: Vehicle) => vehicle.id;

export function VehicleTable({ vehicles, customers, onHistory, onOpen }: VehicleTableProps) {
  const owners = useMemo(() => new Map(customers.map((customer) => [customer.id, customer.name])), [customers]);
  // The same columns while the lists and actions stay: rows already drawn then skip a render.
  const columns = useMemo<Array<VirtualColumn<Vehicle>>>(
    () => [
      {
        header: "Veículo / placa",
        width: "minmax(150px, 1.5fr)",
        cell: (vehicle) => (
          <>
            <strong>{[vehicle.brand, vehicle.model].filter(Boolean).join(" ")}</strong>
            <small>
              <Plate>{vehicle.plate}</Plate>
            </small>
          </>
        ),
      },
      {
        header: "Proprietário",
        width: "minmax(150px, 1.5fr)",
        cell: (vehicle) => (
          <strong className="cell-regular">{owners.get(vehicle.customer_id) ?? "Cliente indisponível"}</strong>
        ),
      },
      {
        header: "Ano / cor",
        width: "minmax(110px, 1fr)",
        cell: (vehicle) => (
          <>
            <strong className="cell-regular">{vehicle.year ?? "Ano não informado"}</strong>
            <small>{vehicle.color || "Cor não informada"}</small>
          </>
        ),
      },
      {
        header: <span className="sr-only">Ação</span>,
        width: "170px",
        className: "table-action",
        cell: (vehicle) => (
          <RecordRowActions
            historyLabel={`Histórico do veículo ${vehicle.plate}`}
            openLabel={`Abrir cadastro do veículo ${vehicle.plate}`}
            onHistory={() => onHistory(vehicle)}
            onOpen={() => onOpen(vehicle)}
          />
        ),
      },
    ],
    [owners, onHistory, onOpen],
  );
  return <VirtualTable label="Veículos" rows={vehicles} rowKey={vehicleKey} columns={columns} />;
}
