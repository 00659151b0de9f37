// The vehicle register: active or archived vehicles matching the global search.
import { CarFront } from "lucide-react";
import { useMemo } from "react";
import { Button, EmptyState } from "../../kit";
import { RegisterCard } from "../registers/RegisterCard";
import type { RegisterActions } from "../registers/RegisterActions";
import { useFoldedAhead } from "../../lib/useFoldedAhead";
import { vehicleFilter, vehicleFolder } from "../registers/searchMatches";
import { isArchived, isActive, type Customer, type Vehicle, type Workspace } from "../registers/workspace";
import { VehicleTable } from "./VehicleTable";

const noCustomers: Customer[] = [];
const noVehicles: Vehicle[] = [];

interface VehiclesViewProps {
  workspace: Workspace | null;
  ready: boolean;
  query: string;
  showArchived: boolean;
  onShowArchived: (archived: boolean) => void;
  actions: RegisterActions;
}

export function VehiclesView({ workspace, ready, query, showArchived, onShowArchived, actions }: VehiclesViewProps) {
  const customers = workspace?.customers ?? noCustomers;
  const vehicles = workspace?.vehicles;
  // Worked out once per list and search, not at every render of the shell.
  const listed = useMemo(
    () => (vehicles ?? []).filter(showArchived ? isArchived : isActive).filter(vehicleFilter(query, customers)),
    [customers, vehicles, query, showArchived],
  );
  // Folded while the list is shown: the first key typed finds every record ready.
  useFoldedAhead(vehicles ?? noVehicles, vehicleFolder(customers));
  const searching = query.trim() !== "";
  const hasCustomer = useMemo(() => customers.some(isActive), [customers]);

  let empty = null;
  if (listed.length === 0) {
    empty = showArchived ? (
      <EmptyState
        icon={CarFront}
        title="Nenhum veículo arquivado encontrado"
        description="Os cadastros arquivados continuam preservados no banco local."
      />
    ) : searching ? (
      <EmptyState
        icon={CarFront}
        title="Nenhum veículo encontrado"
        description="Tente outra placa, marca ou nome do proprietário."
      />
    ) : (
      <EmptyState
        icon={CarFront}
        title="Nenhum veículo cadastrado"
        description={hasCustomer ? "Cadastre o primeiro veículo da sua oficina." : "Primeiro, cadastre o cliente proprietário."}
        action={
          ready ? (
            <Button type="button" size="sm" onClick={hasCustomer ? actions.onNewVehicle : actions.onNewCustomer}>
              {hasCustomer ? "Cadastrar veículo" : "Cadastrar cliente"}
            </Button>
          ) : null
        }
      />
    );
  }

  return (
    <RegisterCard
      title="Base de veículos"
      subtitle="Consulte os dados e o proprietário de cada veículo."
      count={workspace ? listed.length : null}
      showArchived={showArchived}
      onShowArchived={onShowArchived}
    >
      {empty ?? (
        <VehicleTable
          vehicles={listed}
          register={vehicles ?? listed}
          customers={customers}
          onHistory={actions.onVehicleHistory}
          onOpen={actions.onOpenVehicle}
        />
      )}
    </RegisterCard>
  );
}
