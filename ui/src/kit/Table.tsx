// Table pieces: a sideways-scrolling frame, the action column and the small cell helpers.
import type { ReactNode } from "react";
import { cn } from "./cn";

export function TableScroll({ children, className, label }: { children: ReactNode; className?: string; label?: string }) {
  return (
    <div className={cn("table-scroll", className)}>
      <table aria-label={label}>{children}</table>
    </div>
  );
}

/** Header of the action column: read out as "Ação", not shown. */
export function ActionHeader() {
  return (
    <th className="table-action">
      <span className="sr-only">Ação</span>
    </th>
  );
}

export function CountPill({ children }: { children: ReactNode }) {
  return <span className="count-pill">{children}</span>;
}

export function Plate({ children }: { children: ReactNode }) {
  return <span className="plate">{children}</span>;
}

function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  const first = words[0]?.[0] ?? "";
  const last = words.length > 1 ? (words[words.length - 1]?.[0] ?? "") : "";
  return (first + last).toLocaleUpperCase("pt-BR");
}

/** A name with its avatar circle and an optional grey line under it. */
export function PersonCell({ name, detail }: { name: string; detail?: ReactNode }) {
  return (
    <div className="person-cell">
      <span className="avatar" aria-hidden="true">
        {initials(name)}
      </span>
      <div>
        <strong>{name}</strong>
        {detail ? <small>{detail}</small> : null}
      </div>
    </div>
  );
}
