// The fixed sidebar: product logo, the workshop box, the thirteen views and the storage line.
import { Paintbrush } from "lucide-react";
import { CountPill, cn } from "../kit";
import { appVersion } from "./product";
import { viewIds, viewInfo, type ViewId } from "./views";
const logoUrl = "/velno-oficina-logo.png";

interface SidebarProps {
  view: ViewId;
  workshopName: string | null;
  workshopLogo: string | null;
  customerCount: number | null;
  vehicleCount: number | null;
  onNavigate: (view: ViewId) => void;
}

export function Sidebar({ view, workshopName, workshopLogo, customerCount, vehicleCount, onNavigate }: SidebarProps) {
  const loaded = workshopName !== null;
  const counts: Partial<Record<ViewId, number | null>> = { customers: customerCount, vehicles: vehicleCount };
  const entry = (id: ViewId) => {
    const { icon: Icon, label } = viewInfo[id];
    const count = counts[id];
    return (
      <button
        key={id}
        type="button"
        className={cn("nav-item", view === id && "active")}
        aria-current={view === id ? "page" : undefined}
        onClick={() => onNavigate(id)}
      >
        <Icon size={17} aria-hidden="true" />
        <span>{label}</span>
        {count !== undefined && count !== null ? <CountPill>{count.toLocaleString("pt-BR")}</CountPill> : null}
      </button>
    );
  };

  return (
    <aside className="sidebar">
      <div className="sidebar-logo">
        <img src={logoUrl} alt="VELNO Vezivud — Sistema de Gestão Automotiva" width={206} height={70} />
      </div>
      <div className="workshop-box">
        <span className="workshop-mark" aria-hidden="true">
          {workshopLogo ? <img src={workshopLogo} alt="" /> : <Paintbrush size={18} />}
        </span>
        <div>
          <strong>{workshopName ?? "Sua oficina"}</strong>
          <small>Edição desktop · Gestão automotiva</small>
        </div>
      </div>
      <nav aria-label="Navegação principal">
        <p className="nav-label">PRINCIPAL</p>
        {viewIds.filter((id) => id !== "settings").map(entry)}
        <hr className="nav-divider" />
        {entry("settings")}
      </nav>
      <div className="sidebar-bottom">
        <p className="storage-line">
          Dados neste computador
          <small>{loaded ? "SQLite local disponível" : "Aguardando banco local"}</small>
        </p>
        <p className="maker-line">
          <span>
            Desenvolvido por <strong className="brand-word">VELNO</strong> DIGITAL
          </span>
          <span>v{appVersion}</span>
        </p>
      </div>
    </aside>
  );
}
