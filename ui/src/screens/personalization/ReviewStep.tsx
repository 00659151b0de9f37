// Step 5: the draft as it would be applied.
import { profileOf, viewLabel } from "./builtinCatalog";
import type { PersonalizationDraft } from "./records";
import { checklistSummary, favoritesSummary, inspectionsSummary, shortcutsSummary, specialtiesSummary } from "./wizardModel";

export function ReviewStep({ draft }: { draft: PersonalizationDraft }) {
  const pairs: Array<[string, string]> = [
    ["Perfil principal", profileOf(draft.settings.profile)?.name ?? ""],
    ["Especialidades", specialtiesSummary(draft)],
    ["Serviços favoritos", favoritesSummary(draft)],
    ["Tela inicial", viewLabel(draft.settings.home)],
    ["Atalhos, em ordem", shortcutsSummary(draft)],
    ["Checklist padrão", checklistSummary(draft)],
    ["Vistorias", inspectionsSummary(draft)],
  ];
  return (
    <div className="grid gap-5">
      <p className="text-[14px] text-[var(--color-note)]">Confira suas escolhas. Nada será aplicado à configuração ativa antes da confirmação.</p>
      <section className="card grid gap-5 p-6" aria-label="Resumo da configuração">
        <div className="flex items-center gap-4">
          {draft.workshop.logo ? (
            <img src={draft.workshop.logo} alt="Prévia da logo da oficina" className="size-16 rounded-lg object-contain" />
          ) : null}
          <h2 className="text-[19px]">{draft.workshop.name}</h2>
        </div>
        <dl className="grid gap-3 text-[13px]">
          {pairs.map(([term, value]) => (
            <div key={term} className="grid gap-1 min-[701px]:grid-cols-[200px_minmax(0,1fr)]">
              <dt className="text-[var(--color-note-soft)]">{term}</dt>
              <dd className="m-0">{value}</dd>
            </div>
          ))}
        </dl>
      </section>
    </div>
  );
}
