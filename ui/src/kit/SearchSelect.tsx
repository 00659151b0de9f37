// A single-choice picker with a filter box and, optionally, a last entry that creates a new
// option. It keeps only its open/filter/highlight state (and the list's scroll position); the
// value always comes from `value`.
//
// Pickers of registers hold tens of thousands of options (every customer of the workshop): the
// list draws only the entries in view, each of one fixed height in a list of fixed height, so
// which entries are in view follows from the scroll position alone; the highlight moved by the
// keyboard is scrolled into view in the same render. Each option's folded search text is kept
// beside the option object, so typing folds only the query.
import { Check, ChevronDown, Plus } from "lucide-react";
import { useId, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { normalizeSearch } from "../lib/text";
import { cn } from "./cn";
import type { ControlMarks } from "./refusal";

export interface SelectOption {
  value: string;
  label: string;
  /** Text matched by the filter instead of the label. */
  search?: string;
}

export interface SearchSelectProps {
  id?: string;
  label: string;
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  /** The creation entry, given what was typed in the filter box. */
  onCreate?: (typed: string) => void;
  createLabel?: string;
  /**
   * Keeps free text: leaving the field with typed text that names no option hands the text over
   * (text naming an option picks it), instead of dropping it.
   */
  onTyped?: (typed: string) => void;
  displayValue?: string;
  invalid?: boolean;
  /**
   * A form's refusal marks: they go on the text box, where the focus is put. Typing in the box
   * only filters; a refusal goes once another value is chosen.
   */
  marks?: ControlMarks;
}

/** One entry's height and the list's, in pixels (the list's style takes them from here). */
const entryHeight = 32;
const listHeight = 240;
/** The list's padding and border above the first entry. */
const listInset = 5;
/** Entries drawn beyond each edge of the list's view. */
const overscan = 4;

const foldedOptions = new WeakMap<SelectOption, string>();

function foldedText(option: SelectOption): string {
  let folded = foldedOptions.get(option);
  if (folded === undefined) {
    folded = normalizeSearch(option.search ?? option.label);
    foldedOptions.set(option, folded);
  }
  return folded;
}

export function SearchSelect({
  id,
  label,
  value,
  options,
  onChange,
  placeholder = "Selecione",
  disabled = false,
  onCreate,
  createLabel = "Adicionar opção",
  onTyped,
  displayValue,
  invalid,
  marks,
}: SearchSelectProps) {
  const { onChangeCapture: onRefusedChange, ...controlMarks }: Partial<ControlMarks> = marks ?? {};
  const refused = invalid || controlMarks["aria-invalid"];
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState("");
  const [highlight, setHighlightState] = useState(0);
  const [scrollTop, setScrollTop] = useState(0);
  const listRef = useRef<HTMLUListElement>(null);
  const listId = useId();

  const matches = useMemo(() => {
    const wanted = normalizeSearch(filter.trim());
    if (wanted === "") return options;
    return options.filter((option) => foldedText(option).includes(wanted));
  }, [options, filter]);
  const count = matches.length + (onCreate ? 1 : 0);
  const entryId = (index: number) => `${listId}-${index}`;

  const scrollListTo = (top: number) => {
    if (listRef.current) listRef.current.scrollTop = top;
    setScrollTop(top);
  };
  /** Moves the highlight and scrolls the list just enough to show it. */
  const setHighlight = (index: number) => {
    setHighlightState(index);
    const top = index * entryHeight;
    const view = listHeight - 2 * listInset;
    if (top < scrollTop) scrollListTo(top);
    else if (top + entryHeight > scrollTop + view) scrollListTo(top + entryHeight - view);
  };

  const openFresh = () => {
    setOpen(true);
    setFilter("");
    setHighlightState(0);
    setScrollTop(0);
  };
  const close = () => {
    setOpen(false);
    setFilter("");
  };
  const pick = (chosen: string) => {
    if (chosen !== value) onRefusedChange?.();
    onChange(chosen);
  };
  const choose = (index: number) => {
    const option = matches[index];
    if (option) pick(option.value);
    else onCreate?.(filter.trim());
    close();
  };
  /** Leaving the field: typed text is kept when the picker keeps free text. */
  const leave = () => {
    const typed = filter.trim();
    if (open && typed !== "" && onTyped) {
      const wanted = normalizeSearch(typed);
      const named = options.find((option) => normalizeSearch(option.label) === wanted);
      if (named) pick(named.value);
      else {
        onRefusedChange?.();
        onTyped(typed);
      }
    }
    close();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp": {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : -1;
        setOpen(true);
        setHighlight(count === 0 ? 0 : (Math.min(highlight, count - 1) + step + count) % count);
        break;
      }
      case "Enter":
        event.preventDefault();
        if (open && count > 0) choose(Math.min(highlight, count - 1));
        else setOpen(true);
        break;
      case "Escape":
        event.preventDefault();
        event.stopPropagation();
        close();
        break;
      case "Tab":
        leave();
        break;
    }
  };

  const selected = options.find((option) => option.value === value);
  const text = open ? filter : (selected?.label ?? displayValue ?? value);
  const current = Math.min(highlight, count - 1);
  const active = open && count > 0 ? entryId(current) : undefined;

  // The entries in the list's view, and a few beyond each edge.
  const first = Math.max(0, Math.floor(scrollTop / entryHeight) - overscan);
  const last = Math.min(count, Math.ceil((scrollTop + listHeight) / entryHeight) + overscan);
  const shown = Array.from({ length: last - first }, (_, offset) => first + offset);

  return (
    <div
      className="search-select"
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) leave();
      }}
    >
      <div className="search-select-input">
        <input
          {...controlMarks}
          id={id}
          type="text"
          role="combobox"
          aria-label={id ? undefined : label}
          aria-controls={listId}
          aria-expanded={open}
          aria-autocomplete="list"
          aria-activedescendant={active}
          aria-invalid={refused || undefined}
          autoComplete="off"
          disabled={disabled}
          value={text}
          placeholder={open ? `Pesquisar ${label.toLocaleLowerCase("pt-BR")}…` : placeholder}
          // A refused picker opens too: its mark and sentence stay until another value is chosen.
          onFocus={openFresh}
          onClick={() => {
            if (!open) openFresh();
          }}
          onChange={(event) => {
            setFilter(event.target.value);
            setOpen(true);
            setHighlightState(0);
            scrollListTo(0);
          }}
          onKeyDown={onKeyDown}
        />
        <ChevronDown size={16} aria-hidden="true" />
      </div>
      {open && (
        <ul
          ref={listRef}
          className="search-select-list"
          id={listId}
          role="listbox"
          aria-label={`Opções de ${label}`}
          style={{ maxHeight: listHeight }}
          onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
        >
          {matches.length === 0 && <li className="select-empty">Nenhum resultado encontrado.</li>}
          <Spacer height={first * entryHeight} />
          {shown.map((index) =>
            index < matches.length ? (
              <Entry
                key={(matches[index] as SelectOption).value}
                id={entryId(index)}
                position={index + 1}
                total={count}
                highlighted={index === current}
                selected={(matches[index] as SelectOption).value === value}
                onHover={() => setHighlightState(index)}
                onChoose={() => choose(index)}
              >
                <span className="select-label">{(matches[index] as SelectOption).label}</span>
                {(matches[index] as SelectOption).value === value && <Check size={14} aria-hidden="true" />}
              </Entry>
            ) : (
              <Entry
                key="create"
                id={entryId(index)}
                position={index + 1}
                total={count}
                className="select-create"
                highlighted={index === current}
                selected={false}
                onHover={() => setHighlightState(index)}
                onChoose={() => choose(index)}
              >
                <Plus size={14} aria-hidden="true" />
                {createLabel}
              </Entry>
            ),
          )}
          <Spacer height={(count - last) * entryHeight} />
        </ul>
      )}
    </div>
  );
}

/** The room of the entries not drawn above or below the view. */
function Spacer({ height }: { height: number }) {
  return height > 0 ? <li role="presentation" aria-hidden="true" style={{ height }} /> : null;
}

interface EntryProps {
  id: string;
  /** The entry's place among all entries, drawn or not (from 1). */
  position: number;
  total: number;
  className?: string;
  highlighted: boolean;
  selected: boolean;
  onHover: () => void;
  onChoose: () => void;
  children: ReactNode;
}

function Entry({ id, position, total, className, highlighted, selected, onHover, onChoose, children }: EntryProps) {
  return (
    <li
      id={id}
      role="option"
      aria-selected={selected}
      aria-posinset={position}
      aria-setsize={total}
      className={cn(className, highlighted && "highlighted")}
      onMouseEnter={onHover}
      // Keep focus in the input so the list is still there when the click lands.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onChoose}
    >
      {children}
    </li>
  );
}
