// The vehicle table of the registers, the overview and the search results.
import { useMemo } from "react";
import { VirtualTable, type VirtualColumn } from "../../kit";
import { RecordRowActions, recordActionsTrack } from "../registers/RecordRowActions";
import type { Customer, Vehicle } from "../registers/workspace";

interface VehicleTableProps {
  vehicles: readonly Vehicle[];
  /** The register the vehicles are found in: the columns are sized by all of it. */
  register: readonly Vehicle[];
  /** The customers an owner's name is looked up among. */
  customers: readonly Customer[];
  onHistory: (vehicle: Vehicle) => void;
  onOpen: (vehicle: Vehicle) => void;
}

const vehicleKey = (vehicle: Vehicle) => vehicle.id;

export function VehicleTable({ vehicles, register, customers, onHistory, onOpen }: VehicleTableProps) {
  const owners = useMemo(() => new Map(customers.map((customer) => [customer.id, customer.name])), [customers]);
  // The same columns while the lists and actions stay: rows already drawn then skip a render.
  const columns = useMemo<Array<VirtualColumn<Vehicle>>>(
    () => [
      {
        header: "Veículo / placa",
        lines: [
          { tag: "strong", text: (vehicle) => [vehicle.brand, vehicle.model].filter(Boolean).join(" ") },
          { tag: "small", className: "plate", text: (vehicle) => vehicle.plate },
        ],
      },
      {
        header: "Proprietário",
        lines: [{ tag: "strong", className: "cell-regular", text: (vehicle) => owners.get(vehicle.customer_id) ?? "Cliente indisponível" }],
      },
      {
        header: "Ano / cor",
        lines: [
          { tag: "strong", className: "cell-regular", text: (vehicle) => (vehicle.year === null ? "Ano não informado" : String(vehicle.year)) },
          { tag: "small", text: (vehicle) => vehicle.color || "Cor não informada" },
        ],
      },
      {
        header: <span className="sr-only">Ação</span>,
        width: recordActionsTrack,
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
  return <VirtualTable label="Veículos" rows={vehicles} sizedBy={register} rowKey={vehicleKey} columns={columns} />;
}
