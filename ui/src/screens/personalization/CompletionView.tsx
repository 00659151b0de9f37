// Shown once the configuration was confirmed.
import { CheckCircle2 } from "lucide-react";
import { Button } from "../../kit";

export function CompletionView({ onEnter }: { onEnter: () => void }) {
  return (
    <div className="grid max-w-[600px] justify-items-start gap-4">
      <CheckCircle2 size={64} strokeWidth={1.4} className="text-[var(--color-local)]" aria-hidden="true" />
      <p className="text-[16px]">Tudo pronto! Seu VELNO Vezivud está preparado para acompanhar seu negócio.</p>
      <p className="text-[13px] text-[var(--color-note)]">As preferências estão salvas neste computador. Você poderá alterá-las em Minha oficina.</p>
      <Button type="button" onClick={onEnter}>
        Entrar no VELNO Vezivud
      </Button>
    </div>
  );
}
