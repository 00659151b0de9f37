// "Especialidades da oficina": the ten kinds of work as check boxes, saved as one set.
import { useEffect, useState } from "react";
import { Button, ErrorBox, SuccessBox } from "../../kit";
import { errorText } from "../../lib/errors";
import { specialtyLabels } from "../../lib/labels";
import { loadSpecialties, saveSpecialties } from "../../shell/api/specialties";

export interface SpecialtiesPanelProps {
  canSave: boolean;
  canRead?: boolean;
  /** Told after each successful save (the shell then reads the personalization's new version). */
  onSaved?: () => void;
}

/** The vocabulary's fixed order, which is the order of the label table. */
const specialtyCodes = Object.keys(specialtyLabels);

export function SpecialtiesPanel({ canSave, canRead = canSave, onSaved }: SpecialtiesPanelProps) {
  const [codes, setCodes] = useState<string[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");

  useEffect(() => {
    if (!canRead) return;
    let current = true;
    loadSpecialties().then(
      (answer) => {
        if (!current) return;
        setCodes(answer);
        setLoaded(true);
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [canRead]);

  const locked = !canSave || !loaded || saving;

  function toggle(code: string, checked: boolean) {
    setCodes((current) => (checked ? [...current, code] : current.filter((item) => item !== code)));
    setSuccess("");
  }

  async function save() {
    if (locked) return;
    setSaving(true);
    setError("");
    try {
      await saveSpecialties(codes);
      setSuccess("Especialidades salvas neste computador.");
      onSaved?.();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  }

  return (
    <section className="card specialty-panel" aria-labelledby="specialty-panel-title">
      <h2 id="specialty-panel-title">Especialidades da oficina</h2>
      <p>Selecione todos os tipos de atendimento. Categorias diferentes podem participar do mesmo orçamento.</p>
      <div className="specialty-options">
        {specialtyCodes.map((code) => (
          <label key={code}>
            <input
              type="checkbox"
              checked={codes.includes(code)}
              disabled={locked}
              onChange={(event) => toggle(code, event.target.checked)}
            />
            {specialtyLabels[code]}
          </label>
        ))}
      </div>
      {error !== "" ? <ErrorBox>{error}</ErrorBox> : success !== "" ? <SuccessBox>{success}</SuccessBox> : null}
      <Button type="button" onClick={() => void save()} disabled={locked}>
        Salvar especialidades
      </Button>
    </section>
  );
}
