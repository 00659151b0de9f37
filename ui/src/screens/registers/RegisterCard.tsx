// The card around a register list: title with the number listed, the line under it and the
// active/archived filter.
import type { ReactNode } from "react";
import { CountPill } from "../../kit";
import { countText } from "./workspace";
import "./registers.css";

interface RegisterCardProps {
  title: string;
  subtitle: string;
  count: number | null;
  showArchived: boolean;
  onShowArchived: (archived: boolean) => void;
  children: ReactNode;
}

export function RegisterCard({ title, subtitle, count, showArchived, onShowArchived, children }: RegisterCardProps) {
  return (
    <section className="card register-card" aria-labelledby="register-title">
      <div className="card-title">
        <div>
          <h2 id="register-title">
            {title} <CountPill>{countText(count)}</CountPill>
          </h2>
          <p className="card-subtitle">{subtitle}</p>
        </div>
        <label className="register-filter">
          <span>Exibir</span>
          <select
            aria-label="Exibir cadastros"
            value={showArchived ? "archived" : "active"}
            onChange={(event) => onShowArchived(event.target.value === "archived")}
          >
            <option value="active">Ativos</option>
            <option value="archived">Arquivados</option>
          </select>
        </label>
      </div>
      {children}
    </section>
  );
}
