// What the overview and the settings page show while the global search holds text: the
// matching active customers and vehicles.
import { CarFront, Users } from "lucide-react";
import { Button, EmptyState } from "../../kit";
import { CustomerTable } from "../customers/CustomerTable";
import { VehicleTable } from "../vehicles/VehicleTable";
import type { RegisterActions } from "./RegisterActions";
import { customerFilter, vehicleFilter } from "./searchMatches";
import { activeCustomers, activeVehicles, type Workspace } from "./workspace";
import "./registers.css";

interface SearchResultsProps {
  workspace: Workspace | null;
  query: string;
  onClear: () => void;
  actions: RegisterActions;
}

export function SearchResults({ workspace, query, onClear, actions }: SearchResultsProps) {
  const customers = activeCustomers(workspace);
  const vehicles = activeVehicles(workspace);
  const matchingCustomers = customers.filter(customerFilter(query));
  const matchingVehicles = vehicles.filter(vehicleFilter(query, customers));

  return (
    <div className="search-results">
      <div className="section-heading search-results-heading">
        <div>
          <h2>Resultados da busca</h2>
          <p className="card-subtitle">
            {workspace
              ? `${matchingCustomers.length} cliente(s) e ${matchingVehicles.length} veículo(s)`
              : "Busca disponível com o banco local aberto."}
          </p>
        </div>
        <Button type="button" variant="outline" size="sm" onClick={onClear}>
          Limpar busca
        </Button>
      </div>
      <section className="card" aria-labelledby="search-customers-title">
        <div className="card-title">
          <h2 id="search-customers-title">Clientes</h2>
        </div>
        {matchingCustomers.length > 0 ? (
          <CustomerTable
            customers={matchingCustomers}
            register={workspace?.customers ?? matchingCustomers}
            vehicles={vehicles}
            onHistory={actions.onCustomerHistory}
            onOpen={actions.onOpenCustomer}
          />
        ) : (
          <EmptyState icon={Users} title="Nenhum cliente encontrado" description="Busque por nome, documento ou contato." />
        )}
      </section>
      <section className="card" aria-labelledby="search-vehicles-title">
        <div className="card-title">
          <h2 id="search-vehicles-title">Veículos</h2>
        </div>
        {matchingVehicles.length > 0 ? (
          <VehicleTable
            vehicles={matchingVehicles}
            register={workspace?.vehicles ?? matchingVehicles}
            customers={customers}
            onHistory={actions.onVehicleHistory}
            onOpen={actions.onOpenVehicle}
          />
        ) : (
          <EmptyState icon={CarFront} title="Nenhum veículo encontrado" description="Busque por placa, modelo ou proprietário." />
        )}
      </section>
    </div>
  );
}
