// The customer register: active or archived customers matching the global search.
import { Users } from "lucide-react";
import { useMemo } from "react";
import { Button, EmptyState } from "../../kit";
import { RegisterCard } from "../registers/RegisterCard";
import type { RegisterActions } from "../registers/RegisterActions";
import { useFoldedAhead } from "../../lib/useFoldedAhead";
import { customerFilter, customerFolder } from "../registers/searchMatches";
import { isArchived, isActive, type Customer, type Vehicle, type Workspace } from "../registers/workspace";
import { CustomerTable } from "./CustomerTable";

const noCustomers: Customer[] = [];
const noVehicles: Vehicle[] = [];

interface CustomersViewProps {
  workspace: Workspace | null;
  ready: boolean;
  query: string;
  showArchived: boolean;
  onShowArchived: (archived: boolean) => void;
  actions: RegisterActions;
}

export function CustomersView({ workspace, ready, query, showArchived, onShowArchived, actions }: CustomersViewProps) {
  const customers = workspace?.customers;
  const vehicles = workspace?.vehicles;
  // Worked out once per list and search, not at every render of the shell (a notice, a dialog
  // opening or closing): the register runs to tens of thousands of customers.
  const listed = useMemo(
    () =>
      (customers ?? [])
        .filter(showArchived ? isArchived : isActive)
        // The search box promises plates and vehicles too: a customer is found by its vehicles' plates and models.
        .filter(customerFilter(query, vehicles ?? noVehicles)),
    [customers, vehicles, query, showArchived],
  );
  // Folded while the list is shown: the first key typed finds every record ready.
  useFoldedAhead(customers ?? noCustomers, customerFolder(vehicles ?? noVehicles));
  const searching = query.trim() !== "";

  let empty = null;
  if (listed.length === 0) {
    empty = showArchived ? (
      <EmptyState
        icon={Users}
        title="Nenhum cliente arquivado encontrado"
        description="Os cadastros arquivados continuam preservados no banco local."
      />
    ) : searching ? (
      <EmptyState icon={Users} title="Nenhum cliente encontrado" description="Tente outro nome, documento, contato, placa ou modelo." />
    ) : (
      <EmptyState
        icon={Users}
        title="Sua base de clientes começa aqui"
        description="Os dados cadastrados ficam neste computador."
        action={
          ready ? (
            <Button type="button" size="sm" onClick={actions.onNewCustomer}>
              Cadastrar cliente
            </Button>
          ) : null
        }
      />
    );
  }

  return (
    <RegisterCard
      title="Base de clientes"
      subtitle="Consulte e edite os dados de cada cliente."
      count={workspace ? listed.length : null}
      showArchived={showArchived}
      onShowArchived={onShowArchived}
    >
      {empty ?? (
        <CustomerTable
          customers={listed}
          register={customers ?? listed}
          vehicles={vehicles ?? noVehicles}
          onHistory={actions.onCustomerHistory}
          onOpen={actions.onOpenCustomer}
        />
      )}
    </RegisterCard>
  );
}
