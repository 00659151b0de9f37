// Step 2: the main activity, which adds its specialties, and the specialties themselves.
import { CarFront, Layers, Paintbrush, Wind, Wrench, Zap, type LucideIcon } from "lucide-react";
import { cn } from "../../kit";
import { profiles } from "./builtinCatalog";
import type { PersonalizationDraft } from "./records";
import { SpecialtyChecklist } from "./SpecialtyChecklist";
import { chooseProfile, toggleSpecialty } from "./wizardModel";

const profileIcons: Readonly<Record<string, LucideIcon>> = {
  paintbrush: Paintbrush,
  wrench: Wrench,
  "lightning-bolt": Zap,
  "car-front": CarFront,
  wind: Wind,
  "stacked-layers": Layers,
};

interface ProfileStepProps {
  draft: PersonalizationDraft;
  onChange: (draft: PersonalizationDraft) => void;
}

export function ProfileStep({ draft, onChange }: ProfileStepProps) {
  return (
    <div className="grid gap-6">
      <p className="text-[14px] text-[var(--color-note)]">
        Selecione a atividade principal. As especialidades sugeridas são adicionadas à seleção atual; você pode ajustá-las abaixo.
      </p>
      <div className="grid grid-cols-1 gap-3 min-[951px]:grid-cols-2 min-[1301px]:grid-cols-3">
        {profiles.map((profile) => {
          const Icon = profileIcons[profile.icon] ?? Layers;
          const selected = draft.settings.profile === profile.code;
          return (
            <button
              key={profile.code}
              type="button"
              aria-pressed={selected}
              className={cn(
                "card flex items-start gap-3 p-4 text-left transition-colors",
                selected ? "border-[var(--primary)] bg-[var(--color-nav-active)]" : "hover:border-[var(--color-focus)]",
              )}
              data-selected={selected || undefined}
              onClick={() => onChange(chooseProfile(draft, profile.code))}
            >
              <Icon size={22} className="mt-0.5 shrink-0 text-[var(--primary)]" aria-hidden="true" />
              <span>
                <span className="block font-display text-[14px] font-semibold">{profile.name}</span>
                <span className="mt-1 block text-[12px] text-[var(--color-note)]">{profile.description}</span>
              </span>
            </button>
          );
        })}
      </div>
      <section aria-labelledby="wizard-specialties">
        <h3 id="wizard-specialties" className="mb-3 text-[15px] font-semibold">
          Especialidades adicionais
        </h3>
        <SpecialtyChecklist chosen={draft.specialties} onToggle={(code, on) => onChange(toggleSpecialty(draft, code, on))} />
      </section>
    </div>
  );
}
