// The full-window personalization wizard. Every move stores the working draft; "Salvar e sair"
// stores it and leaves; only "Confirmar configuração" applies it.
import { useCallback, useEffect, useRef, useState } from "react";
import { Button } from "../../kit";
import { errorText } from "../../lib/errors";
import { personalizationApi } from "./api";
import { WorkshopForm } from "../settings/WorkshopForm";
import { CompletionView } from "./CompletionView";
import { ProfileStep } from "./ProfileStep";
import type { PersonalizationDraft, PersonalizationState, SaveAction, Workshop } from "./records";
import { ReviewStep } from "./ReviewStep";
import { ServicesStep } from "./ServicesStep";
import { WelcomeStep } from "./WelcomeStep";
import { WizardFrame, type WizardAlert } from "./WizardFrame";
import {
  addCustomService,
  buildCustomService,
  completionTest,
  emptyCustomService,
  lastStep,
  newCustomServiceId,
  openingPoint,
  profileTest,
  setWorkshop,
  stepHeading,
  type CustomServiceFields,
} from "./wizardModel";
import { WorkingStep } from "./WorkingStep";

export interface SetupWizardProps {
  initial: PersonalizationState;
  /** The workshop identity saved now; a new draft starts from it. */
  workshop: Workshop;
  /** Every state a save answers, for the rest of the page. */
  onSaved: (state: PersonalizationState) => void;
  /** After "Salvar e sair" was stored. */
  onClose: () => void;
  /** "Entrar no VELNO Vezivud" after completion. */
  onEnter: () => void;
}

export const progressNotSaved = "Não foi possível salvar o progresso. Confira o aviso.";

export function SetupWizard({ initial, workshop, onSaved, onClose, onEnter }: SetupWizardProps) {
  // A resumed draft comes back as it was stored, even if "Minha oficina" saved since: the review
  // step shows every value before completing applies it.
  const [start] = useState(() => openingPoint(initial, workshop));
  const [state, setState] = useState(initial);
  const [step, setStep] = useState(start.step);
  const [draft, setDraft] = useState<PersonalizationDraft>(start.draft);
  const [saving, setSaving] = useState(false);
  const [pending, setPending] = useState(false);
  const [done, setDone] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const [custom, setCustom] = useState<CustomServiceFields>(emptyCustomService);
  const [alert, setAlert] = useState<WizardAlert | null>(null);
  // Guards against a second move before React has re-rendered with `saving`.
  const running = useRef(false);
  const heading = useRef<HTMLHeadingElement>(null);
  const busy = saving || pending;

  // Every step opens at its top, with the heading focused for keyboard and screen-reader users.
  useEffect(() => {
    window.scrollTo({ top: 0 });
    heading.current?.focus({ preventScroll: true });
  }, [step, done]);

  /** The one save routine of every move; answers whether the save went through. */
  async function save(target: number, action: SaveAction = "draft", sent: PersonalizationDraft = draft, ignorePending = false) {
    if (running.current || (pending && !ignorePending)) return false;
    running.current = true;
    setAlert(null);
    // "Salvar e sair" sits in the header; every other move at the foot of the step.
    const at = action === "defer" ? "top" : "moves";
    setSaving(true);
    try {
      if (action === "complete") {
        const refused = completionTest(sent);
        if (refused) {
          setAlert({ text: refused, at });
          return false;
        }
      }
      const answer = await personalizationApi.save<PersonalizationState>(state.version, action, target, sent);
      setState(answer);
      onSaved(answer);
      setStep(target);
      if (action === "complete") setDone(true);
      if (action === "defer") onClose();
      return true;
    } catch (failure) {
      setAlert({ text: errorText(failure), at });
      return false;
    } finally {
      running.current = false;
      setSaving(false);
    }
  }

  async function submitIdentity(values: Workshop) {
    const next = setWorkshop(draft, values);
    setDraft(next);
    if (!(await save(2, "draft", next, true))) throw new Error(progressNotSaved);
  }

  function forward() {
    if (busy) return;
    const refused = step === 2 ? profileTest(draft) : null;
    if (refused) {
      setAlert({ text: refused, at: "moves" });
      return;
    }
    void save(step + 1);
  }

  function addCustom() {
    if (busy) return;
    const built = buildCustomService(custom, newCustomServiceId());
    if ("message" in built) {
      setAlert({ text: built.message, at: "custom" });
      return;
    }
    setDraft(addCustomService(draft, built.service));
    setCustom({ ...custom, description: "" });
    setAlert(null);
  }

  const editIdentity = useCallback((values: Workshop) => setDraft((current) => setWorkshop(current, values)), []);

  let content;
  if (done) content = <CompletionView onEnter={onEnter} />;
  else if (step === 0) content = <WelcomeStep onStart={() => void save(1)} />;
  else if (step === 1)
    content = (
      <>
        <p className="mb-4 text-[14px] text-[var(--color-note)]">
          Esses dados serão usados nos documentos operacionais. A marca VELNO Vezivud permanece independente.
        </p>
        <WorkshopForm
          initial={draft.workshop}
          canSave={!saving}
          submitLabel="Continuar"
          onSave={submitIdentity}
          onChange={editIdentity}
          onPending={setPending}
        />
      </>
    );
  else if (step === 2) content = <ProfileStep draft={draft} onChange={setDraft} />;
  else if (step === 3)
    content = (
      <ServicesStep
        draft={draft}
        showAll={showAll}
        custom={custom}
        saving={saving}
        onChange={setDraft}
        onShowAll={setShowAll}
        onCustomChange={setCustom}
        onAddCustom={addCustom}
        alert={alert?.at === "custom" ? alert.text : ""}
      />
    );
  else if (step === 4) content = <WorkingStep draft={draft} busy={busy} onChange={setDraft} />;
  else content = <ReviewStep draft={draft} />;

  const footer =
    done || step === 0 ? null : (
      <footer className="mt-8 flex flex-wrap items-center justify-between gap-4 border-t border-[var(--border)] pt-5">
        <Button type="button" variant="outline" onClick={() => void save(step - 1)} disabled={busy}>
          Voltar
        </Button>
        <span className="text-[12px] text-[var(--color-note-soft)]">{`Etapa ${step} de ${lastStep} · Salvo a cada etapa`}</span>
        {step === 1 ? (
          <span />
        ) : (
          <Button type="button" onClick={step === lastStep ? () => void save(lastStep, "complete") : forward} disabled={busy}>
            {saving ? "Salvando…" : step === lastStep ? "Confirmar configuração" : "Continuar"}
          </Button>
        )}
      </footer>
    );

  return (
    <WizardFrame step={step} done={done} busy={busy} alert={alert} onSaveAndExit={() => void save(step, "defer")} footer={footer}>
      <h1 ref={heading} tabIndex={-1} className="mb-4 outline-none">
        {stepHeading(step, done)}
      </h1>
      {/* A disabled fieldset disables every control of the step while a save or a logo reading runs. */}
      <fieldset disabled={busy} aria-busy={busy} className="m-0 min-w-0 border-0 p-0">
        {content}
      </fieldset>
    </WizardFrame>
  );
}
