// The wizard's frame: the side panel with the step list, the header with "Salvar e sair", the
// progress bar, the alert and, below the step's content, the footer.
import { Check } from "lucide-react";
import type { ReactNode } from "react";
import { Button, ErrorBox, cn } from "../../kit";
import { lastStep, stepNames } from "./wizardModel";
import "./personalization.css";

const productLogo = "/velno-oficina-logo-light.png";

/**
 * The last failure, shown where the control that caused it is: "Salvar e sair" sits in the header,
 * the moves at the foot of the step, the custom-service button inside step 3 (shown by the step).
 */
export interface WizardAlert {
  text: string;
  at: "top" | "moves" | "custom";
}

interface WizardFrameProps {
  step: number;
  done: boolean;
  busy: boolean;
  alert: WizardAlert | null;
  onSaveAndExit: () => void;
  footer: ReactNode;
  children: ReactNode;
}

export function WizardFrame({ step, done, busy, alert, onSaveAndExit, footer, children }: WizardFrameProps) {
  const reached = done ? stepNames.length : step;
  return (
    <div className="setup-layout">
      <aside className="setup-side">
        <img className="setup-logo" src={productLogo} alt="VELNO Vezivud — Sistema de Gestão Automotiva" width={206} height={70} />
        <p className="eyebrow setup-eyebrow">SEU NEGÓCIO. SEU JEITO.</p>
        <h2 className="setup-title">
          Vamos preparar
          <br />
          sua oficina
        </h2>
        <p className="setup-lead">Um único sistema, pensado para as especialidades que fazem parte do seu dia.</p>
        <ol className="setup-steps" aria-label="Progresso da configuração">
          {stepNames.map((name, index) => {
            const complete = index < reached;
            const current = !done && index === step;
            return (
              <li
                key={name}
                className={cn("flex items-center gap-3", complete && "done", current && "current")}
                aria-current={current ? "step" : undefined}
                data-complete={complete || undefined}
              >
                <span className="grid size-6 shrink-0 place-items-center rounded-full border border-current text-[11px]" aria-hidden="true">
                  {complete ? <Check size={13} /> : index + 1}
                </span>
                {name}
                {complete ? <span className="sr-only"> (concluída)</span> : null}
              </li>
            );
          })}
        </ol>
        <p className="setup-print">by VELNO Digital · Dados neste computador</p>
      </aside>
      <main className="setup-main">
        <header className="mb-4 flex items-center justify-between gap-4">
          <p className="eyebrow">CONFIGURAÇÃO DO ESPAÇO DE TRABALHO</p>
          {done ? null : (
            <Button type="button" variant="outline" size="sm" onClick={onSaveAndExit} disabled={busy}>
              Salvar e sair
            </Button>
          )}
        </header>
        <div
          className="mb-5 h-1.5 overflow-hidden rounded-full bg-[#e5e9ee]"
          role="progressbar"
          aria-label="Progresso"
          aria-valuemin={0}
          aria-valuemax={lastStep}
          aria-valuenow={step}
        >
          <div className="h-full bg-[var(--primary)] transition-[width]" style={{ width: `${(step / lastStep) * 100}%` }} />
        </div>
        {alert?.at === "top" ? (
          <ErrorBox className="mb-4" reveal>
            {alert.text}
          </ErrorBox>
        ) : null}
        {children}
        {footer}
        {/* Under the buttons that were pressed, so it never pushes them out of view. */}
        {alert?.at === "moves" ? (
          <ErrorBox className="mt-4" reveal>
            {alert.text}
          </ErrorBox>
        ) : null}
      </main>
    </div>
  );
}
