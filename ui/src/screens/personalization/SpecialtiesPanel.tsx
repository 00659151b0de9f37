// "Especialidades da oficina" in "Minha oficina": the workshop's specialties, saved as a set.
import { useEffect, useState } from "react";
import { Button, ErrorBox } from "../../kit";
import { errorText } from "../../lib/errors";
import { sameCodeSet } from "../../lib/unsavedEdits";
import { loadSpecialties, saveSpecialties } from "./api";
import { SpecialtyChecklist } from "./SpecialtyChecklist";

interface SpecialtiesPanelProps {
  canSave: boolean;
  canRead?: boolean;
  /** After a save went through; the personalization's version moved with it. */
  onSaved?: () => void;
  /** Told whether ticks differ from the saved set (false again when it unmounts). */
  onDirty?: (dirty: boolean) => void;
}

export function SpecialtiesPanel({ canSave, canRead = canSave, onSaved, onDirty }: SpecialtiesPanelProps) {
  const [codes, setCodes] = useState<string[]>([]);
  const [stored, setStored] = useState<string[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");

  useEffect(() => {
    if (!canRead) return;
    let shown = true;
    loadSpecialties().then(
      (answer) => {
        if (!shown) return;
        setCodes(answer);
        setStored(answer);
        setLoaded(true);
      },
      (failure) => {
        if (shown) setError(errorText(failure));
      },
    );
    return () => {
      shown = false;
    };
  }, [canRead]);

  const dirty = !sameCodeSet(stored, codes);
  useEffect(() => {
    onDirty?.(dirty);
  }, [dirty, onDirty]);
  useEffect(() => () => onDirty?.(false), [onDirty]);

  function toggle(code: string, on: boolean) {
    setCodes((current) => (on ? (current.includes(code) ? current : [...current, code]) : current.filter((entry) => entry !== code)));
    setSuccess("");
  }

  async function save() {
    if (saving || !canSave || !loaded) return;
    setSaving(true);
    setError("");
    try {
      const sent = codes;
      await saveSpecialties(sent);
      setStored(sent);
      setSuccess("Especialidades salvas neste computador.");
      onSaved?.();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  }

  const locked = !canSave || !loaded || saving;
  return (
    <section className="card specialty-panel mt-5 p-6" aria-labelledby="specialty-panel-title">
      <h2 id="specialty-panel-title" className="text-[17px]">
        Especialidades da oficina
      </h2>
      <p className="text-[12px] text-[var(--color-note-soft)]">
        Selecione todos os tipos de atendimento. Categorias diferentes podem participar do mesmo orçamento.
      </p>
      <div className="specialty-options my-5">
        <SpecialtyChecklist chosen={codes} onToggle={toggle} disabled={locked} />
      </div>
      {error ? <ErrorBox className="mb-4">{error}</ErrorBox> : null}
      {!error && success ? (
        <p className="form-success mb-4" role="status">
          {success}
        </p>
      ) : null}
      <Button type="button" onClick={() => void save()} disabled={locked}>
        Salvar especialidades
      </Button>
    </section>
  );
}
