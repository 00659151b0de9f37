// The top bar: product icon, breadcrumb, global search and the status badge.
import { cn } from "../kit";
import { SearchBox } from "./SearchBox";
import { qaIdentifierMark } from "./product";
import { viewInfo, type ViewId } from "./views";
const iconUrl = "/velno-oficina-icon.png";

interface TopBarProps {
  view: ViewId;
  search: string;
  onSearch: (text: string) => void;
  databasePath: string | null;
  desktop: boolean;
}

function statusText(databasePath: string | null, desktop: boolean): string {
  if (databasePath !== null) return databasePath.includes(qaIdentifierMark) ? "QA isolado" : "Modo local";
  return desktop ? "Banco indisponível" : "Prévia web";
}

export function TopBar({ view, search, onSearch, databasePath, desktop }: TopBarProps) {
  return (
    <header className="topbar">
      <img className="topbar-icon" src={iconUrl} alt="VELNO Vezivud" width={32} height={32} />
      <nav className="breadcrumb" aria-label="Você está em">
        <span>Vezivud</span>
        <span aria-hidden="true">›</span>
        <strong>{viewInfo[view].title}</strong>
      </nav>
      <SearchBox view={view} value={search} onChange={onSearch} />
      <span className={cn("status-badge", databasePath === null && "status-pending")}>
        {statusText(databasePath, desktop)}
      </span>
    </header>
  );
}
