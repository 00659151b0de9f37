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

/** Breakable spaces: a no-break space binds its neighbours into one word. */
const spaces = /([ \t\n\r\f]+)/;
/** A character after which an engine may end a line inside a word (a hyphen, a slash, a point),
 * followed by more of the word. */
const breakChance = /[^\p{L}\p{M}\p{N}]./u;

/**
 * A cell's text whose words stay whole. The cell breaks lines only between words, but the engines
 * also end a line after a hyphen or a slash, which splits a document ("12.345.678/0001-" "95"),
 * a code ("REF-" "794784") or a name ("Auto-" "Peças"): a word holding such a character is set in
 * a box of its own (class `word`), as wide as the word or, when the word is wider, as its cell.
 */
export function Words({ children }: { children: string | null | undefined }) {
  if (!children) return null;
  return children
    .split(spaces)
    .map((part, at) => (at % 2 === 0 && breakChance.test(part) ? <span key={at} className="word">{part}</span> : part));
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
        <strong>
          <Words>{name}</Words>
        </strong>
        {detail ? <small>{typeof detail === "string" ? <Words>{detail}</Words> : detail}</small> : null}
      </div>
    </div>
  );
}
