// The grid template a virtual list's header and rows share: a drawn column's own track, a text
// column's made from what its lines need over every row (columnTracks).
//
// A pass over a ten-year list's texts holds the page for a good part of a second, so what each
// column needs is kept per list of rows and lines while both live: a list opened again, searched,
// or drawn anew (a busy flag on its buttons) shows the same rows with the same `lines`. A long
// list not measured yet is measured a slice at a time, the page drawing and answering meanwhile,
// and its rows are drawn once it is.
import { useEffect, useMemo, useRef, useState } from "react";
import type { ColumnFaces } from "./columnFaces";
import { columnNeed, columnNeedInSlices, textTrack, type ColumnNeed, type SizedLine } from "./columnTracks";
import { advancesMeasuredSince, measureText, sameFaces, type TextFace } from "./textWidths";

/** A column as far as its track goes: a drawn one's own, or lines of text sized from the rows. */
type SizedColumn<Row> = { header: unknown } & ({ width: string } | { lines: ReadonlyArray<SizedLine<Row>>; avatar?: unknown });

export const isTextColumn = <Column extends object>(column: Column): column is Extract<Column, { lines: unknown }> => "lines" in column;

/** Lists of up to this many rows are measured at once, in well under a frame. */
const measuredAtOnceUpTo = 4000;

interface KeptNeed {
  faces: readonly TextFace[];
  header: number;
  measuredSince: number;
  need: ColumnNeed;
}

const keptNeeds = new WeakMap<object, WeakMap<object, KeptNeed>>();

/** What `lines` were found to need over `rows`, when it still holds (the same faces and fonts). */
function keptNeed(rows: object, lines: object, faces: readonly TextFace[], header: number): ColumnNeed | undefined {
  const found = keptNeeds.get(lines)?.get(rows);
  const current = found && found.header === header && found.measuredSince === advancesMeasuredSince() && sameFaces(found.faces, faces);
  return current ? found.need : undefined;
}

function keepNeed(rows: object, lines: object, kept: KeptNeed) {
  let byRows = keptNeeds.get(lines);
  if (!byRows) {
    byRows = new WeakMap();
    keptNeeds.set(lines, byRows);
  }
  byRows.set(rows, kept);
}

/** A text column's sizing: its lines' faces and its header's text width, its insets being the column's own. */
function sizing<Row>(column: SizedColumn<Row>, at: number, faces: ColumnFaces) {
  const header = typeof column.header === "string" ? measureText(faces.header, column.header).whole - faces.header.box : 0;
  return { lineFaces: faces.lines[at] ?? [], header };
}

/** The template, or null when a column's need is not kept and the list is too long to measure now. */
function templateOf<Row>(rows: readonly Row[], columns: ReadonlyArray<SizedColumn<Row>>, faces: ColumnFaces): string | null {
  const tracks: string[] = [];
  for (const [at, column] of columns.entries()) {
    if (!isTextColumn(column)) {
      tracks.push(column.width);
      continue;
    }
    const { lineFaces, header } = sizing(column, at, faces);
    let need = keptNeed(rows, column.lines, lineFaces, header);
    if (!need) {
      if (rows.length > measuredAtOnceUpTo) return null;
      const measuredSince = advancesMeasuredSince();
      need = columnNeed(rows, column.lines, lineFaces, header);
      keepNeed(rows, column.lines, { faces: lineFaces, header, measuredSince, need });
    }
    tracks.push(textTrack(need, column.avatar ? faces.lead : 0));
  }
  return tracks.join(" ");
}

/** Measures, a slice at a time, each text column whose need is not kept; false once stopped. */
async function measureInSlices<Row>(rows: readonly Row[], columns: ReadonlyArray<SizedColumn<Row>>, faces: ColumnFaces, stopped: () => boolean) {
  for (const [at, column] of columns.entries()) {
    if (!isTextColumn(column)) continue;
    const { lineFaces, header } = sizing(column, at, faces);
    if (keptNeed(rows, column.lines, lineFaces, header)) continue;
    const measuredSince = advancesMeasuredSince();
    const need = await columnNeedInSlices(rows, column.lines, lineFaces, header, stopped);
    if (need === null) return false;
    keepNeed(rows, column.lines, { faces: lineFaces, header, measuredSince, need });
  }
  return true;
}

/**
 * The columns' grid template over `rows`; null until the faces are read and, for a long list not
 * measured yet, until the slices measuring it are done.
 */
export function useColumnTemplate<Row>(rows: readonly Row[], columns: ReadonlyArray<SizedColumn<Row>>, faces: ColumnFaces | null): string | null {
  // Counts the measures landed: the template is worked out again with them.
  const [landed, setLanded] = useState(0);
  const template = useMemo(() => (faces ? templateOf(rows, columns, faces) : null), [rows, columns, faces, landed]);
  // The columns as last drawn: a screen may draw new ones with the same lines while a list is measured.
  const latestColumns = useRef(columns);
  latestColumns.current = columns;
  const waiting = faces !== null && template === null;
  useEffect(() => {
    if (!waiting || !faces) return;
    let stopped = false;
    void measureInSlices(rows, latestColumns.current, faces, () => stopped).then((done) => {
      if (done && !stopped) setLanded((count) => count + 1);
    });
    return () => {
      stopped = true;
    };
  }, [waiting, rows, faces, landed]);
  return template;
}
