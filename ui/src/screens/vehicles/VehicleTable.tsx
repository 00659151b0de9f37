// The vehicle table of the registers, the overview and the search results.
import { useMemo } from "react";
import { type CellLine, VirtualTable, type VirtualColumn } from "../../kit";
import { oncePer } from "../../lib/oncePer";
import { RecordRowActions, recordActionsTrack } from "../registers/RecordRowActions";
import { customerNames, type Customer, type Vehicle } from "../registers/workspace";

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

// The lines of the text columns, the same while their lists stay: the table sizes a column once per
// list and lines, not at each opening of the register.
type Lines = ReadonlyArray<CellLine<Vehicle>>;
const vehicleLines: Lines = [
  { tag: "strong", text: (vehicle) => [vehicle.brand, vehicle.model].filter(Boolean).join(" ") },
  { tag: "small", className: "plate", text: (vehicle) => vehicle.plate },
];
const yearLines: Lines = [
  { tag: "strong", className: "cell-regular", text: (vehicle) => (vehicle.year === null ? "Ano não informado" : String(vehicle.year)) },
  { tag: "small", text: (vehicle) => vehicle.color || "Cor não informada" },
];
/** The owner's name, looked up among `customers`. */
const ownerLines = oncePer((customers: readonly Customer[]): Lines => {
  const names = customerNames(customers);
  return [{ tag: "strong", className: "cell-regular", text: (vehicle) => names.get(vehicle.customer_id) ?? "Cliente indisponível" }];
});

export function VehicleTable({ vehicles, register, customers, onHistory, onOpen }: VehicleTableProps) {
  const owner = ownerLines(customers);
  // The same columns while the lists and actions stay: rows already drawn then skip a render.
  const columns = useMemo<Array<VirtualColumn<Vehicle>>>(
    () => [
      { header: "Veículo / placa", lines: vehicleLines },
      { header: "Proprietário", lines: owner },
      { header: "Ano / cor", lines: yearLines },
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
    [owner, onHistory, onOpen],
  );
  return <VirtualTable label="Veículos" rows={vehicles} sizedBy={register} rowKey={vehicleKey} columns={columns} />;
}
