// The customer table of the registers, the overview's search results and the settings page.
import { useMemo } from "react";
import { type CellLine, VirtualTable, type VirtualColumn } from "../../kit";
import { oncePer } from "../../lib/oncePer";
import { RecordRowActions, recordActionsTrack } from "../registers/RecordRowActions";
import { vehiclesByOwner, type Customer, type Vehicle } from "../registers/workspace";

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

// The lines of the text columns, the same while their lists stay: the table sizes a column once per
// list and lines, not at each opening of the register.
type Lines = ReadonlyArray<CellLine<Customer>>;
const personLines: Lines = [
  { tag: "strong", text: (customer) => customer.name },
  { tag: "small", text: (customer) => customer.document || "Documento não informado" },
];
const contactLines: Lines = [
  { tag: "strong", className: "cell-regular", text: (customer) => customer.phone || "Sem telefone" },
  { tag: "small", text: (customer) => customer.email || "Sem e-mail" },
];
/** The count of each customer's vehicles among `vehicles`. */
const vehicleCountLines = oncePer((vehicles: readonly Vehicle[]): Lines => {
  const owned = vehiclesByOwner(vehicles);
  return [{ className: "count-pill", text: (customer) => `${owned.get(customer.id)?.length ?? 0} veículo(s)` }];
});

export function CustomerTable({ customers, register, vehicles, onHistory, onOpen }: CustomerTableProps) {
  const countLines = vehicleCountLines(vehicles);

  // The same columns while the lists and actions stay: rows already drawn then skip a render.
  const columns = useMemo<Array<VirtualColumn<Customer>>>(
    () => [
      { header: "Cliente", avatar: (customer) => avatarText(customer.name), lines: personLines },
      { header: "Contato", lines: contactLines },
      { header: "Veículos", lines: countLines },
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
    [countLines, onHistory, onOpen],
  );

  return <VirtualTable label="Clientes" rows={customers} sizedBy={register} rowKey={customerKey} columns={columns} />;
}
