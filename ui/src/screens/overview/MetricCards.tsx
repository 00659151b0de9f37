// The overview's three register figures, each a way into its view.
import { CarFront, UserCheck, Users, type LucideIcon } from "lucide-react";
import { cn } from "../../kit";
import type { ViewId } from "../../shell/views";
import { activeCustomers, activeVehicles, countText, customersWithVehicles, type Workspace } from "../registers/workspace";

interface Metric {
  label: string;
  value: number | null;
  note: string;
  view: ViewId;
  tone: "blue" | "green" | "amber";
  icon: LucideIcon;
}

export function MetricCards({ workspace, onNavigate }: { workspace: Workspace | null; onNavigate: (view: ViewId) => void }) {
  const loaded = workspace !== null;
  const metrics: Metric[] = [
    {
      label: "Clientes cadastrados",
      value: loaded ? activeCustomers(workspace).length : null,
      note: "Sua base de relacionamentos",
      view: "customers",
      tone: "blue",
      icon: Users,
    },
    {
      label: "Veículos cadastrados",
      value: loaded ? activeVehicles(workspace).length : null,
      note: "Vinculados aos seus clientes",
      view: "vehicles",
      tone: "green",
      icon: CarFront,
    },
    {
      label: "Clientes com veículos",
      value: loaded ? customersWithVehicles(workspace) : null,
      note: "Cadastros prontos para atender",
      view: "customers",
      tone: "amber",
      icon: UserCheck,
    },
  ];
  return (
    <div className="metrics">
      {metrics.map(({ label, value, note, view, tone, icon: Icon }) => (
        <button key={label} type="button" className={cn("metric-card", `metric-${tone}`)} onClick={() => onNavigate(view)}>
          <span className="metric-head">
            <span className="metric-label">{label}</span>
            <span className="metric-icon" aria-hidden="true">
              <Icon size={17} />
            </span>
          </span>
          <span className="metric-value">{countText(value)}</span>
          <span className="metric-note">{note}</span>
        </button>
      ))}
    </div>
  );
}
