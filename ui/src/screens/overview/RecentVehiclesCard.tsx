// The overview card with the newest active vehicles.
import { CarFront } from "lucide-react";
import { Button, EmptyState } from "../../kit";
import { VehicleTable } from "../vehicles/VehicleTable";
import type { RegisterActions } from "../registers/RegisterActions";
import { activeCustomers, activeVehicles, type Workspace } from "../registers/workspace";

interface RecentVehiclesCardProps {
  workspace: Workspace | null;
  ready: boolean;
  actions: RegisterActions;
  onAll: () => void;
}

export function RecentVehiclesCard({ workspace, ready, actions, onAll }: RecentVehiclesCardProps) {
  const customers = activeCustomers(workspace);
  const vehicles = activeVehicles(workspace).slice(0, 5);
  let content;
  if (!workspace) {
    content = (
      <EmptyState
        icon={CarFront}
        title="Seus veículos aparecerão aqui"
        description="Abra o aplicativo desktop para consultar os dados."
      />
    );
  } else if (vehicles.length === 0) {
    const hasCustomer = customers.length > 0;
    content = (
      <EmptyState
        icon={CarFront}
        title="O próximo veículo começa aqui"
        description="Cadastre um cliente e vincule seu primeiro veículo."
        action={
          <Button type="button" size="sm" disabled={!ready} onClick={hasCustomer ? actions.onNewVehicle : actions.onNewCustomer}>
            {hasCustomer ? "Cadastrar veículo" : "Cadastrar primeiro cliente"}
          </Button>
        }
      />
    );
  } else {
    content = (
      <VehicleTable
        vehicles={vehicles}
        register={vehicles}
        customers={customers}
        onHistory={actions.onVehicleHistory}
        onOpen={actions.onOpenVehicle}
      />
    );
  }
  return (
    <section className="card" aria-labelledby="recent-vehicles-title">
      <div className="card-title">
        <div>
          <h2 id="recent-vehicles-title">Veículos cadastrados</h2>
          <p className="card-subtitle">Os cadastros mais recentes da sua oficina.</p>
        </div>
        <Button type="button" variant="ghost" size="sm" onClick={onAll}>
          Ver todos
        </Button>
      </div>
      {content}
    </section>
  );
}
