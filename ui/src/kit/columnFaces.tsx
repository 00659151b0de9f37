// The faces a virtual list's text columns are set in, read off hidden copies of their lines
// placed in the list itself, so that the screen's own style sheet (a smaller line, a plate's
// spacing) and the window's width rules apply to them as to the rows.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { forgetAdvances, readFace, sameFace, sameFaces, type TextFace } from "./textWidths";

/** A column as far as its faces go: its header, and the tags and classes of its lines if it has any. */
export interface FacedColumn {
  header: ReactNode;
  className?: string;
  lines?: ReadonlyArray<{ tag?: string; className?: string }>;
  avatar?: unknown;
}

export interface ColumnFaces {
  header: TextFace;
  /** Per column, the face of each of its lines; null for a column without lines. */
  lines: ReadonlyArray<readonly TextFace[] | null>;
  /** The room an avatar and its gap take before a person's lines. */
  lead: number;
  /** Changes when the fonts loaded since: the same faces then measure otherwise. */
  fonts: number;
}

/** What the probe draws: one line per text column's line, tagged as in the rows. */
function shape(columns: readonly FacedColumn[]): string {
  return columns.map((column) => (column.lines ? `${column.className ?? ""}:${column.lines.map((line) => `${line.tag ?? "span"}.${line.className ?? ""}`).join(",")}` : "-")).join(";");
}

function sameColumnFaces(a: ColumnFaces | null, b: ColumnFaces): boolean {
  if (!a || a.lead !== b.lead || a.fonts !== b.fonts || !sameFace(a.header, b.header) || a.lines.length !== b.lines.length) return false;
  return a.lines.every((faces, column) => {
    const other = b.lines[column];
    return !faces || !other ? faces === other : sameFaces(faces, other);
  });
}

/** The probe to place inside the list's frame, and the faces read from it (null until read). */
export function useColumnFaces(columns: readonly FacedColumn[]): { probe: ReactNode; faces: ColumnFaces | null } {
  const probeRef = useRef<HTMLDivElement>(null);
  const [faces, setFaces] = useState<ColumnFaces | null>(null);
  const [fonts, setFonts] = useState(0);
  const drawn = shape(columns);

  const probe = useMemo(
    () => (
      <div ref={probeRef} className="virtual-probe" aria-hidden="true">
        <div className="virtual-row virtual-head">
          <div role="columnheader" data-probe="header">
            M
          </div>
        </div>
        <div className="virtual-row">
          {columns.map((column, at) =>
            column.lines ? (
              <div role="cell" key={at} data-probe={at} className={column.className}>
                <div className="person-cell">
                  <span className="avatar">MM</span>
                  <div>
                    {column.lines.map((line, index) => {
                      const Tag = (line.tag ?? "span") as "span";
                      return (
                        <Tag key={index} className={line.className}>
                          M
                        </Tag>
                      );
                    })}
                  </div>
                </div>
              </div>
            ) : null,
          )}
        </div>
      </div>
    ),
    // Drawn again only when the lines' tags or classes change.
    [drawn],
  );

  useLayoutEffect(() => {
    const read = () => {
      const found = probeRef.current;
      if (!found) return;
      const lines = columns.map((column, at) => {
        if (!column.lines) return null;
        const text = found.querySelector(`[data-probe="${at}"] .person-cell > div`);
        return Array.from(text?.children ?? [], (line) => readFace(line));
      });
      const person = found.querySelector(".person-cell");
      const personText = person?.lastElementChild;
      const lead = person && personText ? personText.getBoundingClientRect().left - person.getBoundingClientRect().left : 0;
      const header = readFace(found.querySelector('[data-probe="header"]') as Element);
      const next: ColumnFaces = { header, lines, lead: Math.ceil(lead), fonts };
      setFaces((last) => (sameColumnFaces(last, next) ? last : next));
    };
    read();
    // The window's width rules may set the lines otherwise.
    window.addEventListener("resize", read);
    return () => window.removeEventListener("resize", read);
  }, [drawn, fonts]);

  // Until the page's fonts have loaded, the advances measured are the fallback's.
  useEffect(() => {
    const set = document.fonts;
    if (!set) return;
    let live = true;
    const loaded = () => {
      if (!live) return;
      forgetAdvances();
      setFonts((count) => count + 1);
    };
    if (set.status === "loading") void set.ready.then(loaded);
    set.addEventListener?.("loadingdone", loaded);
    return () => {
      live = false;
      set.removeEventListener?.("loadingdone", loaded);
    };
  }, []);

  return { probe, faces };
}
