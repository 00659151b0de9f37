// The heading of the page area: eyebrow, the view's title and subtitle, and the new-record
// button of the overview and the registers.
import { Plus } from "lucide-react";
import { Button } from "../kit";
import { viewInfo, type ViewId } from "./views";

interface PageHeadingProps {
  view: ViewId;
  canCreateCustomer: boolean;
  canCreateVehicle: boolean;
  onNewCustomer: () => void;
  onNewVehicle: () => void;
}

export function PageHeading({ view, canCreateCustomer, canCreateVehicle, onNewCustomer, onNewVehicle }: PageHeadingProps) {
  const { title, subtitle } = viewInfo[view];
  let action = null;
  if (view === "overview" || view === "customers") {
    action = (
      <Button type="button" onClick={onNewCustomer} disabled={!canCreateCustomer}>
        <Plus size={16} aria-hidden="true" />
        Novo cliente
      </Button>
    );
  } else if (view === "vehicles") {
    action = (
      <Button type="button" onClick={onNewVehicle} disabled={!canCreateVehicle}>
        <Plus size={16} aria-hidden="true" />
        Novo veículo
      </Button>
    );
  }
  return (
    <div className="page-heading">
      <div>
        <p className="eyebrow">VELNO VEZIVUD / {view === "overview" ? "PAINEL" : "CADASTROS"}</p>
        <h1>{title}</h1>
        <p>{subtitle}</p>
      </div>
      {action}
    </div>
  );
}
