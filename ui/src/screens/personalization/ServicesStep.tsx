// Step 3: favourite services, filtered by the chosen specialties unless all are shown, and the
// workshop's own services, which become favourites as they are added.
import { Button, ErrorBox, Field } from "../../kit";
import { serviceCategories, serviceCategoryText } from "./builtinCatalog";
import type { PersonalizationDraft } from "./records";
import { listedServices, servicesLimit, toggleFavorite, type CustomServiceFields } from "./wizardModel";

interface ServicesStepProps {
  draft: PersonalizationDraft;
  showAll: boolean;
  custom: CustomServiceFields;
  saving: boolean;
  onChange: (draft: PersonalizationDraft) => void;
  onShowAll: (showAll: boolean) => void;
  onCustomChange: (fields: CustomServiceFields) => void;
  onAddCustom: () => void;
  /** A refused custom service, shown beside the button that tried it. */
  alert: string;
}

export function ServicesStep({ draft, showAll, custom, saving, onChange, onShowAll, onCustomChange, onAddCustom, alert }: ServicesStepProps) {
  const favorites = draft.settings.favorite_ids;
  const canAdd = !saving && custom.description.trim() !== "" && draft.settings.services.length < servicesLimit;
  return (
    <div className="grid gap-6">
      <p className="text-[14px] text-[var(--color-note)]">
        Escolha sugestões frequentes para aparecerem primeiro nos novos orçamentos. Nenhum preço será preenchido.
      </p>
      <div>
        <ul className="grid grid-cols-1 gap-2 min-[951px]:grid-cols-2" aria-label="Serviços">
          {listedServices(draft, showAll).map((service) => (
            <li key={service.id}>
              <label className="flex items-start gap-2.5 rounded-lg border border-[var(--border)] bg-white px-3 py-2.5 text-[13px]">
                <input
                  type="checkbox"
                  className="mt-0.5"
                  checked={favorites.includes(service.id)}
                  onChange={(event) => onChange(toggleFavorite(draft, service.id, event.target.checked))}
                />
                <span>
                  <span className="block">{service.description}</span>
                  <small className="block text-[11px] text-[var(--color-note-soft)]">{serviceCategoryText(service)}</small>
                </span>
              </label>
            </li>
          ))}
        </ul>
        <Button type="button" variant="ghost" size="sm" className="mt-3" onClick={() => onShowAll(!showAll)}>
          {showAll ? "Ver serviços relacionados" : "Ver todos os serviços"}
        </Button>
      </div>
      <section className="card grid gap-4 p-5" aria-labelledby="wizard-custom-service">
        <h3 id="wizard-custom-service" className="text-[15px] font-semibold">
          Adicionar serviço personalizado
        </h3>
        <div className="form-grid">
          <Field label="Descrição do serviço" wide>
            {(id) => (
              <input
                id={id}
                maxLength={500}
                value={custom.description}
                onChange={(event) => onCustomChange({ ...custom, description: event.target.value })}
              />
            )}
          </Field>
          <Field label="Categoria do serviço">
            {(id) => (
              <select id={id} value={custom.category} onChange={(event) => onCustomChange({ ...custom, category: event.target.value })}>
                {serviceCategories.map((category) => (
                  <option key={category.code} value={category.code}>
                    {category.label}
                  </option>
                ))}
              </select>
            )}
          </Field>
          {custom.category === "custom" ? (
            <Field label="Nome da categoria">
              {(id) => (
                <input
                  id={id}
                  maxLength={80}
                  value={custom.categoryName}
                  onChange={(event) => onCustomChange({ ...custom, categoryName: event.target.value })}
                />
              )}
            </Field>
          ) : null}
        </div>
        <div>
          <Button type="button" variant="outline" onClick={onAddCustom} disabled={!canAdd}>
            Adicionar aos favoritos
          </Button>
        </div>
        {alert ? <ErrorBox reveal>{alert}</ErrorBox> : null}
      </section>
      <p className="text-[12px] text-[var(--color-note-soft)]">
        Mudar de perfil não apaga serviços personalizados nem itens de propostas anteriores.
      </p>
    </div>
  );
}
