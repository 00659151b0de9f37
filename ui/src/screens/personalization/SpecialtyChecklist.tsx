// Workshop specialties as labelled check boxes: all ten in their fixed order, or the codes given.
import { specialties, specialtyLabel } from "./builtinCatalog";

interface SpecialtyChecklistProps {
  chosen: readonly string[];
  onToggle: (code: string, on: boolean) => void;
  disabled?: boolean;
  /** The codes to offer, in this order; all ten when absent. */
  codes?: readonly string[];
}

export function SpecialtyChecklist({ chosen, onToggle, disabled = false, codes }: SpecialtyChecklistProps) {
  const shown = codes ? codes.map((code) => ({ code, label: specialtyLabel(code) })) : specialties;
  return (
    <div className="grid grid-cols-1 gap-3 min-[651px]:grid-cols-2">
      {shown.map((specialty) => (
        <label key={specialty.code} className="flex items-center gap-2.5 text-[13px]">
          <input
            type="checkbox"
            checked={chosen.includes(specialty.code)}
            disabled={disabled}
            onChange={(event) => onToggle(specialty.code, event.target.checked)}
          />
          {specialty.label}
        </label>
      ))}
    </div>
  );
}
