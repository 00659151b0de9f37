// A table of any length that renders only the rows in view (and a few around them), scrolling
// with the page. Registers run to tens of thousands of records; drawing them all would freeze
// the window for seconds at every change.
//
// Each row is a grid of its own on tracks every row shares, so that the columns line up whatever
// rows are drawn: a column of texts is sized from all the rows' texts (columnTracks), and keeps
// every word that fits its cell whole. A line longer than its column wraps between words; such
// a row is taller than the others, and is measured as it is drawn.
//
// Semantics are a table's (role table, rows, column headers, cells) with the whole length told
// through aria-rowcount and each row's place through aria-rowindex, so assistive technology
// reads "row 1,204 of 50,001" although only a screenful exists. The controls of the rows stay
// in the tab order, and ArrowUp / ArrowDown on a control move to the same control of the row
// above or below, bringing it into view first; the row holding focus stays rendered while the
// page scrolls away from it.
import { measureElement, useWindowVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { Button } from "./Button";
import { cn } from "./cn";
import { useColumnFaces } from "./columnFaces";
import { isTextColumn, useColumnTemplate } from "./columnTemplate";
import type { SizedLine } from "./columnTracks";
import { useScrollsSideways } from "./scrollsSideways";
import { Words } from "./Table";

/**
 * A line of a cell: its text, set in a `strong` line, a grey `small` line or plain text (none for
 * an empty text). Its column is sized by every row's text, or by `widest` when formatting each
 * row's value would cost a pass a list of six figures cannot pay at each change (a date, an
 * amount): the texts of that line's shape that are as wide as any row's can be.
 */
export interface CellLine<Row> extends SizedLine<Row> {
  tag?: "strong" | "small" | "span";
  className?: string;
}

interface ColumnBase {
  header: ReactNode;
  className?: string;
}

/** A column of content of a known width (a badge, a date, buttons), drawn by `cell` in a fixed track. */
export interface DrawnColumn<Row> extends ColumnBase {
  /** A CSS grid track: the header and every row share them, so columns line up. */
  width: string;
  cell: (row: Row) => ReactNode;
}

/**
 * A column of texts (names, plates, documents, amounts), one per line, drawn by the table and sized
 * from every row's texts: never narrower than its longest word up to the 250 px cell, wider as its
 * whole lines ask and the window allows; a line that does not fit wraps between words.
 */
export interface TextColumn<Row> extends ColumnBase {
  /** The same array from render to render (a constant, or memoized on what the texts use): the
   * column is sized again for new lines. */
  lines: ReadonlyArray<CellLine<Row>>;
  /** An avatar with these letters before the lines, as in a person cell. */
  avatar?: (row: Row) => string;
}

export type VirtualColumn<Row> = DrawnColumn<Row> | TextColumn<Row>;

/** A track `content` pixels wide inside the cells' side insets (which a list may narrow): for a
 *  drawn content of a known width (a status badge). */
export function contentTrack(content: number): string {
  return `calc(${content}px + 2 * var(--cell-inline, 20px))`;
}

/** The width of the small "Abrir" button (its label, padding and border), with two pixels for the
 *  engines' text widths. */
const openButton = 48;

/** The last column of a list: an "Abrir" button named for its row, read out as "Ação". */
export function openColumn<Row>(name: (row: Row) => string, onOpen: (row: Row) => void, disabled: boolean): VirtualColumn<Row> {
  return {
    header: <span className="sr-only">Ação</span>,
    width: contentTrack(openButton),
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
  /**
   * The rows the text columns are sized by, when `rows` is a part of them (a search's): the whole
   * list. The columns then keep their places while the search changes, and six figures of rows
   * are measured once per list instead of at every key typed.
   */
  sizedBy?: readonly Row[];
  /** A row's height, in pixels, unless its lines wrap. */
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

export function VirtualTable<Row>({ label, rows, rowKey, columns, sizedBy, rowHeight = 62, className }: VirtualTableProps<Row>) {
  const frameRef = useRef<HTMLDivElement>(null);
  const tableRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const sideways = useScrollsSideways(frameRef, tableRef);
  const [scrollMargin, setScrollMargin] = useState(0);
  const [focusedIndex, setFocusedIndex] = useState<number | null>(null);
  const pendingFocus = useRef<{ index: number; control: number } | null>(null);
  const { probe, faces } = useColumnFaces(columns);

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

  const template = useColumnTemplate(sizedBy ?? rows, columns, faces);

  const rangeExtractor = useCallback((range: Range) => rowsToDraw(range, focusedIndex), [focusedIndex]);

  // Stable between scroll frames: a new function makes the virtualizer lay out every row again.
  const estimateSize = useCallback(() => rowHeight, [rowHeight]);
  const getItemKey = useCallback((index: number) => rowKey(rows[index] as Row), [rows, rowKey]);
  // A row is never shorter than its height (a document without layout measures nothing).
  const measureRow = useCallback(
    (element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<Window, Element>) =>
      Math.max(rowHeight, measureElement(element, entry, instance)),
    [rowHeight],
  );
  // A row drawn is measured, and measured again whenever its height changes (another width, other
  // tracks); a row out of view keeps the height it was last drawn at until it is drawn again.
  const virtualizer = useWindowVirtualizer({
    count: rows.length,
    estimateSize,
    // Heights are kept per record, so that a row keeps its measure when a search moves it.
    getItemKey,
    measureElement: measureRow,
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

  // The rows are drawn once the columns' tracks are made: once their faces are read, and a long
  // list not measured yet is; until then the table keeps its place, hidden, its header on one line.
  const sized = template !== null;
  const items = sized ? virtualizer.getVirtualItems() : [];
  const headerTemplate = template ?? columns.map((column) => (isTextColumn(column) ? "auto" : column.width)).join(" ");

  // A frame that scrolls sideways is marked: its rows' action then stays at its right edge.
  return (
    <div ref={frameRef} className={cn("table-scroll virtual-table", className)} data-sideways={sideways || undefined}>
      {probe}
      <div
        ref={tableRef}
        role="table"
        aria-label={label}
        aria-rowcount={rows.length + 1}
        aria-busy={sized ? undefined : true}
        className={sized ? undefined : "virtual-sizing"}
      >
        <div role="rowgroup">
          <div role="row" aria-rowindex={1} className="virtual-row virtual-head" style={{ gridTemplateColumns: headerTemplate }}>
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
              key={item.key as string}
              row={rows[item.index] as Row}
              index={item.index}
              top={item.start - scrollMargin}
              height={rowHeight}
              template={headerTemplate}
              columns={columns}
              measure={virtualizer.measureElement}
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
  top: number;
  height: number;
  template: string;
  columns: ReadonlyArray<VirtualColumn<Row>>;
  measure: (element: Element | null) => void;
}

// Rows already in view keep their props while the page scrolls, so only the rows entering the
// view render; a row moved by a taller one above it is placed again without drawing its cells.
const VirtualRow = memo(function VirtualRow<Row>({ row, index, top, height, template, columns, measure }: VirtualRowProps<Row>) {
  return (
    <div
      role="row"
      ref={measure}
      data-index={index}
      aria-rowindex={index + 2}
      className="virtual-row"
      style={{ gridTemplateColumns: template, minHeight: height, transform: `translateY(${top}px)` }}
    >
      <RowCells row={row} columns={columns} />
    </div>
  );
}) as <Row>(props: VirtualRowProps<Row>) => ReactNode;

const RowCells = memo(function RowCells<Row>({ row, columns }: { row: Row; columns: ReadonlyArray<VirtualColumn<Row>> }) {
  return columns.map((column, cell) => (
    <div role="cell" key={cell} className={column.className}>
      {isTextColumn(column) ? <CellLines column={column} row={row} /> : column.cell(row)}
    </div>
  ));
}) as <Row>(props: { row: Row; columns: ReadonlyArray<VirtualColumn<Row>> }) => ReactNode;

/**
 * A text column's lines of one row, an empty line left out, after the avatar if any. A line's
 * words stand in one inline box: in a line laid out as a flex box (a count pill), the spaces
 * between a word boxed by Words and its neighbours would fall between flex items, and vanish.
 */
function CellLines<Row>({ column, row }: { column: TextColumn<Row>; row: Row }) {
  const lines = column.lines.map((line, at) => {
    const text = line.text(row);
    if (!text) return null;
    const Tag = line.tag ?? "span";
    return (
      <Tag key={at} className={line.className}>
        <span>
          <Words>{text}</Words>
        </span>
      </Tag>
    );
  });
  if (!column.avatar) return lines;
  return (
    <div className="person-cell">
      <span className="avatar" aria-hidden="true">
        {column.avatar(row)}
      </span>
      <div>{lines}</div>
    </div>
  );
}
