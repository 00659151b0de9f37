// The overview's invitation to personalize, shown until the setup is completed or left for later.
import { Sparkles } from "lucide-react";
import { Button } from "../../kit";
import { hasDraft, type Personalization } from "./personalization";
import "./personalization.css";

interface PersonalizationBannerProps {
  state: Personalization;
  onOpen: () => void;
  onDefer: () => void;
}

export function PersonalizationBanner({ state, onOpen, onDefer }: PersonalizationBannerProps) {
  return (
    <section className="personalization-banner" aria-label="Personalização">
      <span className="personalization-mark" aria-hidden="true">
        <Sparkles size={20} />
      </span>
      <div className="personalization-text">
        <h2>Personalize sua experiência no VELNO Vezivud</h2>
        <p>Escolha suas especialidades e seu jeito de trabalhar, quando preferir.</p>
      </div>
      <div className="personalization-actions">
        <Button type="button" variant="ghost" onClick={onDefer}>
          Fazer depois
        </Button>
        <Button type="button" onClick={onOpen}>
          {hasDraft(state) ? "Retomar configuração" : "Configurar agora"}
        </Button>
      </div>
    </section>
  );
}
