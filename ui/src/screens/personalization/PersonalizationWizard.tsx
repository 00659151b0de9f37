// The entry of the personalization wizard, which replaces the whole shell while open. The
// wizard's steps are not part of this version: the entry says so and lets the user leave the
// setup for later, which records the deferral so the wizard stops opening by itself.
import { useState } from "react";
import { Button, ErrorBox, Notice } from "../../kit";
import { errorText } from "../../lib/errors";
import type { Workshop } from "../registers/workspace";
import { deferPersonalization, type Personalization } from "./personalization";
const logoUrl = "/velno-oficina-logo-light.png";

export interface PersonalizationWizardProps {
  initial: Personalization;
  workshop: Workshop;
  onSaved: (state: Personalization) => void;
  onClose: () => void;
  onEnter: () => void;
}

export function PersonalizationWizard({ initial, workshop, onSaved, onClose }: PersonalizationWizardProps) {
  const [saving, setSaving] = useState(false);
  const [alert, setAlert] = useState("");

  async function later() {
    if (saving) return;
    setSaving(true);
    setAlert("");
    try {
      onSaved(await deferPersonalization(initial));
      onClose();
    } catch (failure) {
      setAlert(errorText(failure));
      setSaving(false);
    }
  }

  return (
    <div className="setup-layout">
      <aside className="setup-side">
        <img className="setup-logo" src={logoUrl} alt="VELNO Vezivud — Sistema de Gestão Automotiva" width={206} height={70} />
        <p className="eyebrow setup-eyebrow">SEU NEGÓCIO. SEU JEITO.</p>
        <h2 className="setup-title">
          Vamos preparar
          <br />
          sua oficina
        </h2>
        <p className="setup-lead">Um único sistema, pensado para as especialidades que fazem parte do seu dia.</p>
        <p className="setup-print">by VELNO Digital · Dados neste computador</p>
      </aside>
      <main className="setup-main">
        <header className="setup-header">
          <p className="eyebrow">CONFIGURAÇÃO DO ESPAÇO DE TRABALHO</p>
        </header>
        {alert ? <ErrorBox>{alert}</ErrorBox> : null}
        <h1>Bem-vindo ao VELNO Vezivud</h1>
        <p className="setup-text">Vamos configurar seu espaço de trabalho para que tudo funcione do seu jeito.</p>
        <Notice>
          O assistente de personalização ainda não está disponível nesta versão. A identidade de {workshop.name} e as
          especialidades podem ser ajustadas em Minha oficina.
        </Notice>
        <Button type="button" onClick={() => void later()} disabled={saving}>
          {saving ? "Salvando…" : "Fazer depois"}
        </Button>
      </main>
    </div>
  );
}
