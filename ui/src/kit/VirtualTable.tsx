// A table of any length that renders only the rows in view (and a few around them), scrolling
// with the page. Registers run to tens of thousands of records; drawing them all would freeze
// the window for seconds at every change.
//
// Every row has the same height and each cell's lines end in an ellipsis instead of wrapping:
// a row measured taller than the others would make the virtualizer lay out the whole list again
// at each scroll frame.
//
// Semantics are a table's (role table, rows, column headers, cells) with the whole length told
// through aria-rowcount and each row's place through aria-rowindex, so assistive technology
// reads "row 1,204 of 50,001" although only a screenful exists. The controls of the rows stay
// in the tab order, and ArrowUp / ArrowDown on a control move to the same control of the row
// above or below, bringing it into view first; the row holding focus stays rendered while the
// page scrolls away from it.
import { useWindowVirtualizer, type Range } from "@tanstack/react-virtual";
import { memo, useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { Button } from "./Button";
import { cn } from "./cn";

export interface VirtualColumn<Row> {
  header: ReactNode;
  /** A CSS grid track: the header and every row share them, so columns line up. */
  width: string;
  className?: string;
  cell: (row: Row) => ReactNode;
}

/** A track at least `content` pixels wide inside the cells' side insets (which a list may
 *  narrow), growing up to `max` if given: for what must read whole (a badge, a date, a figure). */
export function contentTrack(content: number, max?: string): string {
  const least = `calc(${content}px + 2 * var(--cell-inline, 20px))`;
  return max === undefined ? least : `minmax(${least}, ${max})`;
}

/** The last column of a list: an "Abrir" button named for its row, read out as "Ação". */
export function openColumn<Row>(name: (row: Row) => string, onOpen: (row: Row) => void, disabled: boolean): VirtualColumn<Row> {
  return {
    header: <span className="sr-only">Ação</span>,
    width: "minmax(68px, 84px)",
    className: "table-action",
    cell: (row) => (
      <Button type="button" variant="outline" size="sm" aria-label={name(row)} disabled={disabled} onClick={() => onOpen(row)}>
        Abrir
      </Button>
    ),
  };
}

export interface VirtualTableProps<Row> {
  /** The accessible name of the table. */
  label: string;
  rows: readonly Row[];
  rowKey: (row: Row) => string;
  columns: ReadonlyArray<VirtualColumn<Row>>;
  /** Every row's height, in pixels. */
  rowHeight?: number;
  className?: string;
}

/** Rows rendered beyond each edge of the view: enough for a fast wheel turn and for Tab. */
const overscan = 8;
/** Rows enter and leave the page this many at a time (see rowsToDraw). */
const rowBlock = 10;

/**
 * The indexes of the rows to draw: those in view and `overscan` around them, widened to whole
 * blocks of `block` rows, plus the focused row wherever it is. In the window, a frame in which
 * rows enter or leave the page costs a pass of style, layout and painting that a frame that only
 * scrolls does not; rows moving by blocks change the page once every `block` rows scrolled
 * instead of at every row.
 */
export function rowsToDraw(range: Range, focusedIndex: number | null, block = rowBlock): number[] {
  if (range.count === 0) return [];
  const first = Math.floor(Math.max(0, range.startIndex - range.overscan) / block) * block;
  const last = Math.min(range.count, Math.ceil((range.endIndex + range.overscan + 1) / block) * block);
  const indexes = Array.from({ length: last - first }, (_, offset) => first + offset);
  if (focusedIndex === null || focusedIndex >= range.count || (focusedIndex >= first && focusedIndex < last)) return indexes;
  return focusedIndex < first ? [focusedIndex, ...indexes] : [...indexes, focusedIndex];
}

const focusable = "button, a[href], input, select, textarea, [tabindex]:not([tabindex='-1'])";

export function VirtualTable<Row>({ label, rows, rowKey, columns, rowHeight = 62, className }: VirtualTableProps<Row>) {
  const bodyRef = useRef<HTMLDivElement>(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  const [focusedIndex, setFocusedIndex] = useState<number | null>(null);
  const pendingFocus = useRef<{ index: number; control: number } | null>(null);

  // The body's distance from the top of the document. What lies above it (headings, notices)
  // can change its place; reading it again at every scroll frame would force a layout each
  // time, so it is read when the page's layout changes size.
  useLayoutEffect(() => {
    const body = bodyRef.current;
    if (!body) return;
    const place = () => setScrollMargin(Math.round(body.getBoundingClientRect().top + window.scrollY));
    place();
    if (typeof ResizeObserver === "undefined") return;
    // Placed at the next frame: a margin set inside the observer's own turn changes the layout
    // it is still reporting, which the engine answers with a "ResizeObserver loop" error.
    let frame = 0;
    const observer = new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(place);
    });
    observer.observe(document.body);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
    };
  }, []);

  const rangeExtractor = useCallback((range: Range) => rowsToDraw(range, focusedIndex), [focusedIndex]);

  // Stable between scroll frames: a new function makes the virtualizer lay out every row again.
  // The virtualizer keys its rows by index (its own default): every row has the same height, and
  // asking each row's key on every new list costs a pass over six-figure lists; React keys the
  // rows drawn by record.
  const estimateSize = useCallback(() => rowHeight, [rowHeight]);
  const virtualizer = useWindowVirtualizer({
    count: rows.length,
    estimateSize,
    overscan,
    scrollMargin,
    rangeExtractor,
    // Rows entering the view render with the frame, not inside each scroll event.
    useFlushSync: false,
  });

  // Focus asked for by an arrow key lands once its row is rendered.
  useLayoutEffect(() => {
    const pending = pendingFocus.current;
    if (!pending) return;
    const row = bodyRef.current?.querySelector(`[data-index="${pending.index}"]`);
    if (!row) return;
    pendingFocus.current = null;
    const controls = row.querySelectorAll<HTMLElement>(focusable);
    (controls[Math.min(pending.control, controls.length - 1)] ?? (row as HTMLElement)).focus();
  });

  /** The index of the row holding an event's target, through the rows' data-index. */
  const rowIndexOf = (target: EventTarget): number | null => {
    const row = (target as HTMLElement).closest?.("[data-index]");
    return row ? Number(row.getAttribute("data-index")) : null;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const target = event.target as HTMLElement;
    const index = rowIndexOf(target);
    if (index === null || target.matches("input, select, textarea")) return;
    const next = index + (event.key === "ArrowDown" ? 1 : -1);
    if (next < 0 || next >= rows.length) return;
    event.preventDefault();
    const row = target.closest("[data-index]") as HTMLElement;
    const controls = Array.from(row.querySelectorAll<HTMLElement>(focusable));
    pendingFocus.current = { index: next, control: Math.max(0, controls.indexOf(target)) };
    virtualizer.scrollToIndex(next, { align: "auto" });
    setFocusedIndex(next);
  };

  const template = columns.map((column) => column.width).join(" ");
  const items = virtualizer.getVirtualItems();

  return (
    <div className={cn("table-scroll virtual-table", className)}>
      <div role="table" aria-label={label} aria-rowcount={rows.length + 1}>
        <div role="rowgroup">
          <div role="row" aria-rowindex={1} className="virtual-row virtual-head" style={{ gridTemplateColumns: template }}>
            {columns.map((column, index) => (
              <div role="columnheader" key={index} className={column.className}>
                {column.header}
              </div>
            ))}
          </div>
        </div>
        <div
          role="rowgroup"
          ref={bodyRef}
          className="virtual-body"
          style={{ height: virtualizer.getTotalSize() }}
          onFocus={(event) => setFocusedIndex(rowIndexOf(event.target))}
          onKeyDown={onKeyDown}
        >
          {items.map((item) => (
            <VirtualRow
              key={rowKey(rows[item.index] as Row)}
              row={rows[item.index] as Row}
              index={item.index}
              height={rowHeight}
              template={template}
              columns={columns}
            />
          ))}
        </div>
      </div>
    </div>
  );
}

interface VirtualRowProps<Row> {
  row: Row;
  index: number;
  height: number;
  template: string;
  columns: ReadonlyArray<VirtualColumn<Row>>;
}

// Rows already in view keep their props while the page scrolls, so only the rows entering the
// view render.
const VirtualRow = memo(function VirtualRow<Row>({ row, index, height, template, columns }: VirtualRowProps<Row>) {
  return (
    <div
      role="row"
      data-index={index}
      aria-rowindex={index + 2}
      className="virtual-row"
      style={{ gridTemplateColumns: template, height, transform: `translateY(${index * height}px)` }}
    >
      {columns.map((column, cell) => (
        <div role="cell" key={cell} className={column.className}>
          {column.cell(row)}
        </div>
      ))}
    </div>
  );
}) as <Row>(props: VirtualRowProps<Row>) => ReactNode;
