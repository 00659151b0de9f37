// The settings page's card that summarises the personalization and opens the wizard.
import { Button } from "../../kit";
import { checklistTemplateName, hasDraft, profileName, type Personalization } from "./personalization";
import "./personalization.css";

interface PersonalizationCentreProps {
  value: Personalization | null;
  onOpen: () => void;
}

export function PersonalizationCentre({ value, onOpen }: PersonalizationCentreProps) {
  return (
    <section className="card personalization-centre" aria-labelledby="personalization-centre-title">
      <p className="eyebrow">SEU JEITO DE TRABALHAR</p>
      <h2 id="personalization-centre-title">Personalização</h2>
      <p className="card-text">
        Perfil principal, serviços favoritos, atalhos, tela inicial e preferências de vistoria. Os dados comerciais e as
        especialidades continuam nas seções próprias.
      </p>
      {value ? (
        <dl className="pair-list">
          <div>
            <dt>Perfil</dt>
            <dd>{profileName(value.settings.profile) ?? "Ainda não configurado"}</dd>
          </div>
          <div>
            <dt>Serviços favoritos</dt>
            <dd>{(value.settings.favorite_ids ?? []).length}</dd>
          </div>
          <div>
            <dt>Checklist padrão</dt>
            <dd>{checklistTemplateName(value.settings.checklist) ?? value.settings.checklist}</dd>
          </div>
        </dl>
      ) : null}
      <Button type="button" onClick={onOpen} disabled={value === null}>
        {value && hasDraft(value) ? "Retomar configuração" : "Abrir assistente de personalização"}
      </Button>
    </section>
  );
}
