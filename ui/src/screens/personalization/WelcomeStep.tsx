// Step 0: what the wizard is for, and the way in.
import { CarFront } from "lucide-react";
import { Button } from "../../kit";

export function WelcomeStep({ onStart }: { onStart: () => void }) {
  return (
    <div className="grid max-w-[680px] gap-5">
      <p className="text-[15px] text-[var(--color-note)]">Vamos configurar seu espaço de trabalho para que tudo funcione do seu jeito.</p>
      <div className="card flex items-center gap-5 p-6">
        <CarFront size={56} strokeWidth={1.3} className="shrink-0 text-[var(--primary)]" aria-hidden="true" />
        <div>
          <p className="font-display text-[17px] font-semibold">Seu próximo atendimento começa com uma boa base.</p>
          <p className="mt-1 text-[13px] text-[var(--color-note)]">Identidade, especialidades e preferências. Tudo pronto para trabalhar offline.</p>
        </div>
      </div>
      <p className="text-[13px]">Leva apenas alguns minutos. Você poderá modificar suas preferências depois.</p>
      <p className="text-[12px] text-[var(--color-note-soft)]">
        O progresso é salvo a cada etapa. Use Salvar e sair para interromper sem aplicar mudanças à configuração ativa.
      </p>
      <div>
        <Button type="button" onClick={onStart}>
          Configurar minha oficina
        </Button>
      </div>
    </div>
  );
}
