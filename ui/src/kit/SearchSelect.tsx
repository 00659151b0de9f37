// A single-choice picker with a filter box and, optionally, a last entry that creates a new
// option. It keeps only its open/filter/highlight state; the value always comes from `value`.
import { Check, ChevronDown, Plus } from "lucide-react";
import { useId, useMemo, useState, type KeyboardEvent, type ReactNode } from "react";
import { normalizeSearch } from "../lib/text";
import { cn } from "./cn";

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
  onCreate?: () => void;
  createLabel?: string;
  displayValue?: string;
  invalid?: boolean;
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
  displayValue,
  invalid,
}: SearchSelectProps) {
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState("");
  const [highlight, setHighlight] = useState(0);
  const listId = useId();

  const matches = useMemo(() => {
    const wanted = normalizeSearch(filter.trim());
    return options.filter((option) => normalizeSearch(option.search ?? option.label).includes(wanted));
  }, [options, filter]);
  const count = matches.length + (onCreate ? 1 : 0);
  const entryId = (index: number) => `${listId}-${index}`;

  const openFresh = () => {
    setOpen(true);
    setFilter("");
    setHighlight(0);
  };
  const close = () => {
    setOpen(false);
    setFilter("");
  };
  const choose = (index: number) => {
    const option = matches[index];
    if (option) onChange(option.value);
    else onCreate?.();
    close();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp": {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : -1;
        setOpen(true);
        setHighlight((current) => (count === 0 ? 0 : (current + step + count) % count));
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
        close();
        break;
    }
  };

  const selected = options.find((option) => option.value === value);
  const shown = open ? filter : (selected?.label ?? displayValue ?? value);
  const active = open && count > 0 ? entryId(Math.min(highlight, count - 1)) : undefined;

  return (
    <div
      className="search-select"
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) close();
      }}
    >
      <div className="search-select-input">
        <input
          id={id}
          type="text"
          role="combobox"
          aria-label={id ? undefined : label}
          aria-controls={listId}
          aria-expanded={open}
          aria-autocomplete="list"
          aria-activedescendant={active}
          aria-invalid={invalid || undefined}
          autoComplete="off"
          disabled={disabled}
          value={shown}
          placeholder={open ? `Pesquisar ${label.toLocaleLowerCase("pt-BR")}…` : placeholder}
          onFocus={openFresh}
          onClick={() => {
            if (!open) openFresh();
          }}
          onChange={(event) => {
            setFilter(event.target.value);
            setOpen(true);
            setHighlight(0);
          }}
          onKeyDown={onKeyDown}
        />
        <ChevronDown size={16} aria-hidden="true" />
      </div>
      {open && (
        <ul className="search-select-list" id={listId} role="listbox" aria-label={`Opções de ${label}`}>
          {matches.length === 0 && <li className="select-empty">Nenhum resultado encontrado.</li>}
          {matches.map((option, index) => (
            <Entry
              key={option.value}
              id={entryId(index)}
              highlighted={index === Math.min(highlight, count - 1)}
              selected={option.value === value}
              onHover={() => setHighlight(index)}
              onChoose={() => choose(index)}
            >
              {option.label}
              {option.value === value && <Check size={14} aria-hidden="true" />}
            </Entry>
          ))}
          {onCreate && (
            <Entry
              id={entryId(matches.length)}
              className="select-create"
              highlighted={matches.length === Math.min(highlight, count - 1)}
              selected={false}
              onHover={() => setHighlight(matches.length)}
              onChoose={() => choose(matches.length)}
            >
              <Plus size={14} aria-hidden="true" />
              {createLabel}
            </Entry>
          )}
        </ul>
      )}
    </div>
  );
}

interface EntryProps {
  id: string;
  className?: string;
  highlighted: boolean;
  selected: boolean;
  onHover: () => void;
  onChoose: () => void;
  children: ReactNode;
}

function Entry({ id, className, highlighted, selected, onHover, onChoose, children }: EntryProps) {
  return (
    <li
      id={id}
      role="option"
      aria-selected={selected}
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
