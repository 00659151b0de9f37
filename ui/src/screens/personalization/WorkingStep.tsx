// Step 4: home view, checklist template, the damages-first toggle, shortcuts and highlights.
import { Field } from "../../kit";
import { checklistTemplates, views } from "./builtinCatalog";
import type { PersonalizationDraft } from "./records";
import { ShortcutList } from "./ShortcutList";
import { SpecialtyChecklist } from "./SpecialtyChecklist";
import { moveShortcut, setPreferences, toggleHighlight, toggleShortcut } from "./wizardModel";

interface WorkingStepProps {
  draft: PersonalizationDraft;
  busy: boolean;
  onChange: (draft: PersonalizationDraft) => void;
}

export function WorkingStep({ draft, busy, onChange }: WorkingStepProps) {
  const { settings } = draft;
  return (
    <div className="grid gap-6">
      <p className="text-[14px] text-[var(--color-note)]">Configure apenas recursos já disponíveis. Essas escolhas podem ser alteradas depois.</p>
      <div className="form-grid">
        <Field label="Tela inicial preferida">
          {(id) => (
            <select id={id} value={settings.home} onChange={(event) => onChange(setPreferences(draft, { home: event.target.value }))}>
              {views.map((view) => (
                <option key={view.code} value={view.code}>
                  {view.label}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label="Checklist padrão de novas vistorias">
          {(id) => (
            <select id={id} value={settings.checklist} onChange={(event) => onChange(setPreferences(draft, { checklist: event.target.value }))}>
              {checklistTemplates.map((template) => (
                <option key={template.code} value={template.code}>
                  {`${template.name} · v${template.version}`}
                </option>
              ))}
            </select>
          )}
        </Field>
      </div>
      <p className="text-[12px] text-[var(--color-note-soft)]">
        Todos os itens começam como Não verificado. Verificação visual não substitui diagnóstico. Vistorias antigas mantêm seus itens e seu modelo.
      </p>
      <label className="flex items-center gap-2.5 text-[13px]">
        <input
          type="checkbox"
          role="switch"
          checked={settings.map_first}
          onChange={(event) => onChange(setPreferences(draft, { map_first: event.target.checked }))}
        />
        Abrir vistorias na aba Avarias, com o mapa em destaque
      </label>
      <section aria-labelledby="wizard-shortcuts" className="grid gap-3">
        <h3 id="wizard-shortcuts" className="text-[15px] font-semibold">
          Atalhos do painel
        </h3>
        <div className="grid grid-cols-1 gap-2 min-[651px]:grid-cols-3">
          {views
            .filter((view) => view.code !== "overview")
            .map((view) => (
              <label key={view.code} className="flex items-center gap-2.5 text-[13px]">
                <input
                  type="checkbox"
                  checked={settings.shortcuts.includes(view.code)}
                  onChange={(event) => onChange(toggleShortcut(draft, view.code, event.target.checked))}
                />
                {view.label}
              </label>
            ))}
        </div>
        <ShortcutList shortcuts={settings.shortcuts} disabled={busy} onMove={(from, to) => onChange(moveShortcut(draft, from, to))} />
      </section>
      <section aria-labelledby="wizard-highlights" className="grid gap-3">
        <h3 id="wizard-highlights" className="text-[15px] font-semibold">
          Especialidades em destaque
        </h3>
        <SpecialtyChecklist
          chosen={settings.highlights}
          codes={draft.specialties}
          onToggle={(code, on) => onChange(toggleHighlight(draft, code, on))}
        />
      </section>
    </div>
  );
}
