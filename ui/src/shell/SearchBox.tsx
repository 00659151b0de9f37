// The global search box. Its text goes to the view shown as `query`; the label and placeholder
// say what that view searches.
import { Search, X } from "lucide-react";
import { searchBoxText, searchMaxLength, type ViewId } from "./views";

interface SearchBoxProps {
  view: ViewId;
  value: string;
  onChange: (text: string) => void;
}

export function SearchBox({ view, value, onChange }: SearchBoxProps) {
  const { label, placeholder } = searchBoxText(view);
  return (
    <div className="global-search" role="search">
      <Search className="global-search-icon" size={15} aria-hidden="true" />
      <input
        type="search"
        aria-label={label}
        placeholder={placeholder}
        maxLength={searchMaxLength}
        value={value}
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => onChange(event.target.value)}
      />
      {value !== "" ? (
        <button type="button" className="global-search-clear" aria-label="Limpar busca" onClick={() => onChange("")}>
          <X size={14} aria-hidden="true" />
        </button>
      ) : null}
    </div>
  );
}
