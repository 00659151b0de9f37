// The overview panel built from the active settings: profile, shortcuts, highlighted
// specialties and favourite services.
import { Button } from "../../kit";
import { labelOf, specialtyLabels, viewLabels } from "../../lib/labels";
import { isNavigableView, type ViewId } from "../../shell/views";
import { favoriteServiceDescriptions, profileName, type PersonalizationSettings } from "./personalization";
import "./personalization.css";

const profileSentence: Readonly<Record<string, string>> = {
  bodywork: "Vistorias, avarias e propostas para cada etapa da reparação.",
  mechanical: "Clientes, veículos e histórico de recebimento para uma manutenção bem documentada.",
  electrical: "Veículos, recebimento e serviços elétricos frequentes em um único espaço.",
};
const combinedSentence = "Uma visão combinada das especialidades do seu estabelecimento.";

interface PersonalizedPanelProps {
  settings: PersonalizationSettings;
  onNavigate: (view: ViewId) => void;
}

export function PersonalizedPanel({ settings, onNavigate }: PersonalizedPanelProps) {
  const favorites = favoriteServiceDescriptions(settings);
  const highlights = (settings.highlights ?? []).map((code) => labelOf(specialtyLabels, code));
  return (
    <section className="personalized-panel card" aria-labelledby="personalized-title">
      <div className="personalized-main">
        <p className="eyebrow">SUA OFICINA, DO SEU JEITO</p>
        <h2 id="personalized-title">{profileName(settings.profile) ?? settings.profile}</h2>
        <p className="personalized-sentence">{profileSentence[settings.profile ?? ""] ?? combinedSentence}</p>
        <div className="personalized-shortcuts">
          {(settings.shortcuts ?? []).filter(isNavigableView).map((view) => (
            <Button key={view} type="button" variant="outline" size="sm" onClick={() => onNavigate(view)}>
              {labelOf(viewLabels, view)}
            </Button>
          ))}
          {settings.profile === "bodywork" ? (
            <Button type="button" variant="ghost" size="sm" onClick={() => onNavigate("inspections")}>
              Consultar avarias e mapa nas vistorias
            </Button>
          ) : null}
        </div>
        {highlights.length > 0 ? <p className="personalized-highlights">{highlights.join(" · ")}</p> : null}
      </div>
      {(settings.favorite_ids ?? []).length > 0 ? (
        <div className="personalized-favorites">
          <h3>Serviços frequentes</h3>
          <ul>
            {favorites.map((description, index) => (
              <li key={index}>{description}</li>
            ))}
          </ul>
          <Button type="button" variant="ghost" size="sm" onClick={() => onNavigate("estimates")}>
            Usar favoritos em um orçamento
          </Button>
        </div>
      ) : null}
    </section>
  );
}
